// libFuzzer target: one whole assembly of the input as the source file, in a
// scratch folder, with the listing, the symbol file and the object form that
// the input's first byte picks. Checks after every statement and on the files
// of every completed run; a violated invariant ends the process with abort().
//
// First byte: bits 0-1 the object form (0 HEX, 1 binary, 2 relocatable, 3
// HEX); bit 2 -v; bit 3 assembles a second time without listing and symbol
// file, whose object file must be the same. The rest is the source.
//
// Linked with --wrap for list, the writers' byte and word outputs and
// expression, so that each statement's emitted bytes and operand values can
// be watched.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "invariants.h"
#include "vorn.h"

namespace fs = std::filesystem;

namespace {

std::string home;  // the folder libFuzzer started in: its artifacts go there

[[noreturn]] void violation(const std::string& what) {
    if (!home.empty() && ::chdir(home.c_str()) != 0) std::perror(home.c_str());
    std::fprintf(stderr, "INVARIANT VIOLATED: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// ---- Per-statement watch ----

struct Watch {
    long emitted = 0;          // bytes of this statement
    std::uint64_t values = 0;  // hash of this statement's operand values
    int last_pass = 0;
    int last_seg = 0;
    std::vector<int> ppc1;              // pass-1 address by line sequence
    std::vector<std::uint64_t> values1; // pass-1 operand value hash by line sequence
    bool diverged = false;  // an operand value differed between the passes
    int max_pc = 0;         // highest location counter after a statement
};
Watch watch;

std::uint64_t mix(std::uint64_t h, std::uint64_t v) { return (h ^ v) * 0x100000001B3ULL + 0x9E3779B97F4A7C15ULL; }

bool breaks(int fmt) {
    return vorn::format_breaks(fmt);
}

std::string where() {
    std::string line(vorn::buf.substr(0, 60));
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return "pass " + std::to_string(vorn::pass) + ", line " + std::to_string(vorn::line_sequence()) + " [" +
           line + "]: ";
}

void after_statement() {
    using namespace vorn;
    int fmt = operand_type;
    int seg = segment();
    bool seg_changed = watch.last_pass == pass && seg != watch.last_seg;
    watch.last_pass = pass;
    watch.last_seg = seg;
    long advance = static_cast<long>((pc - ppc) & PC_MASK);
    if (pc > watch.max_pc) watch.max_pc = pc;
    if (advance > 0 && ppc + advance > PC_MASK) watch.max_pc = PC_MASK;  // wrapped
    // Pass 1 emits only for the relocatable form (its lengths).
    bool emitting = pass == 2 || outflag == OUT_REL;
    if (!seg_changed && emitting) {
        if (breaks(fmt)) {
            if (watch.emitted != 0) violation(where() + "a break statement emitted bytes");
            if ((fmt == FMT_END || fmt == FMT_SKIP) && advance != 0)
                violation(where() + "END or a skipped line moved the location counter");
            if (fmt == FMT_DS && advance != (word & PC_MASK))
                violation(where() + "DS advanced by other than its operand");
        } else if (format_length(fmt) != 0 && watch.emitted != format_length(fmt)) {
            violation(where() + "emitted " + std::to_string(watch.emitted) + " bytes for a format of " +
                      std::to_string(format_length(fmt)));
        } else if (watch.emitted != advance) {
            violation(where() + "emitted " + std::to_string(watch.emitted) + " bytes, advanced " +
                      std::to_string(advance));
        }
        if (outflag != OUT_REL && opc != pc)
            violation(where() + "output counter " + std::to_string(opc) + " is not the location counter " +
                      std::to_string(pc));
    }
    auto seq = static_cast<std::size_t>(line_sequence());
    if (pass == 1) {
        if (watch.ppc1.size() <= seq) watch.ppc1.resize(seq + 1, -1), watch.values1.resize(seq + 1, 0);
        watch.ppc1[seq] = ppc;
        watch.values1[seq] = watch.values;
    } else if (!watch.diverged) {
        // Until a statement's operands take other values than on pass 1,
        // every statement keeps its pass-1 address.
        if (seq >= watch.ppc1.size()) violation(where() + "more lines on pass 2 than on pass 1");
        if (watch.ppc1[seq] != ppc)
            violation(where() + "address " + std::to_string(ppc) + " on pass 2, " +
                      std::to_string(watch.ppc1[seq]) + " on pass 1");
        if (watch.values1[seq] != watch.values) watch.diverged = true;
    }
    watch.emitted = 0;
    watch.values = 0;
}

}  // namespace

extern "C" {

void __real__ZN4vorn4listESt17basic_string_viewIcSt11char_traitsIcEEPNS_6StreamE(std::string_view, vorn::Stream*);
// The writers of the three object forms: each byte and word emitted.
#define VORN_WRITER(form)                                \
    void __real__ZN4vorn8##form##_bytoutEi(int);         \
    void __real__ZN4vorn8##form##_wrdoutEi(int);         \
    void __wrap__ZN4vorn8##form##_bytoutEi(int b) {      \
        ++watch.emitted;                                 \
        __real__ZN4vorn8##form##_bytoutEi(b);            \
    }                                                    \
    void __wrap__ZN4vorn8##form##_wrdoutEi(int w) {      \
        watch.emitted += 2;                              \
        __real__ZN4vorn8##form##_wrdoutEi(w);            \
    }
VORN_WRITER(h)
VORN_WRITER(b)
VORN_WRITER(r)
#undef VORN_WRITER
int __real__ZN4vorn10expressionEv();

void __wrap__ZN4vorn4listESt17basic_string_viewIcSt11char_traitsIcEEPNS_6StreamE(std::string_view text,
                                                                                  vorn::Stream* s) {
    if (s == &vorn::con_err) {  // the console repeat emits nothing
        long before = watch.emitted;
        __real__ZN4vorn4listESt17basic_string_viewIcSt11char_traitsIcEEPNS_6StreamE(text, s);
        if (watch.emitted != before) violation(where() + "the console repeat emitted bytes");
        return;
    }
    __real__ZN4vorn4listESt17basic_string_viewIcSt11char_traitsIcEEPNS_6StreamE(text, s);
    after_statement();
}

int __wrap__ZN4vorn10expressionEv() {
    int v = __real__ZN4vorn10expressionEv();
    if (v < 0 || v > 0xFFFF) violation(where() + "expression value " + std::to_string(v) + " outside 16 bits");
    watch.values = mix(watch.values, static_cast<std::uint64_t>(v) + 1);
    return v;
}

}  // extern "C"

namespace {

// ---- Scratch folder and one run ----

std::string slurp(const char* name) {
    std::string s;
    std::FILE* f = std::fopen(name, "rb");
    if (!f) return s;
    struct stat st {};
    if (fstat(fileno(f), &st) == 0 && st.st_size > 0) {
        s.resize(static_cast<std::size_t>(st.st_size));
        s.resize(std::fread(s.data(), 1, s.size(), f));
    }
    std::fclose(f);
    return s;
}

// Listings past this size (SPC and long sources can make them large) are
// not parsed: the statement checks above still cover them.
constexpr std::size_t LISTING_CHECK_MAX = 4 << 20;

// Bounds of the macro expansion of one pass.
constexpr long FUZZ_EXPANDED_LINES = 20000;
constexpr std::size_t FUZZ_EXPANDED_BYTES = 1 << 20;

std::FILE* null_out;

struct Outcome {
    int status;
    std::string err;
};

const char* const outputs[] = {"t.hex", "t.bin", "t.obj", "t.lst", "t.sym"};

fs::path scratch;

Outcome assemble(const std::vector<const char*>& args) {
    for (const char* o : outputs) ::unlink(o);
    watch = Watch{};
    char* errbuf = nullptr;
    std::size_t errlen = 0;
    std::FILE* err = open_memstream(&errbuf, &errlen);
    vorn::con_out.attach(null_out, "stdout", false);
    vorn::con_err.attach(err, "stderr", false);
    Outcome o;
    o.status = vorn::run(static_cast<int>(args.size()), args.data());
    vorn::con_err.attach(stderr, "stderr", false);
    std::fclose(err);
    o.err.assign(errbuf, errlen);
    std::free(errbuf);
    return o;
}

// Runs in the scratch folder and comes back, so that libFuzzer's own paths
// stay as given.
struct InScratch {
    fs::path old = fs::current_path();
    InScratch() { fs::current_path(scratch); }
    ~InScratch() { fs::current_path(old); }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* base = std::getenv("VORNFUZZ_TMP");
    fs::path root = base ? fs::path(base) : (fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path());
    // Folders of runs that ended in a crash (no atexit) are removed.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root, ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind("vornfuzz-", 0) != 0) continue;
        long pid = std::strtol(name.c_str() + 9, nullptr, 10);
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(e.path(), ec);
    }
    fs::path dir = root / ("vornfuzz-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    scratch = dir;
    fs::path old = fs::current_path();
    home = old.string();
    fs::current_path(dir);
    // INCL T.ASM includes the source itself, INCL D names a folder, INCL I a
    // small file.
    fs::create_symlink("t.asm", "T.ASM");
    fs::create_directory("D");
    std::ofstream("I") << "IL DB 1,2\n DW IL\n";
    null_out = std::fopen("/dev/null", "w");
    // Expansions stay far below the time bound of a run.
    vorn::set_macro_limits(FUZZ_EXPANDED_LINES, FUZZ_EXPANDED_BYTES);
    fs::current_path(old);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(scratch, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InScratch here;
    int sel = size ? data[0] : 0;
    std::string_view source(reinterpret_cast<const char*>(data) + (size ? 1 : 0), size ? size - 1 : 0);
    {
        std::ofstream f("t.asm", std::ios::binary | std::ios::trunc);
        f.write(source.data(), static_cast<std::streamsize>(source.size()));
    }
    static const char* const forms[] = {"-h", "-b", "-r", "-h"};
    const char* form = forms[sel & 3];
    std::vector<const char*> args = {"vorn", "-l", "-s", form};
    if (sel & 4) args.push_back("-v");
    if (sel & 16) args.push_back("-e");
    args.push_back("t");

    Outcome o = assemble(args);
    // Segment lengths hold only when both passes size alike and stay in 64 KiB.
    bool lengths = !watch.diverged && watch.max_pc < 0x10000;
    if (o.status != 0 && o.status != 1 && o.status != 2) violation("exit status " + std::to_string(o.status));
    // 0 for a clean run, 2 when faulty lines were counted.
    if (o.status != 1 && (vorn::errflag == 0) != (o.status == 0))
        violation("exit status " + std::to_string(o.status) + " after " + std::to_string(vorn::errflag) + " faulty lines");
    if (o.status == 1) {
        // The fatal message is the last line (it may follow a console repeat
        // of a last source line that had no line end).
        std::size_t at = o.err.rfind("VORN: ");
        if (at == std::string::npos || o.err.back() != '\n' || o.err.find('\n', at) != o.err.size() - 1)
            violation("status 1 without a fatal message");
        return 0;
    }
    std::string hex = slurp("t.hex"), lst = slurp("t.lst"), sym = slurp("t.sym"), obj = slurp("t.obj");
    std::string object;
    bool listing = lst.size() <= LISTING_CHECK_MAX;
    auto statements = listing ? vorncheck::parse_listing(lst) : std::vector<vorncheck::Statement>{};
    std::string fault;
    switch (sel & 3) {
    case 1:
        if (sel & 8) object = slurp("t.bin");
        break;
    case 2: {
        object = obj;
        fault = vorncheck::check_rel({obj.begin(), obj.end()}, lengths);
        break;
    }
    default: {
        object = hex;
        vorncheck::Image image;
        fault = vorncheck::check_hex(hex, &image);
        if (fault.empty() && listing) fault = vorncheck::check_listing_against_image(statements, image);
        break;
    }
    }
    if (fault.empty() && listing) fault = vorncheck::check_labels(statements, vorncheck::parse_symbols(sym));
    if (!fault.empty()) violation(fault);

    if (sel & 8) {
        Outcome again = assemble({"vorn", form, "t"});
        if (again.status != o.status)
            violation("status " + std::to_string(again.status) + " without the listing, " + std::to_string(o.status) + " with it");
        std::string second = slurp((sel & 3) == 1 ? "t.bin" : (sel & 3) == 2 ? "t.obj" : "t.hex");
        if (second != object) violation("the object file differs without the listing");
    }
    return 0;
}
