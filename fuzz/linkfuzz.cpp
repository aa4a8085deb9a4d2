// libFuzzer target of vornlink: any bytes as a module file, and the same bytes
// with the checksum of every record made right (so that mutations reach past
// the frame check). The reader and the dump must give the same verdict, a
// fault must name its offset, and a module that reads cleanly must link (or
// fail to link) and print without a fault.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "link.h"

namespace {

using namespace vorn::link;

void one(Bytes bytes) {
    Module m;
    m.file = "fuzz.obj";
    std::string fault = read_module(bytes, m);
    std::ostringstream text;
    if (dump(bytes, text) != fault) std::abort();
    if (!fault.empty()) {
        if (fault.rfind("offset ", 0) != 0) std::abort();
        return;
    }
    // Alone at both ends of memory, and beside itself (publics twice, overlaps).
    for (std::uint32_t code : {0x0000u, 0xFF00u}) {
        Options opt;
        opt.code = code;
        for (std::size_t copies = 1; copies <= 2; ++copies) {
            std::vector<Module> mods(copies, m);
            Program prog;
            if (!link(mods, opt, prog).empty()) continue;
            text << hex_text(prog) << binary_image(prog).size() << map_text(mods, prog, "fuzz.hex");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    one(Bytes(data, size));
    std::vector<std::uint8_t> fixed(data, data + size);
    for (std::size_t at = 0; size - at >= 4;) {
        std::size_t len = fixed[at + 1] | (fixed[at + 2] << 8);
        if (len == 0 || len > size - at - 3) break;
        unsigned sum = 0;
        for (std::size_t i = 0; i + 1 < 3 + len; ++i) sum += fixed[at + i];
        fixed[at + 2 + len] = static_cast<std::uint8_t>(-sum & 0xFF);
        at += 3 + len;
    }
    one(fixed);
    return 0;
}
