// Binary image writer: the emitted bytes as a flat image from the first
// emitted byte on; forward gaps are filled with zero bytes.
#include <algorithm>

#include "vorn.h"

namespace vorn {

namespace {

// The image covers the 64 KiB address space: gaps are filled up to here only.
constexpr int IMAGE_END = ADDRESS_MAX + 1;

}  // namespace

void b_preamble() {}

void b_bytout(int b) {
    // No address above FFFFH: such a byte is not written (its line shows A).
    if (pass == 2 && opc <= ADDRESS_MAX) oout.put(static_cast<char>(b));
    opc = (opc + 1) & PC_MASK;
}

void b_wrdout(int w) {
    b_bytout(w & 0xFF);
    b_bytout((w >> 8) & 0xFF);
}

void b_brkout() {
    if (pc == opc) return;
    if (opc != 0 && pass == 2 && opc < pc && opc < IMAGE_END)
        oout.fill('\0', static_cast<std::size_t>(std::min(pc, IMAGE_END) - opc));
    opc = pc;
}

void b_endrcd() {}

}  // namespace vorn
