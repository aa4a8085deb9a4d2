// Driver, reader, label scanner, evaluator, symbol table, listing and HEX
// writer, exercised through whole assemblies with the pseudo-operations.
#include <gtest/gtest.h>

#include <sstream>

#include "harness.h"

using namespace vorntest;

namespace {

struct Eval {
    int value;
    int bits;
};

// Evaluates `expr` as the operand of an EQU whose line is line 3; X and Y are
// labels at 0000 and 0001.
Eval eval(const std::string& expr, const std::vector<std::string>& sw = {"-l", "-v"}) {
    Result r = assemble("X DB 0\nY DB 0\nV EQU " + expr + "\n", sw);
    auto lines = listing_lines(r.lst);
    EXPECT_GE(lines.size(), 3u);
    if (lines.size() < 3) return {-1, -1};
    return {std::stoi(lines[2].substr(12, 4), nullptr, 16), error_bits(r.lst, 3)};
}

TEST(Evaluator, TableOfCases) {
    struct Case {
        const char* text;
        int value;
        int bits;
    };
    const Case cases[] = {
        {"1+2*3", 7, 0},
        {"2+3*4-1", 13, 0},
        {"8/2/2", 2, 0},
        {"2 SHL 1+1", 5, 0},
        {"1 OR 2 AND 3", 3, 0},
        {"6 AND 3 OR 8", 10, 0},
        {"1+1 EQ 2", 0xFFFF, 0},
        {"1 LT 2 LT 3", 0, 0},
        {"~0 AND 0FH", 0x0F, 0},
        {"-1 AND 3", 3, 0},
        {"NOT 1 OR 1", 0xFFFF, 0},
        {"-1 EQ 0FFFFH", 0, 0},
        {"(1+2)*3", 9, 0},
        {"10-2-3", 5, 0},
        {"2 SHL 3", 16, 0},
        {"1 SHL 16", 0, 0},
        {"1 SHL 33", 2, 0},
        {"8000H SHR 15", 1, 0},
        {"0FFFFH+1", 0, 0},
        {"-2+3", 0xFFFB, 0},
        {"5&-1", 5, 0},
        {"5 AND -1", 5, 0x008},
        {"5+-3", 2, 0x008},
        {"+5", 5, 0x008},
        {"7 EQ 7", 0xFFFF, 0},
        {"7 == 7", 0xFFFF, 0},
        {"7 NE 7", 0, 0},
        {"7 <> 8", 0xFFFF, 0},
        {"1 LT 0FFFFH", 0xFFFF, 0},
        {"2 GT 1", 0xFFFF, 0},
        {"2 >= 3", 0, 0},
        {"3 le 3", 0xFFFF, 0},
        {"HIGH 1234H", 0x12, 0},
        {"LOW 1234H", 0x34, 0},
        {"HIGH 1234H+100H", 0x13, 0},
        {"(HIGH 1234H)+1", 0x13, 0},
        {"101B", 5, 0},
        {"17Q", 15, 0},
        {"17O", 15, 0},
        {"17o", 15, 0},
        {"0FFH", 255, 0},
        {"0ffh", 255, 0},
        {"255", 255, 0},
        {"255D", 255, 0},
        {"1111$0000B", 240, 0},
        {"1$000", 1000, 0},
        {"1AH", 26, 0},
        {"19Q", 1, 0x009},
        {"12A", 12, 0x001},
        {"102B", 2, 0x009},
        {"'A'", 0x41, 0},
        {"' '", 0x20, 0},
        {"'\xE9'", 0xFFE9, 0},
        {"(5", 5, 0x008},
        {"()", 0, 0x008},
        {"X(5)", 5, 0},
        {"Y+1", 2, 0},
        {"5 AND NOT 3", 5 & 2, 0x081},  // NOT is a name holding its first use, 0002
        {"HIGH(1234H)", 0x12, 0},  // a word operator before "(" is the operator
        {"NOT 0", 0xFFFF, 0},
        {"~1", 0xFFFE, 0},
        {"6 OR 1", 7, 0},
        {"6|1", 7, 0},
        {"6 XOR 3", 5, 0},
        {"6 and 3", 2, 0},
        {"7 MOD 4", 3, 0},
        {"7/2", 3, 0},
        {"300*300", (300 * 300) & 0xFFFF, 0},
        {"7/0", 0, 0x008},
        {"7 MOD 0", 0, 0x008},
        {"", 0, 0x008},
        {"; nothing", 0, 0x008},
    };
    for (const auto& c : cases) {
        Eval e = eval(c.text);
        EXPECT_EQ(e.value, c.value) << c.text;
        EXPECT_EQ(e.bits, c.bits) << c.text;
    }
}

TEST(Evaluator, LocationCounterIsRelocatable) {
    Result r = assemble(" ORG 100H\nV EQU $\n", {"-l", "-r"});
    auto lines = listing_lines(r.lst);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(12, 5), "0100R");
}

TEST(Evaluator, ForwardReferenceAndUndefinedName) {
    // Z is defined after its use: pass 2 sees its address, without error.
    Result r = assemble(" DW Z\n DB 1\nZ DB 2\n DW NEVER\n", {"-l", "-v"});
    EXPECT_EQ(to_hex(hex_data(r.hex)), "03 00 01 02 04 00");
    EXPECT_EQ(error_bits(r.lst, 1), 0);
    // A name never defined holds the location counter of its first use.
    EXPECT_EQ(error_bits(r.lst, 4), 0x080);
}

TEST(Evaluator, DeepParenthesesAreBounded) {
    std::string deep(100000, '(');
    Result r = assemble(" DB " + deep + "1\n", {"-l", "-v"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(error_bits(r.lst, 1) & 0x008, 0x008);
    std::string ok = std::string(50, '(') + "1" + std::string(50, ')');
    EXPECT_EQ(eval(ok).value, 1);
    EXPECT_EQ(eval(ok).bits, 0);
}

TEST(Labels, ScannerRules) {
    Result r = assemble("LOOP:DB 1\nL2: DB 2\nL3 DB 3\nL4 :\nNOP\nA$B DB 4\nAB DB 5\nREM;DB 9\n1 DB 6\n",
                        {"-l", "-s"});
    auto lines = listing_lines(r.lst);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(to_hex(hex_data(r.hex)), "01 02 03 04 05");
    EXPECT_EQ(lines[3][0], 'I');  // "L4 :" takes the colon as the statement
    EXPECT_EQ(lines[4][0], ' ');  // NOP in the first column is a label
    EXPECT_EQ(lines[6][0], 'M');  // AB is A$B
    EXPECT_EQ(lines[7][0], ' ');  // a label before a comment
    EXPECT_EQ(lines[8][0], 'I');  // a digit never starts a label
    EXPECT_NE(r.sym.find("NOP 0003"), std::string::npos);
    EXPECT_NE(r.sym.find("REM 0005"), std::string::npos);
}

TEST(Labels, MultidefinedKeepsFirstAddress) {
    Result r = assemble("X DB 1\nX DB 2\n DW X\nE EQU 1\nE EQU 2\n DW E\nS SET 1\nS SET 2\n", {"-l"});
    auto lines = listing_lines(r.lst);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0][0], ' ');
    EXPECT_EQ(lines[1][0], 'M');
    EXPECT_EQ(lines[4][0], 'M');
    EXPECT_EQ(lines[7][0], ' ');  // SET of a redefinable name
    EXPECT_EQ(to_hex(hex_data(r.hex)), "01 02 00 00 02 00");
    EXPECT_NE(r.out.find("2 error(s) found"), std::string::npos) << r.out;
}

TEST(Labels, LabelThatMovesBetweenPassesIsFlagged) {
    // Pass 1 sees Z as FFFF (true), pass 2 as 0: the DB changes size.
    Result r = assemble(" IF Z\n DB 1,2\n ENDIF\nZ EQU 0\nL DB 3\n DW L\n", {"-l"});
    auto lines = listing_lines(r.lst);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4][0], 'M');
}

TEST(Labels, LabelFlagsDoNotRelocateAbsoluteWords) {
    Result r = assemble("L DW 5\n DW L\n", {"-l", "-r"});
    auto lines = listing_lines(r.lst);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(0, 16), " 00001 0000 0005");
}

TEST(Reader, LineEndsAndLongLines) {
    std::string longcomment(300, 'x');
    Result r = assemble(" DB 1\r\n DB 2\r DB 3 ;" + longcomment + " DB 9\n DB 4", {"-l"});
    EXPECT_EQ(to_hex(hex_data(r.hex)), "01 02 03 04");
    EXPECT_NE(r.lst.find(" 00004 0003 04"), std::string::npos) << r.lst;
    EXPECT_NE(r.lst.find(longcomment + " DB 9\n"), std::string::npos);
    EXPECT_EQ(r.lst.find("00005"), std::string::npos);
    EXPECT_NE(r.out.find("No error(s) found"), std::string::npos);
}

TEST(Reader, LastLineWithoutLineEndIsListedWithoutOne) {
    Result r = assemble(" DB 7", {"-l"});
    EXPECT_NE(r.lst.find(" 00001 0000 07 " + std::string(9, ' ') + " DB 7\n"), std::string::npos) << r.lst;
}

TEST(Reader, NulByteIsAnError) {
    Result r = assemble(std::string(" DB 1\0 DB 2\n", 12), {"-l"});
    auto lines = listing_lines(r.lst);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0][0], 'X');
}

TEST(Symbols, OrderLengthAndDollar) {
    std::string n60(60, 'N');
    Result r = assemble("loop DB 0\nLOOP DB 0\n_x DB 0\nA$$C DB 0\n" + n60 + " DB 0\n" +
                            std::string(50, 'N') + "Z DB 0\n",
                        {"-s"});
    std::size_t p1 = r.sym.find(" LOOP "), p2 = r.sym.find(" _x "), p3 = r.sym.find(" loop ");
    EXPECT_LT(p1, p2);
    EXPECT_LT(p2, p3);
    EXPECT_NE(r.sym.find(" AC 0003"), std::string::npos);
    EXPECT_NE(r.sym.find(std::string(50, 'N') + " 0004"), std::string::npos);
    EXPECT_NE(r.sym.find("Maximum Symbol Length is 50\n"), std::string::npos);
}

TEST(Symbols, ReportOrderPastTheEighthCharacter) {
    // Byte order over the whole name, defined here in another order.
    const std::vector<std::string> sorted = {"A9",        "AB",         "AB@",        "ABCDEFGG9", "ABCDEFGH",
                                             "ABCDEFGHI", "ABCDEFGHIA", "ABCDEFGHIJ", "A_"};
    std::string src;
    for (int i : {7, 0, 4, 8, 2, 6, 1, 5, 3}) src += sorted[static_cast<std::size_t>(i)] + " DB 0\n";
    Result r = assemble(src, {"-s"});
    std::size_t last = 0;
    for (const auto& name : sorted) {
        std::size_t p = r.sym.find(" " + name + " ");
        ASSERT_NE(p, std::string::npos) << name;
        EXPECT_GT(p, last) << name;
        last = p;
    }
}

TEST(Driver, SwitchesAndFatalMessages) {
    const std::string usage = "VORN: Usage: VORNxx [-b][-h][-l][-r][-s][-v] filename\n";
    Result r = run_args({"-x", "t"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "VORN: Unknown Option\n");
    EXPECT_EQ(r.out, "");
    r = run_args({"t", "-l"}, {{"t.asm", " DB 1\n"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "VORNxx Version 5.0A\n");
    EXPECT_EQ(r.err, usage);
    r = run_args({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, usage);
    r = run_args({"-"});
    EXPECT_EQ(r.err, "VORN: Unknown Option\n");
    r = run_args({"-list", "-S", "t"}, {{"t.asm", " DB 1\n"}});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.lst.empty());
    EXPECT_FALSE(r.sym.empty());
    EXPECT_EQ(r.out, "VORNxx Version 5.0A\nPass 1\nPass 2\nEnd of Assembly\nNo error(s) found\n");
}

TEST(Driver, LaterFormSwitchWins) {
    Result r = assemble(" CSEG\n DB 1\n END\n", {"-r", "-h"});
    EXPECT_TRUE(r.obj.empty());
    EXPECT_EQ(r.hex, ":0100000001FE\n:00000001FF\n");
}

TEST(Driver, MissingSourceCreatesObjectThenFails) {
    Result r = run_args({"-l", "-s", "t"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "VORN: File not found - t.asm\n");
    EXPECT_EQ(r.out, "VORNxx Version 5.0A\nPass 1\n");
    Result d = run_args({"t"}, {{"t.asm", kDirectory}});
    EXPECT_EQ(d.status, 1);
    EXPECT_EQ(d.err, "VORN: File not found - t.asm\n");
}

TEST(Driver, NameWithExtensionAndPath) {
    Result r = run_args({"sub/prog.asm"}, {{"sub/prog.asm.asm", " DB 1\n END\n"}});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Driver, WriteErrorIsFatal) {
    for (const char* ext : {"hex", "lst", "sym"}) {
        Result r = run_args({"-l", "-s", "t"},
                            {{"t.asm", " DB 1\n END\n"}, {std::string("t.") + ext, kSymlink + "/dev/full"}});
        EXPECT_EQ(r.status, 1) << ext;
        EXPECT_EQ(r.err, std::string("VORN: Unable to write file t.") + ext + "\n") << ext;
    }
}

TEST(Driver, OutputsReplaceLongerFilesOfTheSameName) {
    // Files left by an earlier, larger run hold nothing of it afterwards;
    // a name that links to a file writes that file, as it always did.
    const std::string src = " DB 1\nL DW L\n END\n";
    const std::string junk(200000, 'x');
    struct Mode {
        std::vector<std::string> args;
        std::map<std::string, std::string> old;
    };
    const Mode modes[] = {
        {{"-l", "-s", "t"}, {{"t.hex", junk}, {"t.lst", junk}, {"t.sym", junk}}},
        {{"-b", "t"}, {{"t.bin", junk}}},
        {{"-r", "t"}, {{"t.obj", kSymlink + "old.obj"}, {"old.obj", junk}}},
    };
    for (const auto& m : modes) {
        Result fresh = run_args(m.args, {{"t.asm", src}});
        ASSERT_EQ(fresh.status, 0) << fresh.err;
        std::map<std::string, std::string> files = m.old;
        files.emplace("t.asm", src);
        Result again = run_args(m.args, files);
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.hex, fresh.hex) << m.args[0];
        EXPECT_EQ(again.lst, fresh.lst) << m.args[0];
        EXPECT_EQ(again.sym, fresh.sym) << m.args[0];
        EXPECT_EQ(again.bin, fresh.bin) << m.args[0];
        EXPECT_EQ(again.obj, fresh.obj) << m.args[0];
        EXPECT_FALSE(fresh.lst.empty() && fresh.bin.empty() && fresh.obj.empty()) << m.args[0];
    }
}

TEST(Driver, CannotCreateOutput) {
    Result r = run_args({"-s", "t"}, {{"t.asm", " END\n"}, {"t.sym", kDirectory}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "VORN: Unable to create symbol file t.sym\n");
}

TEST(Driver, ErrorCountAndConsoleRepeat) {
    Result r = assemble(" DB 1\n FOO\n DB 1\n BAR 5\n", {"-l"});
    EXPECT_EQ(r.status, 2);  // faulty lines: the run reports failure
    EXPECT_NE(r.out.find("End of Assembly\n2 error(s) found\n"), std::string::npos);
    EXPECT_EQ(r.err, "I00002\t\t\t FOO\nI00004\t\t\t BAR 5\n");
    EXPECT_NE(r.lst.find("\n\nEnd of Assembly\n2 error(s) found\n"), std::string::npos);
}

TEST(Listing, PageHeaderAndLayout) {
    Result r = assemble(" TITLE My title\n DB 1,2,3,4,5\n DW 1,2,3\n DB \"\"\n", {"-l"});
    const std::string header = "Tessik Assembler\t" + std::string(42, ' ') + "My title\tPage 1  \n" +
                               " Line  Addr Object Code\tSource Code\n\n";
    ASSERT_EQ(r.lst.substr(0, header.size()), header);
    auto lines = listing_lines(r.lst);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], " 00002 0000 01 02 03 04  DB 1,2,3,4,5");
    EXPECT_EQ(lines[2], " 00003 0005 0001 0002    DW 1,2,3");
    EXPECT_EQ(lines[3], " 00004 000B              DB \"\"");
}

TEST(Listing, PageLengthAndPageZero) {
    std::string src = " PAGE 10\n";
    for (int i = 0; i < 20; ++i) src += " DB 0\n";
    Result r = assemble(src, {"-l"});
    // Header of 3 lines, then 8 statement lines a page.
    std::istringstream in(r.lst);
    std::string l;
    std::vector<int> header_at;
    int n = 0;
    while (std::getline(in, l)) {
        if (l.rfind("Tessik Assembler", 0) == 0) header_at.push_back(n);
        ++n;
    }
    ASSERT_GE(header_at.size(), 3u);
    EXPECT_EQ(header_at[0], 0);
    EXPECT_EQ(header_at[1], 11);
    EXPECT_EQ(header_at[2], 22);
    Result z = assemble(" PAGE 0\n DB 0\n", {"-l", "-s"});
    EXPECT_EQ(z.lst.find("Tessik"), std::string::npos);
    EXPECT_EQ(z.sym.find("Tessik"), std::string::npos);
}

TEST(Listing, ErrorLetterMarkerAndMessages) {
    // U and S: the letter is S; with -v the marker, then S and U messages.
    Result r = assemble(" DW NEVER\n DB 1\n CSEG\n", {"-l", "-v"});
    EXPECT_NE(r.lst.find("S00003\t\t\t CSEG\n\t\t\t      ^\n  *** Segment error\n"), std::string::npos)
        << r.lst;
    EXPECT_NE(r.lst.find("U00001 0000 0000" + std::string(9, ' ') + "DW NEVER"), std::string::npos);
    // Console repeat: no page header, the same marker and messages.
    EXPECT_EQ(r.err.find("Tessik"), std::string::npos);
    EXPECT_NE(r.err.find("S00003\t\t\t CSEG\n\t\t\t      ^\n  *** Segment error\n"), std::string::npos);
    Result m = assemble("FOO BAR\n", {"-v"});
    EXPECT_EQ(m.err, "I00001\t\t\tFOO BAR\n\t\t\t       ^\n  *** Illegal Mnemonic\n");
}

TEST(Listing, SpcWritesEmptyLinesAndNoLineOfItsOwn) {
    Result r = assemble(" DB 1\n SPC 3\n DB 2\n", {"-l"});
    EXPECT_NE(r.lst.find("DB 1\n\n\n 00003 0001 02"), std::string::npos) << r.lst;
}

TEST(Hex, RecordsBreaksAndEnd) {
    std::string bytes17 = " DB 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\n";
    Result r = assemble(bytes17 + " END\n");
    EXPECT_EQ(r.hex,
              ":10000000000102030405060708090A0B0C0D0E0F78\n"
              ":0100100010DF\n:00000001FF\n");
    r = assemble(" DB 1,2,3\n ORG 10H\n DB 4\n ORG 11H\n DS 0\n PAGE 56\n DB 5\n DS 2\n DB 6\n END\n");
    EXPECT_EQ(r.hex, ":03000000010203F7\n:020010000405E5\n:0100140006E5\n:00000001FF\n");
    r = assemble(" ORG 100H\n DB 3EH,05H\n END 100H\n");
    EXPECT_EQ(r.hex, ":020100003E05BA\n:00010001FE\n");
    // Without END the last record and the end record still come.
    r = assemble(" DB 1\n");
    EXPECT_EQ(r.hex, ":0100000001FE\n:00000001FF\n");
    // Bytes after END land before the end record.
    r = assemble(" DB 1\n END\n DB 2\n");
    EXPECT_EQ(r.hex, ":0100000001FE\n:0100010002FC\n:00000001FF\n");
}

TEST(Hex, NothingIsEmittedPastFFFF) {
    // The bytes up to FFFFH are written; those beyond have no address and
    // their line shows A, in every object form.
    Result r = assemble(" ORG 0FFFEH\n DB 1,2,3,4\n", {"-l", "-v"});
    EXPECT_EQ(r.hex, ":02FFFE000102FE\n:00000001FF\n");
    EXPECT_EQ(error_bits(r.lst, 2), 0x020);
    EXPECT_EQ(r.status, 2);
    // A record that would cross FFFFH ends there.
    r = assemble(" ORG 0FFF8H\n DB 0,1,2,3,4,5,6,7,8,9\n", {"-l"});
    EXPECT_EQ(r.hex, ":08FFF8000001020304050607E5\n:00000001FF\n");
    r = assemble(" ORG 0FFFEH\n DB 1,2,3,4\n", {"-b", "-l", "-v"});
    EXPECT_EQ(r.bin, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(error_bits(r.lst, 2), 0x020);
    // The location counter may pass FFFFH while nothing is emitted there.
    r = assemble(" ORG 0FFF0H\n DS 20H\nL DB 1\n", {"-l"});
    EXPECT_NE(r.lst.find("A00003 10010 01"), std::string::npos) << r.lst;
    EXPECT_EQ(r.hex, ":00000001FF\n");
    // The gap is filled up to FFFFH only; 55H at 10010H is not written.
    r = assemble(" ORG 0FFF0H\n DB 0AAH\n DS 20H\n DB 55H\n", {"-b"});
    std::vector<std::uint8_t> image(16, 0);
    image[0] = 0xAA;
    EXPECT_EQ(r.bin, image);
    r = assemble(" ORG 0FFF0H\n DS 20H\n END\n", {"-l"});
    EXPECT_EQ(r.status, 0);
    // A word whose second byte falls past FFFFH.
    r = assemble(" ORG 0FFFFH\n DW 1234H\n", {"-l", "-v"});
    EXPECT_EQ(r.hex, ":01FFFF0034CD\n:00000001FF\n");
    EXPECT_EQ(error_bits(r.lst, 2), 0x020);
}

}  // namespace

namespace {

TEST(Reader, LineEndsAtTheEdgeOfAReadBlock) {
    // Source files are read in blocks of 65536 bytes: a CR LF split by the
    // block edge is one line end, a lone CR there is one too, and a line
    // across the edge is read whole.
    constexpr std::size_t block = 65536;
    for (const char* end : {"\r\n", "\r", "\n"}) {
        std::string first = ";" + std::string(block - 2, 'x') + end;  // its CR is the block's last byte
        Result r = assemble(first + " DB 1\n DB 2 ;" + std::string(block, 'y') + "\n DB 3\n", {"-l"});
        EXPECT_EQ(to_hex(hex_data(r.hex)), "01 02 03") << (end[1] ? "CR LF" : end[0] == '\r' ? "CR" : "LF");
        EXPECT_NE(r.lst.find(" 00004 0002 03"), std::string::npos);
        EXPECT_EQ(r.out.find("error(s) found"), r.out.find("No error(s) found") + 3);
    }
}

}  // namespace
