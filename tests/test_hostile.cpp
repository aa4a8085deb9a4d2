// Hostile inputs: each gets a clear outcome (a statement error or a fatal
// message with status 1, never a crash and never a damaged object file
// reported as success). Then the invariants of the written files over every
// fixture, example and fuzz seed, in each object form.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "../fuzz/invariants.h"
#include "harness.h"

namespace fs = std::filesystem;
using namespace vorntest;

namespace {

int error_count(const Result& r) {
    if (r.out.find("No error(s) found") != std::string::npos) return 0;
    std::size_t at = r.out.find(" error(s) found");
    if (at == std::string::npos) return -1;
    std::size_t start = r.out.rfind('\n', at);
    return std::stoi(r.out.substr(start == std::string::npos ? 0 : start + 1));
}

std::string repeat(std::string_view s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

std::string random_bytes(std::size_t n) {
    std::string s(n, '\0');
    std::uint32_t x = 12345;
    for (auto& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 23);
    }
    return s;
}

// The checks of a completed run's files, by object form.
void expect_sound(const Result& r, const std::string& form, bool lengths = true) {
    ASSERT_NE(r.status, 1) << r.err;
    auto st = vorncheck::parse_listing(r.lst);
    if (form == "-r") {
        EXPECT_EQ(vorncheck::check_rel(r.obj, lengths), "");
    } else if (form == "-h") {
        vorncheck::Image image;
        EXPECT_EQ(vorncheck::check_hex(r.hex, &image), "");
        EXPECT_EQ(vorncheck::check_listing_against_image(st, image), "");
    }
    EXPECT_EQ(vorncheck::check_labels(st, vorncheck::parse_symbols(r.sym)), "");
    // The count on the console is the number of faulty listing lines.
    EXPECT_EQ(error_count(r), static_cast<int>(fault_letters(r).size()));
}

struct Hostile {
    const char* name;
    std::function<std::string()> source;
    std::vector<std::string> switches;
    std::map<std::string, std::string> files;
    int status;
    std::string fatal;  // the message line on standard error, status 1
    std::function<void(const Result&)> check;
};

const std::string eof = ":00000001FF\n";

TEST(Hostile, TableOfInputs) {
    const std::string label10k(10000, 'L');
    const Hostile cases[] = {
        {"empty file", [] { return std::string(); }, {"-l", "-s"}, {}, 0, "",
         [](const Result& r) {
             EXPECT_EQ(r.hex, eof);
             EXPECT_EQ(error_count(r), 0);
         }},
        {"only NUL bytes", [] { return std::string(4096, '\0') + "\n" + std::string(10, '\0'); }, {"-l"}, {}, 2,
         "",
         [](const Result& r) {
             EXPECT_EQ(r.hex, eof);
             EXPECT_EQ(fault_letters(r), "XX");  // two lines, each an Operand syntax error
         }},
        {"random binary", [] { return random_bytes(1 << 16); }, {"-l", "-s"}, {}, 2, "",
         [](const Result& r) { expect_sound(r, "-h"); }},
        {"a line of 1 MiB", [] { return "; " + std::string(1 << 20, 'x') + "\n DB 7" + std::string(1 << 20, ' ') + "\n"; },
         {"-l"}, {}, 0, "",
         [](const Result& r) {
             EXPECT_EQ(to_hex(hex_data(r.hex)), "07");
             EXPECT_EQ(error_count(r), 0);
         }},
        {"a 10,000-character label",
         [&] { return label10k + ": DB 1\n DW " + label10k + "\n" + std::string(50, 'L') + "X: DB 2\n"; },
         {"-l", "-s"}, {}, 2, "",
         [](const Result& r) {
             // Names keep 50 characters: the third line defines the same name again.
             EXPECT_EQ(to_hex(hex_data(r.hex)), "01 00 00 02");
             EXPECT_EQ(fault_letters(r), "M");
             EXPECT_NE(r.sym.find("Maximum Symbol Length is 50"), std::string::npos);
         }},
        {"CR LF and lone CR line ends", [] { return "A: DB 1\r\nB: DB 2\rC: DB 3\n DW A,B,C\r"; }, {"-l"}, {}, 0,
         "",
         [](const Result& r) {
             EXPECT_EQ(to_hex(hex_data(r.hex)), "01 02 03 00 00 01 00 02 00");
             EXPECT_EQ(vorncheck::parse_listing(r.lst).size(), 4u);
             EXPECT_EQ(error_count(r), 0);
         }},
        {"no final line end", [] { return std::string(" DB 1,2"); }, {"-l"}, {}, 0, "",
         [](const Result& r) { EXPECT_EQ(to_hex(hex_data(r.hex)), "01 02"); }},
        {"a DB with 100,000 items", [] { return " DB " + repeat("1,", 99999) + "1\nN DB 2\n"; }, {"-l", "-s"}, {}, 2,
         "",
         [](const Result& r) {
             // List length error: the first 128 items are kept.
             auto data = hex_data(r.hex);
             ASSERT_EQ(data.size(), 129u);
             EXPECT_EQ(data[127], 1);
             EXPECT_EQ(data[128], 2);
             EXPECT_EQ(fault_letters(r), "L");
             // The 200 KB line is listed whole, past the output buffer's size.
             EXPECT_NE(r.lst.find(" 01 01 01 01  DB " + repeat("1,", 99999) + "1\n"), std::string::npos);
             expect_sound(r, "-h");
         }},
        {"100,000 nested parentheses",
         [] { return " DW " + std::string(100000, '(') + "1" + std::string(100000, ')') + "\n DB 5\n"; }, {"-l"}, {}, 2, "",
         [](const Result& r) {
             // The depth is bounded: Operand value error, the word still emitted.
             EXPECT_EQ(hex_data(r.hex).size(), 3u);
             EXPECT_EQ(hex_image(r.hex)[2], 5);
             EXPECT_EQ(fault_letters(r), "V");
         }},
        {"ORG 0FFFFH followed by code", [] { return std::string(" ORG 0FFFFH\n DB 1,2,3\nL: DB 4\n END\n"); },
         {"-l", "-s"}, {}, 2, "",
         [](const Result& r) {
             // Only the byte at FFFF is written; the bytes past it have no
             // address: A on both lines; the listing goes on at 10002.
             EXPECT_EQ(r.hex, ":01FFFF000100\n" + eof);
             EXPECT_NE(r.lst.find("A00003 10002 04 "), std::string::npos) << r.lst;
             EXPECT_EQ(error_count(r), 2);
         }},
        {"50,000 lines of DS 0FFFFH", [] { return repeat(" DS 0FFFFH\n", 50000) + "E DB 9\n"; }, {"-l"}, {}, 2, "",
         [](const Result& r) {
             // 50,000 x FFFF passes 2^24 195 times: each pass is an Address out
             // of range on its line, and the counter goes on modulo 2^24.
             // E stands at 4F3CB0H, past FFFFH: A, and its byte is not written.
             EXPECT_EQ(fault_letters(r), std::string(196, 'A'));
             EXPECT_EQ(r.hex, eof);
             expect_sound(r, "-h");
         }},
        {"an include file that includes itself", [] { return std::string(" INCL SELF.ASM\n"); }, {}, 
         {{"SELF.ASM", " DB 1\n INCL SELF.ASM\n"}}, 1, "VORN: Files nested too deeply\n", nullptr},
        {"an INCL naming a directory", [] { return std::string(" INCL DIR\n"); }, {}, {{"DIR", kDirectory}}, 1,
         "VORN: File not found - DIR\n", nullptr},
        {"an include file that fails to read", [] { return std::string(" DB 1\n INCL MEM\n"); }, {},
         {{"MEM", kSymlink + "/proc/self/mem"}}, 1, "VORN: Unable to read file MEM\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = assemble(c.source(), c.switches, c.files);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 1) EXPECT_EQ(r.err, c.fatal);
        else EXPECT_EQ(r.err.find("VORN:"), std::string::npos) << r.err;
        if (c.check) c.check(r);
    }
}

// Sources and outputs that are not plain files. The base name is "u", so
// that nothing of the run is read back through the harness.
TEST(Hostile, FilesThatAreNotReadableOrWritable) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::map<std::string, std::string> files;
        std::string fatal;
    };
    const std::string src = " DB 1\n END\n";
    const std::string full = kSymlink + "/dev/full";
    const Case cases[] = {
        {"source is a directory", {"u"}, {{"u.asm", kDirectory}}, "VORN: File not found - u.asm\n"},
        {"source is a dangling link", {"u"}, {{"u.asm", kSymlink + "missing"}}, "VORN: File not found - u.asm\n"},
        {"source fails to read", {"u"}, {{"u.asm", kSymlink + "/proc/self/mem"}}, "VORN: Unable to read file u.asm\n"},
        {"HEX file on a full device", {"u"}, {{"u.asm", src}, {"u.hex", full}}, "VORN: Unable to write file u.hex\n"},
        {"binary file on a full device", {"-b", "u"}, {{"u.asm", src}, {"u.bin", full}},
         "VORN: Unable to write file u.bin\n"},
        {"module on a full device", {"-r", "u"}, {{"u.asm", src}, {"u.obj", full}},
         "VORN: Unable to write file u.obj\n"},
        {"listing on a full device", {"-l", "u"}, {{"u.asm", src}, {"u.lst", full}},
         "VORN: Unable to write file u.lst\n"},
        {"symbol file on a full device", {"-s", "u"}, {{"u.asm", src}, {"u.sym", full}},
         "VORN: Unable to write file u.sym\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = run_args(c.args, c.files);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.fatal);
    }
}

TEST(Hostile, UnreadableSourceWithoutPermission) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    fs::path dir = fs::temp_directory_path() / ("vorn-perm-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "u.asm") << " DB 1\n";
    fs::permissions(dir / "u.asm", fs::perms::none);
    Result r = run_args({(dir / "u").string()});
    fs::remove_all(dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "VORN: File not found - " + (dir / "u.asm").string() + "\n");
}

// The location counter counts modulo 2^24; passing it is an Address out of
// range on that line. The binary image fills gaps with zero bytes only up to
// FFFF, and a byte past FFFF is not written.
TEST(Hostile, LocationCounterAndImagePastFFFF) {
    Result r = assemble(repeat(" DS 0FFFFH\n", 257) + "L DB 1\n", {"-l", "-s"});
    EXPECT_EQ(fault_letters(r), "A");
    EXPECT_NE(r.lst.find("A00257 FFFF00 FFFF"), std::string::npos);
    // 257 x FFFF = 1 00FE FF: L stands at FEFF after the wrap.
    EXPECT_NE(r.lst.find(" 00258 FEFF 01 "), std::string::npos);
    EXPECT_EQ(hex_image(r.hex)[0xFEFF], 1);

    Result b = assemble(" ORG 0FFF0H\n DB 1\n DS 20H\n DB 2\n", {"-b"});
    std::vector<std::uint8_t> expected(16, 0);
    expected[0] = 1;  // the 2 at 10011 has no address: not written (A)
    EXPECT_EQ(to_hex(b.bin), to_hex(expected));
    EXPECT_EQ(b.status, 2);
}

// ---- Invariants over every fixture, example and fuzz seed ----

std::vector<fs::path> fixture_sources() {
    std::vector<fs::path> out;
    const fs::path root = VORN_SOURCE_DIR;
    for (const char* sub : {"tests/fixtures", "examples", "fuzz/seeds"}) {
        if (!fs::exists(root / sub)) continue;
        for (const auto& e : fs::recursive_directory_iterator(root / sub))
            if (e.is_regular_file() && e.path().extension() == ".asm") out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TEST(Invariants, EveryFixtureInEveryObjectForm) {
    auto sources = fixture_sources();
    ASSERT_FALSE(sources.empty());
    for (const auto& path : sources) {
        std::string text = slurp(path);
        // The folder of the fuzz targets: the source itself as T.ASM, a folder
        // D and a small include file I.
        std::map<std::string, std::string> files = {
            {"T.ASM", text}, {"D", kDirectory}, {"I", "IL DB 1,2\n DW IL\n"}};
        for (const std::string form : {"-h", "-b", "-r"}) {
            for (bool verbose : {false, true}) {
                SCOPED_TRACE(path.string() + " " + form + (verbose ? " -v" : ""));
                std::vector<std::string> sw = {"-l", "-s", form};
                if (verbose) sw.push_back("-v");
                Result r = assemble(text, sw, files);
                if (r.status == 1 && r.err.rfind("VORN: ", 0) == 0) continue;  // a fatal source
                expect_sound(r, form);
                // Without listing and symbol file the object file is the same.
                Result plain = assemble(text, {form}, files);
                EXPECT_EQ(plain.hex, r.hex);
                EXPECT_EQ(plain.bin, r.bin);
                EXPECT_EQ(plain.obj, r.obj);
            }
        }
    }
}

// The checks themselves catch damaged files.
TEST(Invariants, ChecksRejectDamagedFiles) {
    EXPECT_EQ(vorncheck::check_hex(":0100000001FE\n" + eof), "");
    EXPECT_NE(vorncheck::check_hex(":0100000001FF\n" + eof), "");  // checksum
    EXPECT_NE(vorncheck::check_hex(":0100000001FE\n"), "");        // no end record
    EXPECT_NE(vorncheck::check_hex(eof + ":0100000001FE\n"), "");  // record after the end
    EXPECT_NE(vorncheck::check_hex(":0000000000\n" + eof), "");    // empty data record
    EXPECT_NE(vorncheck::check_hex(":0100000001fe\n" + eof), "");  // lower case

    Result r = assemble(" EXTERN E\nL DW L,E\n END\n", {"-r"});
    auto obj = r.obj;
    ASSERT_EQ(vorncheck::check_rel(obj), "");
    auto broken = obj;
    broken[broken.size() - 5] ^= 1;  // inside the module end record
    EXPECT_NE(vorncheck::check_rel(broken), "");
    broken = obj;
    broken.resize(obj.size() - 4);  // no end-of-file record
    EXPECT_NE(vorncheck::check_rel(broken), "");

    // A statement that advanced by other than it emitted.
    auto st = vorncheck::parse_listing(std::string(" 00001 0000 01 02       \tDB 1,2\n") +
                                       " 00002 0003 03          \tDB 3\n");
    ASSERT_EQ(st.size(), 2u);
    vorncheck::Image image{{0, {1}}, {1, {2}}, {3, {3}}};
    EXPECT_NE(vorncheck::check_listing_against_image(st, image), "");
}

}  // namespace
