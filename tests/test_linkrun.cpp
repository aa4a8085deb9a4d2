// Programs of several modules, end to end: the sources in tests/linkrun/<cpu>
// are assembled with -r by the built assembler, linked by vornlink at two
// code and data bases, and run in the simulators of sdcc-ucsim (s51; sz80
// for the Z80 and for the 8085 program, which keeps to the 8080
// instructions). The programs store results that hold only when every fixup
// of their modules was applied right. The 8048 has no simulator: its linked
// bytes are checked against bytes worked out from the instruction set. The
// link map is checked against the module headers and the symbol files, the
// Z80 and 8051 code against the disassemblers of z80dasm and d52.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Image = std::map<int, std::uint8_t>;

constexpr int kPage = 0x100;
constexpr int kSegCode = 1, kSegData = 2;
constexpr int kAlignInPage = 1, kAlignPage = 2;
constexpr int kDumpRow = 8;  // bytes on a line of the simulators' dump
const std::string kTimeout = "timeout 10 ";  // a mislinked program may run forever

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string hex4(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", v & 0xFFFF);
    return b;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The failures of the running test so far (to stop after a link that failed).
int failures() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

int parse_hex(const std::string& s) {  // "4400H" or "4400"
    return std::stoi(s.substr(0, s.find('H')), nullptr, 16);
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

Bytes w(int v) { return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF)}; }
std::uint8_t lo(int v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::uint8_t hi(int v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); }
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes asciz(std::string_view s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// A folder of its own for each test (the tests run in parallel processes).
class Scratch {
public:
    Scratch() {
        const auto* t = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("vorn-linkrun-" + std::to_string(getpid()) + "-" + t->test_suite_name() + "-" + t->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

struct ShellRun {
    int status = -1;
    std::string out;  // standard output and error
};

ShellRun shell(const fs::path& dir, const std::string& command) {
    const fs::path log = dir / "shell.log";
    const std::string cmd = "cd '" + dir.string() + "' && " + command + " >'" + log.string() + "' 2>&1 </dev/null";
    const int rc = std::system(cmd.c_str());
    ShellRun r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = slurp(log);
    return r;
}

std::string program(const std::string& name) { return "'" + std::string(VORN_PROGRAM_DIR) + "/" + name + "'"; }

// ---- What the assembler wrote ----

struct SegDef {
    int length = 0;
    int align = 0;
};
struct Header {
    std::string name;
    std::map<int, SegDef> segs;
};

// The module header (record 02H): name, translator and version bytes, then
// a segment number, a length and an alignment for each segment.
Header read_header(const std::string& obj) {
    Header h;
    auto u8 = [&](std::size_t i) { return static_cast<int>(static_cast<unsigned char>(obj[i])); };
    if (obj.size() < 4 || u8(0) != 0x02) {
        ADD_FAILURE() << "no module header";
        return h;
    }
    const std::size_t end = 3 + static_cast<std::size_t>(u8(1) | u8(2) << 8) - 1;  // the checksum
    const std::size_t n = static_cast<std::size_t>(u8(3));
    if (end > obj.size() || 4 + n + 2 > end) {
        ADD_FAILURE() << "short module header";
        return h;
    }
    h.name = obj.substr(4, n);
    for (std::size_t p = 4 + n + 2; p + 4 <= end; p += 4) h.segs[u8(p)] = {u8(p + 1) | u8(p + 2) << 8, u8(p + 3)};
    return h;
}

struct Sym {
    int value = 0;
    int flags = 0;
    int seg = 0;
};
constexpr int kFlagPublic = 0x8000;

// The symbol file's rows: name, value, flags, segment, two more words.
std::map<std::string, Sym> read_sym(const std::string& text) {
    static const std::regex row(R"((\S+) ([0-9A-F]{4}) ([0-9A-F]{4}) ([0-9A-F]{4}) [0-9A-F]{4} [0-9A-F]{4})");
    std::map<std::string, Sym> syms;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it)
        syms[(*it)[1].str()] = {parse_hex((*it)[2].str()), parse_hex((*it)[3].str()), parse_hex((*it)[4].str())};
    return syms;
}

// ---- What vornlink wrote ----

struct Part {
    std::string module, file, segment, align;
    int base = 0, length = 0;
};
struct Public {
    int address = 0;
    std::string segment, module;
};
struct LinkMap {
    std::vector<Part> parts;
    std::map<std::string, Public> publics;    // the list by name
    std::vector<std::string> by_name;         // its names in order
    std::vector<std::pair<int, std::string>> by_address;  // the list by address
    std::string start;                        // the start address line
};

LinkMap read_map(const std::string& text) {
    LinkMap m;
    enum { none, segments, names, addresses } section = none;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line == "Segments" || line == "Public symbols by name" || line == "Public symbols by address" ||
            line.rfind("Start address ", 0) == 0) {
            section = line == "Segments"                  ? segments
                      : line == "Public symbols by name"    ? names
                      : line == "Public symbols by address" ? addresses
                                                            : none;
            if (section == none) m.start = line;
            continue;
        }
        std::istringstream words(line);
        std::vector<std::string> t;
        for (std::string x; words >> x;) t.push_back(x);
        if (t.empty() || t[0] == "Module" || t[0] == "Name" || t[0] == "Address") continue;
        if (section == segments && t.size() == 6) {
            m.parts.push_back({t[0], t[1], t[2], t[5], parse_hex(t[3]), parse_hex(t[4])});
        } else if (section == segments && t.size() == 4 && !m.parts.empty()) {
            m.parts.push_back({m.parts.back().module, m.parts.back().file, t[0], t[3], parse_hex(t[1]),
                               parse_hex(t[2])});
        } else if (section == names && t.size() == 4) {
            m.publics[t[0]] = {parse_hex(t[1]), t[2], t[3]};
            m.by_name.push_back(t[0]);
        } else if (section == addresses && t.size() == 4) {
            m.by_address.emplace_back(parse_hex(t[0]), t[1]);
        }
    }
    return m;
}

// The address field of the HEX end record.
int hex_start(const std::string& hex) {
    std::istringstream in(hex);
    for (std::string rec; std::getline(in, rec);)
        if (rec.size() >= 11 && rec.compare(7, 2, "01") == 0) return std::stoi(rec.substr(3, 4), nullptr, 16);
    ADD_FAILURE() << "no end record";
    return -1;
}

// Where the linker must put a module's part: `at` moved up as the part's
// alignment asks.
int place(int at, const SegDef& s) {
    const int next_page = (at + kPage - 1) & ~(kPage - 1);
    switch (s.align) {
        case kAlignPage: return next_page;
        case kAlignInPage: return (at % kPage) + s.length > kPage ? next_page : at;
        default: return at;
    }
}

constexpr std::array<const char*, 4> kAlignNames{"?", "in-page", "page", "byte"};

// ---- One program, linked ----

struct ProgramFiles {
    std::string cpu;        // folder under tests/linkrun
    std::string assembler;  // built program
    std::vector<std::string> modules;  // in link order
};

struct Bases {
    int code, data;
    std::string code_arg, data_arg;  // as written on the command line
};

struct Linked {
    LinkMap map;
    Image image;
    std::string hex;
    int start = -1;
    std::map<std::string, int> at;  // public symbol -> address, from the map

    int operator[](const std::string& name) const {
        auto it = at.find(name);
        if (it == at.end()) {
            ADD_FAILURE() << "no public " << name << " in the map";
            return 0;
        }
        return it->second;
    }
    const Part* part(const std::string& module, const std::string& segment) const {
        for (const Part& p : map.parts)
            if (p.module == module && p.segment == segment) return &p;
        return nullptr;
    }
};

// The map against the module headers (each part where the placement rule
// puts it, with the header's length and alignment) and the symbol files
// (each public at its part's base plus its offset, both lists complete and
// sorted).
void check_map(const Linked& l, const ProgramFiles& p, const Bases& b, const std::vector<Header>& headers,
               const std::vector<std::map<std::string, Sym>>& syms) {
    for (auto [seg, name, from] : {std::tuple{kSegCode, "code", b.code}, std::tuple{kSegData, "data", b.data}}) {
        int at = from;
        for (std::size_t i = 0; i < headers.size(); ++i) {
            SCOPED_TRACE(p.modules[i] + " " + name);
            const SegDef def = headers[i].segs.count(seg) ? headers[i].segs.at(seg) : SegDef{};
            const Part* part = l.part(headers[i].name, name);
            if (def.length == 0) {
                EXPECT_EQ(part, nullptr);
                continue;
            }
            ASSERT_NE(part, nullptr) << "the map does not list the part";
            EXPECT_EQ(part->file, p.modules[i] + ".obj");
            EXPECT_EQ(part->base, place(at, def));
            EXPECT_EQ(part->length, def.length);
            EXPECT_EQ(part->align, kAlignNames.at(static_cast<std::size_t>(def.align)));
            at = part->base + part->length;
        }
    }
    std::set<std::string> want;
    for (std::size_t i = 0; i < syms.size(); ++i) {
        for (const auto& [name, s] : syms[i]) {
            if (!(s.flags & kFlagPublic)) continue;
            SCOPED_TRACE(name);
            want.insert(name);
            auto it = l.map.publics.find(name);
            ASSERT_NE(it, l.map.publics.end()) << "public not in the map";
            const char* seg = s.seg == kSegCode ? "code" : "data";
            const Part* part = l.part(headers[i].name, seg);
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(it->second.address, part->base + s.value);
            EXPECT_EQ(it->second.segment, seg);
            EXPECT_EQ(it->second.module, headers[i].name);
        }
    }
    std::set<std::string> listed(l.map.by_name.begin(), l.map.by_name.end());
    EXPECT_EQ(listed, want);
    EXPECT_TRUE(std::is_sorted(l.map.by_name.begin(), l.map.by_name.end()));
    EXPECT_TRUE(std::is_sorted(l.map.by_address.begin(), l.map.by_address.end(),
                               [](const auto& x, const auto& y) { return x.first < y.first; }));
    ASSERT_EQ(l.map.by_address.size(), l.map.by_name.size());
    for (const auto& [addr, name] : l.map.by_address) EXPECT_EQ(addr, l[name]) << name;
}

// Assembles the modules with -r (and -s for the symbol file) and links them
// with -m at the given bases into prog.hex and prog.map.
Linked assemble_and_link(const Scratch& s, const ProgramFiles& p, const Bases& b) {
    Linked l;
    const fs::path src = fs::path(VORN_SOURCE_DIR) / "tests" / "linkrun" / p.cpu;
    std::vector<Header> headers;
    std::vector<std::map<std::string, Sym>> syms;
    std::string objs;
    for (const auto& m : p.modules) {
        fs::copy_file(src / (m + ".asm"), s.dir() / (m + ".asm"), fs::copy_options::overwrite_existing);
        const ShellRun r = shell(s.dir(), program(p.assembler) + " -r -s " + m);
        EXPECT_EQ(r.status, 0) << p.assembler << " -r " << m << ":\n" << r.out;
        headers.push_back(read_header(slurp(s.dir() / (m + ".obj"))));
        EXPECT_EQ(headers.back().name, upper(m));
        syms.push_back(read_sym(slurp(s.dir() / (m + ".sym"))));
        objs += " " + m + ".obj";
    }
    const ShellRun r =
        shell(s.dir(), program("vornlink") + " -m -c " + b.code_arg + " -d " + b.data_arg + " -o prog" + objs);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    l.hex = slurp(s.dir() / "prog.hex");
    vorntest::hex_data(l.hex);  // record syntax and checksums
    l.image = vorntest::hex_image(l.hex);
    l.start = hex_start(l.hex);
    l.map = read_map(slurp(s.dir() / "prog.map"));
    for (const auto& [name, pub] : l.map.publics) l.at[name] = pub.address;
    check_map(l, p, b, headers, syms);
    EXPECT_EQ(l.start, l["START"]) << "the start address of END START";
    EXPECT_EQ(l.map.start, "Start address " + hex4(l["START"]) + "H, main module " + upper(p.modules.front()));
    return l;
}

// ---- Simulators ----

// Runs the simulator on prog.hex with `commands`, then dumps `ranges` of the
// memory `space`; returns the dumped bytes, and the whole output in `log`.
Image simulate(const Scratch& s, const std::string& sim, const std::vector<std::string>& commands,
               const std::string& space, const std::vector<std::pair<int, int>>& ranges, std::string& log) {
    std::string cmd = kTimeout + sim;
    for (const auto& c : commands) cmd += " -e '" + c + "'";
    for (auto [from, to] : ranges) cmd += " -e 'dump " + space + " 0x" + hex4(from) + " 0x" + hex4(to) + "'";
    cmd += " -e quit prog.hex";
    const ShellRun r = shell(s.dir(), cmd);
    log = r.out;
    EXPECT_EQ(r.status, 0) << cmd << "\n" << r.out;
    // The dumps follow the run's statistics; each line is an address and up
    // to eight bytes, then the same bytes as text.
    Image mem;
    const auto after = log.rfind("Host usage");
    if (after == std::string::npos) {
        ADD_FAILURE() << "the simulator did not run:\n" << log;
        return mem;
    }
    std::istringstream in(log.substr(after));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("0x", 0) != 0) continue;
        std::istringstream words(line);
        std::string a;
        words >> a;
        const int addr = std::stoi(a, nullptr, 16);
        int last = -1;
        for (auto [from, to] : ranges)
            if (addr >= from && addr <= to) last = std::max(last, to);
        for (int k = 0; k < kDumpRow && addr + k <= last; ++k) {
            std::string x;
            words >> x;
            if (x.size() != 2 || !std::isxdigit(static_cast<unsigned char>(x[0])) ||
                !std::isxdigit(static_cast<unsigned char>(x[1]))) {
                ADD_FAILURE() << "not a dump line: " << line;
                return mem;
            }
            mem[addr + k] = static_cast<std::uint8_t>(std::stoi(x, nullptr, 16));
        }
    }
    return mem;
}

struct Expect {
    std::string what;
    int addr;
    Bytes bytes;
};

void expect_memory(const Image& mem, const std::vector<Expect>& expects) {
    for (const auto& e : expects)
        EXPECT_EQ(vorntest::image_bytes(mem, e.addr, e.bytes.size()), vorntest::to_hex(e.bytes))
            << e.what << " at " << hex4(e.addr) << "H";
}

std::vector<std::pair<int, int>> ranges_of(const std::vector<Expect>& expects) {
    std::vector<std::pair<int, int>> r;
    for (const auto& e : expects) r.emplace_back(e.addr, e.addr + static_cast<int>(e.bytes.size()) - 1);
    return r;
}

const std::string kCopied = "LINKED RIGHT";  // TEXT1, TEXT2, TEXT3 of strs.asm through MSGTAB

// ---- Disassemblers ----

// Runs `command` (writing `listing`) on the code part of each module named
// and reads the statements by address, each normalised.
std::map<int, std::string> disassemble(const Linked& l, const std::vector<std::string>& modules,
                                       const std::function<std::string(int)>& command, const std::string& listing,
                                       const vorntest::Normalise& normalise) {
    std::map<int, std::string> code;
    for (const auto& m : modules) {
        const Part* part = l.part(m, "code");
        if (!part) {
            ADD_FAILURE() << "no code part of " << m;
            continue;
        }
        Bytes bytes;
        for (int a = part->base; a < part->base + part->length; ++a) {
            auto it = l.image.find(a);
            bytes.push_back(it == l.image.end() ? 0 : it->second);
        }
        auto text = vorntest::run_disassembler(command(part->base), bytes, listing);
        code.merge(vorntest::read_d52_listing(text, normalise));
    }
    return code;
}

std::string squeeze(const std::string& s) {  // blanks to one space, none at the ends
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '\t') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Statements expected at an address, and statements expected somewhere in
// the code.
void expect_code(const std::map<int, std::string>& code, const std::vector<std::pair<int, std::string>>& at,
                 const std::vector<std::string>& somewhere) {
    for (const auto& [addr, text] : at) {
        auto it = code.find(addr);
        if (it == code.end()) {
            ADD_FAILURE() << "no statement at " << hex4(addr) << "H for " << text;
            continue;
        }
        EXPECT_EQ(it->second, text) << "at " << hex4(addr) << "H";
    }
    for (const auto& text : somewhere)
        EXPECT_TRUE(std::any_of(code.begin(), code.end(), [&](const auto& c) { return c.second == text; }))
            << "no " << text;
}

// ---- The 8085 and Z80 programs: main.asm, util.asm, strs.asm ----

const ProgramFiles k8085{"8085", "vorn85", {"main", "util", "strs"}};
const ProgramFiles kZ80{"z80", "vornz80", {"main", "util", "strs"}};

// Both forms of address on the command line; the code of MAIN is page
// aligned (HIGH HERE), so a base inside a page moves to the next one.
const std::vector<Bases> k8080Bases{{0x0000, 0x8000, "0", "8000H"}, {0x4321, 0x9000, "0x4321", "0x9000"}};
const std::vector<Bases> kZ80Bases{{0x0000, 0xC000, "0000H", "0C000H"}, {0x1234, 0x5000, "1234H", "20480"}};

// What both programs leave in RES (main.asm) up to RES+15.
Bytes results_8080(const Linked& l) {
    return Bytes{0x0A, 0x0B} + w(l["TEXT2"] + 1) + w(l["BUF"]) + w(l["TEXT2"]) + w(l["HERE"]) + w(l["HERE"]) +
           Bytes{0x42, 0x01} + w(l["HERE"]);
}

// PTAB of main.asm: DW GETPC, MSGTAB+2, RES, START; DB LOW BUF, HIGH BUF,
// LOW TEXT2, HIGH TEXT2.
Bytes ptab_8080(const Linked& l) {
    return w(l["GETPC"]) + w(l["MSGTAB"] + 2) + w(l["RES"]) + w(l["START"]) +
           Bytes{lo(l["BUF"]), hi(l["BUF"]), lo(l["TEXT2"]), hi(l["TEXT2"])};
}

// Runs the program from its start address in sz80 up to its HLT at DONE.
Image run_sz80(const Scratch& s, const Linked& l, const std::vector<Expect>& expects) {
    std::string log;
    // sz80 takes a stack below F000H for an overflow.
    Image mem = simulate(s, "sz80", {"set error stack off", "pc 0x" + hex4(l.start), "run"}, "rom",
                         ranges_of(expects), log);
    EXPECT_NE(log.find("Stop at 0x00" + lower(hex4(l["DONE"] + 1)) + ": (101) Halted"), std::string::npos)
        << "no HLT at DONE:\n" << log;
    return mem;
}

TEST(LinkRun, I8085ProgramRunsAtTwoBases) {
    if (!vorntest::tool_ready("sz80", "sdcc-ucsim")) return;
    for (const Bases& b : k8080Bases) {
        SCOPED_TRACE("-c " + b.code_arg + " -d " + b.data_arg);
        Scratch s;
        const int before = failures();
        const Linked l = assemble_and_link(s, k8085, b);
        if (failures() > before) continue;
        std::vector<Expect> expects{
            {"RES", l["RES"], results_8080(l) + w(16)},
            {"BUF", l["BUF"], asciz(kCopied)},
            {"PTAB", l["PTAB"], ptab_8080(l)},
            {"COUNT", l["COUNT"], {0x01}},
        };
        expect_memory(run_sz80(s, l, expects), expects);
    }
}

TEST(LinkRun, Z80ProgramRunsAtTwoBases) {
    if (!vorntest::tool_ready("sz80", "sdcc-ucsim")) return;
    for (const Bases& b : kZ80Bases) {
        SCOPED_TRACE("-c " + b.code_arg + " -d " + b.data_arg);
        Scratch s;
        const int before = failures();
        const Linked l = assemble_and_link(s, kZ80, b);
        if (failures() > before) continue;
        std::vector<Expect> expects{
            {"RES", l["RES"], results_8080(l) + Bytes{6}},
            {"BUF", l["BUF"], asciz(kCopied)},
            {"PTAB", l["PTAB"], ptab_8080(l)},
            {"PCOPY", l["PCOPY"], ptab_8080(l)},
            {"COUNT", l["COUNT"], {0x01}},
        };
        expect_memory(run_sz80(s, l, expects), expects);
    }
}

// z80dasm's numbers: 0c059h, 011h.
std::string zw(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "0%04xh", v & 0xFFFF);
    return b;
}
std::string zb(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "0%02xh", v & 0xFF);
    return b;
}

TEST(LinkRun, Z80CodeDisassembles) {
    if (!vorntest::tool_ready("z80dasm", "z80dasm")) return;
    Scratch s;
    const Linked l = assemble_and_link(s, kZ80, kZ80Bases[1]);
    ASSERT_FALSE(HasFailure());
    auto code = disassemble(
        l, {"MAIN", "UTIL"}, [](int base) { return "z80dasm -a -t -g 0x" + hex4(base) + " t.bin > t.asm 2>/dev/null"; },
        "t.asm", squeeze);
    expect_code(code,
                {{l["START"], "ld sp," + zw(l["STACK"])},
                 {l["START"] + 7, "ld ix," + zw(l["MSGTAB"])},
                 {l["HERE"] - 3, "call " + zw(l["GETPC"])},
                 {l["HERE"], "ld (" + zw(l["RES"] + 10) + "),hl"},
                 {l["VECTOR"], "jp " + zw(l["INCR"])},
                 {l["VECTOR"] + 3, "jp " + zw(l["DOUBLE"])},
                 {l["INCR"] + 1, "ld hl," + zw(l["COUNT"])},
                 {l["GETPC"] + 2, "ld (" + zw(l["RES"] + 14) + "),hl"}},
                {"call " + zw(l["VECTOR"] + 3), "call " + zw(l["VECTOR"]), "ld hl," + zw(l["TEXT2"] + 1),
                 "ld h," + zb(hi(l["BUF"])), "ld l," + zb(lo(l["BUF"])), "ld l," + zb(lo(l["TEXT2"])),
                 "ld h," + zb(hi(l["HERE"])), "ld l," + zb(lo(l["HERE"])), "ld hl,(" + zw(l["JTAB"]) + ")",
                 "ld iy," + zw(l["RES"]), "ld hl," + zw(l["PTAB"]), "ld de," + zw(l["PCOPY"]),
                 "ld (" + zw(l["COUNT"]) + "),a", "ld a,(" + zw(l["COUNT"]) + ")"});
}

// ---- The 8051 program: main.asm, strs.asm, util.asm ----

// STRS comes between MAIN and UTIL, whose code and data are page aligned
// (LJMP and MOV DPTR,# of their own labels): UTIL's parts start on the next
// page. Data is external RAM.
const ProgramFiles k8051{"8051", "vorn51", {"main", "strs", "util"}};
const std::vector<Bases> k8051Bases{{0x0000, 0x1000, "0", "1000H"}, {0x2345, 0x0400, "2345H", "0x400"}};

TEST(LinkRun, I8051ProgramRunsAtTwoBases) {
    if (!vorntest::tool_ready("s51", "sdcc-ucsim")) return;
    for (const Bases& b : k8051Bases) {
        SCOPED_TRACE("-c " + b.code_arg + " -d " + b.data_arg);
        Scratch s;
        const int before = failures();
        const Linked l = assemble_and_link(s, k8051, b);
        if (failures() > before) continue;
        const int text2 = l["TEXT2"], buf = l["BUF"], here = l["HERE"];
        std::vector<Expect> xram{
            {"RES", l["RES"],
             {0x0A, 0x0B, lo(text2), hi(text2), lo(text2 + 1), lo(buf), hi(buf), lo(here), hi(here), lo(here),
              hi(here), 0x42, 0x01, 0x10, lo(here), hi(here)}},
            {"BUF", buf, asciz(kCopied)},
            {"COUNT", l["COUNT"], {0x01}},
        };
        std::string log;
        const Image mem = simulate(s, "s51", {"pc 0x" + hex4(l.start), "break 0x" + hex4(l["DONE"]), "run"}, "xram",
                                   ranges_of(xram), log);
        EXPECT_NE(log.find("Stop at 0x00" + lower(hex4(l["DONE"])) + ": (104) Breakpoint"), std::string::npos)
            << "the run did not reach DONE:\n" << log;
        expect_memory(mem, xram);
        // PTAB: DW BUF, RES+14, START, MSGTAB+2, GETPC (in code memory).
        expect_memory(l.image, {{"PTAB", l["PTAB"],
                                 w(buf) + w(l["RES"] + 14) + w(l["START"]) + w(l["MSGTAB"] + 2) + w(l["GETPC"])}});
    }
}

// d52's statements with every number in decimal (0x5f, X24bc).
std::string d52_text(const std::string& s) {
    static const std::regex num(R"(\b0x([0-9a-fA-F]+)\b|\bX([0-9a-fA-F]{4})\b|\b([0-9]+)D\b)");
    return lower(vorntest::numbers_in_decimal(squeeze(s), num));
}

TEST(LinkRun, I8051CodeDisassembles) {
    if (!vorntest::tool_ready("d52", "d52")) return;
    Scratch s;
    const Linked l = assemble_and_link(s, k8051, k8051Bases[1]);
    ASSERT_FALSE(HasFailure());
    auto code = disassemble(
        l, {"MAIN", "UTIL"},
        [](int base) { return "d52 -b -d -n -x" + hex4(base) + " t.bin > d52.log 2>&1"; }, "t.d52", d52_text);
    auto n = [](int v) { return std::to_string(v); };
    expect_code(code,
                {{l["START"] + 3, "mov dptr,#" + n(l["PTAB"])},
                 {l["HERE"] - 3, "lcall " + n(l["GETPC"])},
                 {l["HERE"], "mov dptr,#" + n(l["RES"] + 9)},
                 {l["VECTOR"], "ljmp " + n(l["INCR"])},
                 {l["VECTOR"] + 3, "ljmp " + n(l["DOUBLE"])},
                 {l["INCR"] + 3, "mov dptr,#" + n(l["COUNT"])}},
                {"mov r4,#" + n(lo(l["MSGTAB"])), "mov r5,#" + n(hi(l["MSGTAB"])), "lcall " + n(l["VECTOR"]),
                 "mov dptr,#" + n(l["RES"] + 1), "mov dptr,#" + n(l["COUNT"]), "mov dptr,#" + n(l["JTAB"]),
                 "mov a,#" + n(lo(l["TEXT2"])), "mov a,#" + n(hi(l["TEXT2"])), "mov a,#" + n(lo(l["TEXT2"] + 1)),
                 "mov a,#" + n(lo(l["HERE"])), "mov a,#" + n(hi(l["HERE"])), "mov dpl,#" + n(lo(l["RES"] + 14)),
                 "mov dph,#" + n(hi(l["RES"]))});
}

// ---- The 8048 pair: main.asm, sub.asm ----

const ProgramFiles k8048{"8048", "vorn48", {"main", "sub"}};

// The linked bytes, from the 8048 instruction set: MOV Rr,#data is B8+r,
// MOV A,#data 23, MOV @R0,A A0, INC R0 18, DJNZ R7,addr EF and the address
// within the page, RET 83, NOP 00. MAIN's code (1AH bytes) and data (0CH)
// are page aligned (HIGH START, HIGH BUF), SUB's code too (HIGH SUBR), SUB's
// data is byte aligned.
std::vector<Expect> bytes_8048(int code, int data) {
    const int c = place(code, {0x1A, kAlignPage}), d = place(data, {0x0C, kAlignPage});
    const int table = d + 0x0C, sub = place(c + 0x1A, {6, kAlignPage}), subr = sub + 1;
    return {
        {"MAIN code", c,
         Bytes{0xB8, lo(d), 0x23, hi(table), 0xB9, lo(table + 3), 0xBF, 0x08, 0xA0, 0x18, 0xEF, lo(c + 8), 0x23,
               lo(subr)} +
             w(d) + w(subr + 2) + w(c) + w(table) + Bytes{hi(c), lo(d), hi(d), lo(table)}},
        {"MAIN data", d + 8, w(c + 0x0E) + w(d + 1)},
        {"SUB code", sub, {0x00, 0x23, lo(table), 0xBA, hi(subr), 0x83}},
        {"SUB data", table, Bytes{1, 2, 3, 4} + w(subr) + w(table + 1)},
    };
}

TEST(LinkRun, I8048BytesAtTwoBases) {
    for (const Bases& b : {Bases{0x0000, 0x0400, "0", "400H"}, Bases{0x0A10, 0x0155, "0A10H", "155H"}}) {
        SCOPED_TRACE("-c " + b.code_arg + " -d " + b.data_arg);
        Scratch s;
        const int before = failures();
        const Linked l = assemble_and_link(s, k8048, b);
        if (failures() > before) continue;
        const auto expects = bytes_8048(b.code, b.data);
        expect_memory(l.image, expects);
        std::size_t n = 0;
        for (const auto& e : expects) n += e.bytes.size();
        EXPECT_EQ(l.image.size(), n) << "bytes beyond the modules' content";
        EXPECT_EQ(l.start, place(b.code, {0x1A, kAlignPage}));

        // The same program as a binary image: from the lowest address, gaps
        // zero.
        const ShellRun r = shell(s.dir(), program("vornlink") + " -b -c " + b.code_arg + " -d " + b.data_arg +
                                         " -o bin main.obj sub.obj");
        ASSERT_EQ(r.status, 0) << r.out;
        const std::string bin = slurp(s.dir() / "bin.bin");
        const int first = l.image.begin()->first, last = l.image.rbegin()->first;
        ASSERT_EQ(bin.size(), static_cast<std::size_t>(last - first + 1));
        for (int a = first; a <= last; ++a) {
            auto it = l.image.find(a);
            ASSERT_EQ(static_cast<unsigned char>(bin[static_cast<std::size_t>(a - first)]),
                      it == l.image.end() ? 0 : it->second)
                << "at " << hex4(a) << "H";
        }
    }
}

}  // namespace
