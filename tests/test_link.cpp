// Tests of vornlink: modules are built here record by record, linked by the
// program's own entry point in a scratch folder, and the output files are
// compared with bytes worked out by hand from the record layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "link.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// ---- Record builder ----

Bytes operator+(Bytes a, const Bytes& b) {
    // The left operand is taken by value, so a chain such as header(...) + content(...) + eof()
    // grows a copy and leaves its operands unchanged. Modules are written this way, with the
    // records in file order.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Low byte first, as the record fields need: w(0x1234) gives 34 12. Bits above the sixteenth are
// dropped.
Bytes w(int v) { return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF)}; }
// Keeps the low eight bits only, so hexline can pass an address shifted right by eight without
// masking it.
Bytes b(int v) { return {static_cast<std::uint8_t>(v)}; }
// A name is a length byte followed by its characters, with no terminator: "SUB" becomes 03 53 55
// 42. The zero byte after a name in the external and public records is added by those builders.
Bytes name(const std::string& n) { return b(static_cast<int>(n.size())) + Bytes(n.begin(), n.end()); }

// Type, length (content plus checksum), content, checksum.
Bytes rec(int type, const Bytes& content) {
    // The length field counts the checksum, hence the + 1. The last byte brings the sum of the
    // whole record to 0 modulo 256: the end of file record is 0E 01 00, sum 0F, so its checksum is
    // F1.
    Bytes r = b(type) + w(static_cast<int>(content.size()) + 1) + content;
    int sum = 0;
    for (auto x : r) sum += x;
    return r + b(-sum & 0xFF);
}

// One segment entry of a module header. The align values used here are 3 for byte and 2 for page.
struct Seg {
    int id, length, align;
};
// After the name come two fixed bytes, which the dump test reads back as translator 02H and
// version 00H, then four bytes per segment. For SUB with four segments the content is 4 + 2 + 16 =
// 22 bytes, so the length field is 0017H.
Bytes header(const std::string& n, const std::vector<Seg>& segs) {
    Bytes c = name(n) + b(0x02) + b(0x00);
    for (auto s : segs) c = c + b(s.id) + w(s.length) + b(s.align);
    return rec(0x02, c);
}
// Code and data of byte alignment, stack and memory empty.
Bytes header(const std::string& n, int code, int data) {
    // All four segments are listed even when empty, so the size depends on the name alone. With a
    // one-letter name the record is 24 bytes, which the offsets in the fault cases rely on.
    return header(n, {{1, code, 3}, {2, data, 3}, {3, 0, 3}, {4, 0, 3}});
}
// Segment 0 stands for absolute content, where off is the final address. The length field comes to
// the data size plus 4: segment, offset word and checksum.
Bytes content(int seg, int off, const Bytes& data) { return rec(0x06, b(seg) + w(off) + data); }
// A name's index is its position, counted from 0, and extrefs refers to it by that index.
// Reordering the list therefore changes which symbol a reference means.
Bytes extnames(const std::vector<std::string>& names) {
    Bytes c;
    for (const auto& n : names) c = c + name(n) + b(0);
    return rec(0x18, c);
}
// The fixup type comes once and holds for all entries: 1 patches a low byte, 2 a high byte, 3 a
// word. The value already in the content is the addend. A fixup record applies to the content
// record before it, so it has to follow that record.
Bytes extrefs(int type, const std::vector<std::pair<int, int>>& entries) {  // index, offset
    Bytes c = b(type);
    for (auto [i, o] : entries) c = c + w(i) + w(o);
    return rec(0x20, c);
}
// Adds the base of the segment the content itself belongs to, so no segment is named. The types
// are those of extrefs.
Bytes reloc(int type, const std::vector<int>& offsets) {
    Bytes c = b(type);
    for (int o : offsets) c = c + w(o);
    return rec(0x22, c);
}
// Here seg is the segment whose base is added, not the one that holds the bytes being patched.
// inter(2, 3, {1}) after code content adds the data base to the word at code offset 1.
Bytes inter(int seg, int type, const std::vector<int>& offsets) {
    Bytes c = b(seg) + b(type);
    for (int o : offsets) c = c + w(o);
    return rec(0x24, c);
}
// One record covers one segment, so a module with publics in both code and data needs two. Segment
// 0 makes the offset an absolute address.
Bytes publics(int seg, const std::vector<std::pair<int, std::string>>& syms) {
    Bytes c = b(seg);
    for (const auto& [o, n] : syms) c = c + w(o) + name(n) + b(0);
    return rec(0x16, c);
}
// Type 1 marks a main module, whose start address is seg:off; type 0 marks a module that is not a
// main one.
Bytes modend(int type, int seg, int off) { return rec(0x04, b(type) + b(seg) + w(off)); }
Bytes eof() { return rec(0x0E, {}); }

// An Intel HEX line, checksum computed here.
std::string hexline(int addr, int type, const Bytes& data) {
    // The address goes high byte first here, unlike the words that w builds. For hexline(0x103, 1,
    // {}) the bytes are 00 01 03 01, sum 05, so the line is :00010301FB.
    Bytes all = b(static_cast<int>(data.size())) + b(addr >> 8) + b(addr & 0xFF) + b(type) + data;
    int sum = 0;
    std::ostringstream s;
    s << ':';
    for (auto x : all) s << vorn::link::hexbyte(x), sum += x;
    s << vorn::link::hexbyte(-sum & 0xFF) << '\n';
    return s.str();
}

// ---- The two-module program ----
// MAIN code (12 bytes):
//   0000 31 04 00   LXI SP,STK      STK at data 0004 (24H, word)
//   0003 2A 02 00   LHLD TABLE+2    external 1 with addend 2 (20H)
//   0006 CD 00 00   CALL SUB        external 0 (20H)
//   0009 C3 06 00   JMP 0006        own segment (22H)
// MAIN data (6 bytes, 4 written): DW START (24H to code), DB 11H,22H, DS 2.
// END START, START at code 0003.
// SUB code: SUB: LDA VAL (24H to its data), RET. SUB data: VAL DB 7, TABLE DB 8,9.
Bytes main_module() {
    // The names and publics stand before the content because a public record between content and
    // its fixups would detach them. Three fixup records of different kinds share the first content
    // record; the second content record has its own.
    return header("MAIN", 12, 6) + extnames({"SUB", "TABLE"}) + publics(1, {{3, "START"}}) +
           content(1, 0, {0x31, 0x04, 0x00, 0x2A, 0x02, 0x00, 0xCD, 0x00, 0x00, 0xC3, 0x06, 0x00}) +
           inter(2, 3, {1}) + extrefs(3, {{1, 4}, {0, 7}}) + reloc(3, {10}) + content(2, 0, {0x03, 0x00, 0x11, 0x22}) +
           inter(1, 3, {0}) + modend(1, 1, 3) + eof();
}
Bytes sub_module() {
    // The LDA operand is 0000 because VAL is at offset 0 of the data segment; the fixup supplies
    // the whole address.
    return header("SUB", 4, 3) + publics(1, {{0, "SUB"}}) + publics(2, {{0, "VAL"}, {1, "TABLE"}}) +
           content(1, 0, {0x3A, 0x00, 0x00, 0xC9}) + inter(2, 3, {1}) + content(2, 0, {0x07, 0x08, 0x09}) +
           modend(0, 1, 0) + eof();
}

// Gives each test a scratch folder of its own and runs the linker inside this process, keeping its
// status, output streams and files for comparison.
class Link : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vornlink-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted earlier run may have left, so that the checks for absent
        // files are meaningful.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& f) const { return (dir_ / f).string(); }
    void put(const std::string& f, const Bytes& bytes) const {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a following run() reads it. Binary mode keeps the bytes as they are.
        std::ofstream(path(f), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
    }
    // A missing file reads as an empty string, so a comparison with expected contents fails
    // instead of throwing.
    std::string get(const std::string& f) const {
        std::ifstream in(path(f), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    bool exists(const std::string& f) const { return fs::exists(dir_ / f); }

    // Runs vornlink; arguments ending in ".obj" are files of the scratch folder.
    int run(std::vector<std::string> args) {
        std::vector<std::string> full{"vornlink"};
        // Only module names are moved into the scratch folder. The operand of -o does not end in
        // .obj, so tests have to pass it through path() themselves.
        for (auto& a : args) full.push_back(a.size() > 4 && a.ends_with(".obj") ? path(a) : a);
        std::vector<const char*> argv;
        // The pointers are taken in a second loop, once full has stopped growing. Taken while
        // strings were still being added, they could dangle after a reallocation.
        for (auto& a : full) argv.push_back(a.c_str());
        std::ostringstream out, err;
        int status = vorn::link::run(static_cast<int>(argv.size()), argv.data(), out, err);
        out_ = out.str();
        err_ = err.str();
        return status;
    }

    fs::path dir_;
    // Text of the latest run only; each call of run() replaces both.
    std::string out_, err_;
};

TEST_F(Link, TwoModulesWithCallsDataAndAddends) {
    put("main.obj", main_module());
    put("sub.obj", sub_module());
    // With no -o the output is named after the first module, so main.hex appears beside main.obj.
    ASSERT_EQ(run({"-c", "100H", "main.obj", "sub.obj"}), 0) << err_;
    EXPECT_EQ(err_, "");
    // Code: MAIN 0100-010B, SUB 010C-010F; data after it: MAIN 0110-0115,
    // SUB 0116-0118. SUB=010C, VAL=0116, TABLE=0117, STK=0114, START=0103.
    Bytes image{0x31, 0x14, 0x01, 0x2A, 0x19, 0x01, 0xCD, 0x0C, 0x01, 0xC3, 0x06, 0x01,  // MAIN code
                0x3A, 0x16, 0x01, 0xC9,                                                // SUB code
                0x03, 0x01, 0x11, 0x22};                                               // MAIN data
    // A gap ends a data line: MAIN's data stops at 0113H because of its DS 2, and SUB's data
    // starts a new line at 0116H. The operand of LHLD is TABLE plus its addend, 0117 + 2 = 0119H.
    // The end record carries START, 0103H.
    EXPECT_EQ(get("main.hex"), hexline(0x100, 0, Bytes(image.begin(), image.begin() + 16)) +
                                   hexline(0x110, 0, Bytes(image.begin() + 16, image.end())) +
                                   hexline(0x116, 0, {0x07, 0x08, 0x09}) + hexline(0x103, 1, {}));

    // The same modules at other bases, as a binary image with the DS gap zero.
    ASSERT_EQ(run({"-B", "-C0x8000", "-d", "9000H", "-o", path("prog"), "main.obj", "sub.obj"}), 0) << err_;
    // MAIN's data is at 9000H and SUB's at 9006H, so STK is 9004H, VAL 9006H and TABLE+2 is 9007 +
    // 2 = 9009H. SUB's code follows MAIN's at 800CH.
    Bytes code{0x31, 0x04, 0x90, 0x2A, 0x09, 0x90, 0xCD, 0x0C, 0x80, 0xC3, 0x06, 0x80, 0x3A, 0x06, 0x90, 0xC9};
    std::string bin = get("prog.bin");
    // The image runs from the lowest to the highest written address, 8000H to 9008H, which is
    // 1009H bytes.
    ASSERT_EQ(bin.size(), 0x1009u);
    EXPECT_EQ(Bytes(bin.begin(), bin.begin() + 16), code);
    EXPECT_EQ(Bytes(bin.begin() + 16, bin.begin() + 0x1000), Bytes(0x1000 - 16, 0));
    EXPECT_EQ(Bytes(bin.begin() + 0x1000, bin.end()), (Bytes{0x03, 0x80, 0x11, 0x22, 0, 0, 0x07, 0x08, 0x09}));
    EXPECT_FALSE(exists("main.bin"));
}

TEST_F(Link, EveryFixupTypeOfEveryRecord) {
    // Code at 1280H (12 bytes); data page aligned, so at 1300H; X = 4567H.
    Bytes a = header("A", {{1, 12, 3}, {2, 2, 2}}) + extnames({"X"}) +
              content(1, 0, {0x90, 0x01, 0x05, 0x00, 0x05, 0x01, 0x02, 0x00, 0x01, 0x01, 0x03, 0x00}) +
              reloc(1, {0}) + reloc(2, {1}) + reloc(3, {2}) + inter(2, 1, {4}) + inter(2, 2, {5}) +
              inter(2, 3, {6}) + extrefs(1, {{0, 8}}) + extrefs(2, {{0, 9}}) + extrefs(3, {{0, 10}}) +
              content(2, 0, {0x01, 0x00}) + inter(1, 3, {0}) + modend(0, 0, 0) + eof();
    // A module with empty segments that only supplies X as an absolute public, so its value does
    // not depend on placement.
    Bytes x = header("XMOD", 0, 0) + publics(0, {{0x4567, "X"}}) + modend(0, 0, 0) + eof();
    put("a.obj", a);
    put("x.obj", x);
    ASSERT_EQ(run({"-b", "-c", "1280H", "a.obj", "x.obj"}), 0) << err_;
    std::string bin = get("a.bin");
    // Code starts at 1280H and the data ends at 1301H, so the image has 82H bytes and the data
    // begins at index 80H.
    ASSERT_EQ(bin.size(), 0x82u);
    // A low-byte fixup drops its carry: 90 + 80 = 110 leaves 10, and the byte beside it is not
    // touched. Every base has distinct high and low bytes, so patching with the wrong half shows
    // up.
    Bytes code{0x10, 0x13, 0x85, 0x12,   // 22H: low 90+80, high 01+12, word 0005+1280
               0x05, 0x14, 0x02, 0x13,   // 24H data: low 05+00, high 01+13, word 0002+1300
               0x68, 0x46, 0x6A, 0x45};  // 20H X: low 01+67, high 01+45, word 0003+4567
    EXPECT_EQ(Bytes(bin.begin(), bin.begin() + 12), code);
    EXPECT_EQ(Bytes(bin.begin() + 0x80, bin.end()), (Bytes{0x81, 0x12}));
}

TEST_F(Link, SkippedRecordsAndAbsoluteContent) {
    // Types 10H, 08H, 12H and 2EH are passed over. Two of them stand between the code content and
    // its relocation, which still applies: the high byte 00 becomes 10. This differs from a public
    // record, which does detach later fixups.
    Bytes m = header("M", 2, 0) + rec(0x10, name("ANC")) + content(1, 0, {0xC3, 0x00}) +
              rec(0x08, b(1) + w(0) + w(10)) + rec(0x12, b(1) + w(0) + name("L") + b(0)) + reloc(2, {1}) +
              content(0, 0x0200, {0xAA, 0xBB}) + rec(0x2E, b(5) + name("C")) + modend(0, 0, 0) + eof() +
              Bytes{0x1A, 0x1A};  // padding after the end of file is not read
    put("m.obj", m);
    ASSERT_EQ(run({"-c", "1000H", "m.obj"}), 0) << err_;
    // The lines come in address order, not record order. The absolute bytes stay at 0200H whatever
    // -c says, and without a main module the end record has address 0.
    EXPECT_EQ(get("m.hex"), hexline(0x200, 0, {0xAA, 0xBB}) + hexline(0x1000, 0, {0xC3, 0x10}) + hexline(0, 1, {}));
}

TEST_F(Link, PlacementFollowsAlignment) {
    using namespace vorn::link;
    // Builds a module directly, without records, because placement needs only lengths and
    // alignments. Segments that are not listed keep their default values.
    auto mod = [](std::vector<std::pair<int, Segment>> segs) {
        Module m;
        for (auto [n, s] : segs) m.segs[static_cast<std::size_t>(n)] = s;
        return m;
    };
    std::vector<Module> mods{
        mod({{SEG_CODE, {0x08, ALIGN_BYTE}}}),                                       // 00F0
        mod({{SEG_CODE, {0x08, ALIGN_INPAGE}}, {SEG_DATA, {0x10, ALIGN_PAGE}}}),     // 00F8: ends at the page end
        mod({{SEG_CODE, {0x01, ALIGN_BYTE}}, {SEG_STACK, {0x20, ALIGN_BYTE}}}),      // 0100
        mod({{SEG_CODE, {0x100, ALIGN_INPAGE}}, {SEG_DATA, {0x05, ALIGN_INPAGE}}}),  // would cross: 0200
        mod({{SEG_CODE, {0, ALIGN_PAGE}}, {SEG_MEMORY, {0x10, ALIGN_PAGE}}}),        // empty: does not move
        mod({{SEG_CODE, {0x10, ALIGN_PAGE}}, {SEG_DATA, {0xFC, ALIGN_INPAGE}}}),     // 0300
        mod({{SEG_CODE, {0x10, ALIGN_PAGE}}}),                                       // 0400
    };
    Options opt;
    opt.code = 0xF0;
    Program prog;
    // link() returns the list of faults, so an empty one means success.
    ASSERT_TRUE(link(mods, opt, prog).empty());
    std::vector<std::uint32_t> code, data;
    for (const auto& b : prog.base) code.push_back(b[SEG_CODE]), data.push_back(b[SEG_DATA]);
    // The second module fits exactly, 00F8 + 8 = 0100, and so stays in its page. The fourth would
    // start at 0101H with 100H bytes, which crosses a page end, so it moves to 0200H and ends at
    // 0300H.
    EXPECT_EQ(code, (std::vector<std::uint32_t>{0xF0, 0xF8, 0x100, 0x200, 0x300, 0x300, 0x400}));
    // Data from the end of the code (0410): page 0500, in-page 0510 fits,
    // in-page FC bytes at 0515 would cross: 0600.
    EXPECT_EQ(data[1], 0x500u);
    EXPECT_EQ(data[3], 0x510u);
    EXPECT_EQ(data[5], 0x600u);
    // The last data is FCH bytes at 0600H, so the stack starts at 06FCH. It ends at 071CH, and the
    // next page is 0800H.
    EXPECT_EQ(prog.base[2][SEG_STACK], 0x6FCu);   // stack after the data
    EXPECT_EQ(prog.base[4][SEG_MEMORY], 0x800u);  // memory after the stack, page aligned

    // A given data base replaces the end of the code as the starting point; alignment then works
    // as before, so 10H bytes at 8000H put the next data at 8010H.
    opt.data = 0x8000;
    ASSERT_TRUE(link(mods, opt, prog).empty());
    EXPECT_EQ(prog.base[1][SEG_DATA], 0x8000u);
    EXPECT_EQ(prog.base[3][SEG_DATA], 0x8010u);
}

TEST_F(Link, MapListsSegmentsAndPublics) {
    put("main.obj", main_module());
    put("sub.obj", sub_module());
    ASSERT_EQ(run({"-m", "-o", path("prog"), "-c", "100H", "main.obj", "sub.obj"}), 0) << err_;
    std::string mainf = path("main.obj"), subf = path("sub.obj");
    // The File column is as wide as the longest path, so the shorter sub.obj is padded to match,
    // as is the four-letter heading below.
    std::string pad(mainf.size() - subf.size(), ' ');
    std::string filepad(mainf.size() - 4, ' ');
    // Empty segments get no row, and the module and file are printed only on a module's first row.
    // The two symbol lists differ in order: by name TABLE comes before VAL, by address VAL at
    // 0116H comes before TABLE at 0117H.
    EXPECT_EQ(get("prog.map"),
              "Link map of " + path("prog.hex") + "\n\nSegments\n"
              "Module  File" + filepad + "  Segment  Base   Length  Alignment\n"
              "MAIN    " + mainf + "  code     0100H  000CH   byte\n"
              "        " + std::string(mainf.size(), ' ') + "  data     0110H  0006H   byte\n"
              "SUB     " + subf + pad + "  code     010CH  0004H   byte\n"
              "        " + std::string(mainf.size(), ' ') + "  data     0116H  0003H   byte\n"
              "\nStart address 0103H, main module MAIN\n"
              "\nPublic symbols by name\n"
              "Name   Address  Segment  Module\n"
              "START  0103H    code     MAIN\n"
              "SUB    010CH    code     SUB\n"
              "TABLE  0117H    data     SUB\n"
              "VAL    0116H    data     SUB\n"
              "\nPublic symbols by address\n"
              "Address  Name   Segment  Module\n"
              "0103H    START  code     MAIN\n"
              "010CH    SUB    code     SUB\n"
              "0116H    VAL    data     SUB\n"
              "0117H    TABLE  data     SUB\n");
    EXPECT_TRUE(exists("prog.hex"));
}

TEST_F(Link, DumpPrintsTheRecords) {
    put("sub.obj", sub_module());
    ASSERT_EQ(run({"-T", "sub.obj"}), 0) << err_;
    for (const char* line : {"0000H  02H module header, length 0017H\n",
                             "       module SUB, translator 02H, version 00H\n",
                             "       segment 1 (code): length 0004H, byte\n",
                             "       segment 2 (data) 0001H  TABLE\n",
                             "       segment 1 (code), offset 0000H, 4 bytes\n",
                             "       0000H  3A 00 00 C9\n",
                             "       word, adds the base of segment 2 (data)\n",
                             "       offset 0001H\n",
                             "       not a main module\n",
                             "0EH end of file, length 0001H\n"})
        EXPECT_NE(out_.find(line), std::string::npos) << line << "\n" << out_;
    // A dump does not link, so no output file may appear.
    EXPECT_FALSE(exists("sub.hex"));

    // A damaged module: the records before the fault, then the fault.
    Bytes m = sub_module();
    // The last byte is the checksum of the end of file record. Damaging it leaves every earlier
    // record valid, so they are printed before the error.
    m.back() ^= 1;
    put("bad.obj", m);
    EXPECT_EQ(run({"-t", "bad.obj"}), 1);
    EXPECT_NE(out_.find("not a main module"), std::string::npos);
    EXPECT_NE(err_.find(": bad checksum"), std::string::npos) << err_;
}

TEST(LinkNumbers, SourceLanguageAndC) {
    using vorn::link::parse_number;
    // The suffix or the 0x prefix selects the base in either letter case, and a $ between digits
    // is ignored: 1111$0000B is F0H.
    for (auto [text, v] : std::vector<std::pair<const char*, int>>{
             {"8000H", 0x8000}, {"8000h", 0x8000}, {"32768", 0x8000}, {"32768D", 0x8000}, {"0x8000", 0x8000},
             {"0X8000", 0x8000}, {"1000000000000000B", 0x8000}, {"100000Q", 0x8000}, {"100000o", 0x8000},
             {"0FFH", 0xFF}, {"1111$0000B", 0xF0}, {"0", 0}, {"0FFFFH", 0xFFFF}})
        EXPECT_EQ(parse_number(text), std::optional<std::uint32_t>(v)) << text;
    // These fail for different reasons: no digits at all (0x, H, $), a letter first (FFH), a value
    // above FFFFH (10000H, 65536), or a digit outside the base. 0FFB is read as binary because of
    // its final B, so its F digits are invalid.
    for (const char* bad : {"", "FFH", "0x", "10000H", "65536", "2B", "0FFB", "8Q", "12G", "H", "$"})
        EXPECT_EQ(parse_number(bad), std::nullopt) << bad;
}

// ---- Faults: damaged modules (status 1) and link errors (status 2) ----

// A module of one code byte: the header is 24 bytes, so the content record
// starts at 0018H.
Bytes small(const std::string& n = "M", int end_type = 0) {
    // The content record takes 8 bytes, 0018H to 001FH, the module end record 0020H to 0027H, and
    // the end of file record starts at 0028H. The expected fault offsets come from this layout.
    return header(n, 1, 0) + content(1, 0, {0x00}) + modend(end_type, 1, 0) + eof();
}
// Works on a copy, so one good module can serve many cases. The checksum is not recomputed.
Bytes with_byte(Bytes m, std::size_t at, int v) {
    m[at] = static_cast<std::uint8_t>(v);
    return m;
}

// One faulty link: the modules to write, in command-line order, and what the run must report. The
// message is matched as a part of the error text, so scratch paths can be left out.
struct FaultCase {
    const char* what;
    std::vector<std::pair<std::string, Bytes>> files;
    std::vector<std::string> args;  // before the files
    int status;
    const char* message;
};

TEST_F(Link, FaultsLeaveNoOutput) {
    Bytes good = small();
    // Also 24 bytes long, so the next record starts at 0018H as in small(). Its code segment has 4
    // bytes, the limit that the content cases run into.
    Bytes header_only = header("M", 4, 0);
    // Offsets and limits follow from the sizes. Byte 0018H + 7 is the content record's checksum.
    // 1022 data bytes give length 1 + 2 + 1022 + 1 = 1026, or 0402H. A word fixup at offset 3
    // needs bytes 3 and 4, but the content ends at 3. Code of 20H bytes at FFE0H just fits, which
    // leaves the data base at 10000H.
    std::vector<FaultCase> cases{
        {"checksum", {{"a.obj", with_byte(good, 0x18 + 7, 0x55)}}, {}, 1, "offset 0018H: content (06H): bad checksum"},
        {"length 0", {{"a.obj", with_byte(with_byte(good, 0x19, 0), 0x1A, 0)}}, {}, 1,
         "offset 0018H: content (06H): bad length 0000H"},
        {"length 1026", {{"a.obj", header_only + rec(0x06, b(1) + w(0) + Bytes(1022, 0))}}, {}, 1,
         "offset 0018H: content (06H): bad length 0402H"},
        {"short field", {{"a.obj", header_only + rec(0x04, b(0) + b(1) + b(0))}}, {}, 1,
         "offset 0018H: module end (04H): bad length"},
        {"unknown type", {{"a.obj", header_only + rec(0x30, {}) + good}}, {}, 1,
         "offset 0018H: unknown record type 30H"},
        {"truncated", {{"a.obj", Bytes(good.begin(), good.end() - 6)}}, {}, 1, "offset 0020H: module end (04H): truncated record"},
        {"no end of file", {{"a.obj", Bytes(good.begin(), good.end() - 4)}}, {}, 1,
         "offset 0028H: end of file record missing"},
        {"no header", {{"a.obj", content(1, 0, {0})}}, {}, 1, "content (06H): a module starts with its header"},
        {"offset outside", {{"a.obj", header_only + content(1, 0, {0, 0, 0, 0}) + reloc(3, {3}) + eof()}}, {}, 1,
         "offset 0023H: relocation (22H): offset 0003H outside its content record (0000H+0004H)"},
        {"index without name",
         {{"a.obj", header_only + extnames({"E"}) + content(1, 0, {0, 0}) + extrefs(3, {{1, 0}}) + eof()}}, {}, 1,
         "external references (20H): external index 1 without its name"},
        {"fixup after public",
         {{"a.obj", header_only + content(1, 0, {0, 0}) + publics(1, {{0, "P"}}) + reloc(3, {0}) + eof()}}, {}, 1,
         "relocation (22H): fixup record without a content record before it"},
        {"content outside segment", {{"a.obj", header_only + content(1, 2, {0, 0, 0}) + eof()}}, {}, 1,
         "content 0002H+0003H outside the code segment (length 0004H)"},
        {"fixup type", {{"a.obj", header_only + content(1, 0, {0, 0}) + inter(2, 4, {0}) + eof()}}, {}, 1,
         "bad fixup type 04H"},
        {"unreadable", {{"a.obj", good}}, {"-o", path("a"), "missing.obj"}, 1, "missing.obj: cannot read the file"},
        {"undefined external",
         {{"a.obj", header("A", 2, 0) + extnames({"FOO"}) + content(1, 0, {0, 0}) + extrefs(3, {{0, 0}}) +
                        modend(0, 0, 0) + eof()},
          {"b.obj", header("B", 1, 0) + extnames({"FOO", "BAR"}) + content(1, 0, {0}) + extrefs(1, {{0, 0}}) +
                        modend(0, 0, 0) + eof()}},
         {}, 2, "undefined external FOO, used in "},
        {"public twice",
         {{"a.obj", header("A", 0, 0) + publics(0, {{1, "P"}}) + modend(0, 0, 0) + eof()},
          {"b.obj", header("B", 0, 0) + publics(1, {{0, "P"}}) + modend(0, 0, 0) + eof()}},
         {}, 2, "public P defined more than once: "},
        {"overlap", {{"a.obj", header("A", 4, 4) + modend(0, 0, 0) + eof()}}, {"-d", "2"}, 2,
         "a.obj: code 0000H-0003H overlaps "},
        {"absolute overlap", {{"a.obj", good}, {"b.obj", header("B", 0, 0) + content(0, 0, {1}) + modend(0, 0, 0) + eof()}},
         {}, 2, "a.obj: code 0000H-0000H overlaps "},
        {"passes FFFFH", {{"a.obj", header("A", 0x20, 0) + modend(0, 0, 0) + eof()}}, {"-c", "0FFF0H"}, 2,
         "a.obj: code segment passes FFFFH (base FFF0H, length 0020H)"},
        {"data passes FFFFH", {{"a.obj", header("A", 0x20, 0x10) + modend(0, 0, 0) + eof()}}, {"-c", "0FFE0H"}, 2,
         "a.obj: data segment passes FFFFH (base 10000H, length 0010H)"},
        {"two mains", {{"a.obj", small("A", 1)}, {"b.obj", header("B", 0, 0) + modend(1, 1, 0) + eof()}}, {}, 2,
         "more than one main module: "},
        {"unknown switch", {{"a.obj", good}}, {"-q"}, 1, "unknown switch -q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [f, bytes] : c.files) put(f, bytes);
        put("a.hex", {'x'});  // a stale output is removed too
        put("a.map", {'x'});
        std::vector<std::string> args = c.args;
        // Asking for a map in each case lets the checks below cover the map file as well as the
        // object file.
        args.push_back("-m");
        for (const auto& f : c.files) args.push_back(f.first);
        EXPECT_EQ(run(args), c.status);
        EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
        if (c.status == 2) {
            // Several modules may be involved in one link error, but they share a single line.
            // Damaged modules, status 1, are not held to this count.
            EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;  // one fault, one line
        }
        EXPECT_EQ(err_.rfind("vornlink: ", 0), 0u) << err_;
        // A rejected command line is exempt: this case makes no demand on the stale files. For the
        // others neither an output nor a temporary file may remain.
        if (std::string(c.what) != "unknown switch") {
            EXPECT_FALSE(exists("a.hex"));
            EXPECT_FALSE(exists("a.map"));
            EXPECT_FALSE(exists("a.hex.tmp"));
        }
        // Removes this case's modules so that the next case starts with only the files it writes
        // itself.
        for (const auto& [f, bytes] : c.files) fs::remove(path(f));
    }
}

TEST_F(Link, UndefinedExternalNamesEveryUser) {
    Bytes user = header("A", 2, 0) + extnames({"FOO"}) + content(1, 0, {0, 0}) + extrefs(3, {{0, 0}}) +
                 modend(0, 0, 0) + eof();
    put("a.obj", user);
    put("b.obj", user);
    put("c.obj", header("C", 0, 0) + extnames({"FOO"}) + modend(0, 0, 0) + eof());  // declared, not used
    EXPECT_EQ(run({"a.obj", "b.obj", "c.obj"}), 2);
    // The whole text is compared: one line, users in command-line order, and c.obj absent because
    // it has no reference to FOO.
    EXPECT_EQ(err_, "vornlink: undefined external FOO, used in " + path("a.obj") + ", " + path("b.obj") + "\n");
}

}  // namespace
