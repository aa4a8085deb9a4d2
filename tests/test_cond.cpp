// Conditional assembly, include files, the symbol report and the binary
// image, through whole assemblies with the pseudo-operations.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>

#include "harness.h"
#include "vorn.h"

using namespace vorntest;

namespace {

[[gnu::format(printf, 1, 2)]] std::string fmt(const char* f, ...) {
    char b[512];
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(b, sizeof b, f, ap);
    va_end(ap);
    return b;
}

// Listing lines as the statement formats print them (without the line end).
std::string text_line(int n, const char* text, char letter = ' ') {
    return fmt("%c%05d\t\t\t%s", letter, n, text);
}
std::string skip_line(int n, int addr, const char* text, char letter = ' ') {
    return fmt("%c%05d %04X~\t\t%s", letter, n, addr, text);
}
std::string db_line(int n, int addr, const std::vector<int>& bytes, const char* text) {
    std::string s = fmt("%c%05d %04X ", ' ', n, addr);
    for (std::size_t i = 0; i < 4; ++i) s += i < bytes.size() ? fmt("%02X ", bytes[i]) : "   ";
    return s + text;
}

std::string dw_line(int n, int addr, const std::vector<int>& words, const char* text, char letter = ' ') {
    std::string s = fmt("%c%05d %04X ", letter, n, addr);
    for (std::size_t i = 0; i < 2; ++i) s += i < words.size() ? fmt("%04X ", words[i]) : "     ";
    return s + "  " + text;
}

std::string version_pass(int passes) {
    std::string s = "VORNxx Version 5.0A\n";
    for (int p = 1; p <= passes; ++p) s += fmt("Pass %d\n", p);
    return s;
}

// ---- Conditional assembly ----

TEST(Conditional, WhichBranchIsAssembled) {
    struct Case {
        const char* src;
        const char* bytes;
    };
    const Case cases[] = {
        {" IF 1\n DB 1\n ELSE\n DB 2\n ENDIF\n DB 3\n", "01 03"},
        {" IF 0\n DB 1\n ELSE\n DB 2\n ENDIF\n DB 3\n", "02 03"},
        {"X EQU 3\n IF X EQ 3\n DB 1\n ELSE\n DB 2\n ENDIF\n", "01"},
        {"X EQU 4\n IF X EQ 3\n DB 1\n ELSE\n DB 2\n ENDIF\n", "02"},
        // Bit 0 decides, and ELSE inverts it: an even value assembles the ELSE branch.
        {" IF 2\n DB 1\n ELSE\n DB 2\n ENDIF\n", "02"},
        {" IF 3\n DB 1\n ELSE\n DB 2\n ENDIF\n", "01"},
        {" IF NOT 1\n DB 1\n ELSE\n DB 2\n ENDIF\n", "02"},
        {" IF NOT 0\n DB 1\n ELSE\n DB 2\n ENDIF\n", "01"},
        // Synonyms, spellings and the dot prefix.
        {" COND 0\n DB 1\n ELSE\n DB 2\n ENDC\n DB 3\n", "02 03"},
        {" if 0\n DB 1\n else\n DB 2\n endif\n DB 3\n", "02 03"},
        {" .IF 0\n DB 1\n .ELSE\n DB 2\n .ENDIF\n DB 3\n", "02 03"},
        {" IF 0\n DB 1\n .ENDC\n DB 3\n", "03"},
        // A level opened inside an off block cannot turn assembly on.
        {" IF 0\n IF 1\n DB 1\n ENDIF\n DB 2\n ENDIF\n DB 3\n", "03"},
        {" IF 0\n IF 1\n DB 1\n ELSE\n DB 2\n ENDIF\n ELSE\n DB 3\n ENDIF\n", "03"},
        {" IF 1\n IF 0\n DB 1\n ELSE\n DB 2\n ENDIF\n DB 3\n ELSE\n DB 4\n ENDIF\n", "02 03"},
        // A second ELSE inverts again.
        {" IF 1\n DB 1\n ELSE\n DB 2\n ELSE\n DB 3\n ENDIF\n", "01 03"},
        // An IF without an operand is false.
        {" IF\n DB 1\n ELSE\n DB 2\n ENDIF\n", "02"},
        // Levels left open do not reach into the next pass.
        {" DB 1\n IF 0\n DB 2\n", "01"},
        {" DB 1\n IF 1\n DB 2\n", "01 02"},
    };
    for (const auto& c : cases) {
        Result r = assemble(c.src);
        // A level left open is reported at the end (status 2), nothing more.
        EXPECT_EQ(r.status, r.err.empty() ? 0 : 2) << c.src;
        EXPECT_EQ(to_hex(hex_data(r.hex)), c.bytes) << c.src;
    }
}

TEST(Conditional, IfWithoutOperandIsValueError) {
    Result r = assemble(" IF\n ENDIF\n", {"-l", "-v"});
    EXPECT_EQ(line_letters(r), "V ");
    EXPECT_NE(r.lst.find("  *** Operand value error\n"), std::string::npos);
    // Inside an off block it still runs, and its fault shows on the skipped line.
    r = assemble(" IF 0\n IF\n ENDIF\n ENDIF\n", {"-l"});
    auto lines = listing_lines(r.lst);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], skip_line(2, 0, " IF", 'V'));
}

TEST(Conditional, LabelsInsideAnOffBlockAreNotDefined) {
    Result r = assemble(" IF 0\nSKIP DB 1\nALSO:\n ENDIF\nKEEP DB 2\n DW SKIP,ALSO,KEEP\n", {"-l", "-s"});
    auto lines = listing_lines(r.lst);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[5][0], 'U');
    // SKIP and ALSO exist only as references (with the location counter of
    // the reference as their value); KEEP is the one definition.
    EXPECT_NE(r.sym.find(fmt("%50s %04X %04X ", "SKIP", 1, 0x2180)), std::string::npos) << r.sym;
    EXPECT_NE(r.sym.find(fmt("%50s %04X %04X ", "ALSO", 3, 0x2180)), std::string::npos);
    EXPECT_NE(r.sym.find(fmt("%50s %04X %04X ", "KEEP", 0, 0x2100)), std::string::npos);
}

TEST(Conditional, EightLevelsAndTheNinth) {
    std::string open8, close8;
    for (int i = 0; i < 8; ++i) open8 += " IF 1\n", close8 += " ENDIF\n";
    Result r = assemble(open8 + " DB 1\n" + close8 + " DB 2\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(to_hex(hex_data(r.hex)), "01 02");

    const std::string nested = "VORN: IF statements nested too deeply\n";
    // The ninth level is fatal whether assembly is on or off, and IFDEF counts.
    for (const char* ninth : {" IF 1\n", " IF 0\n", " IFDEF X\n"}) {
        r = assemble(open8 + ninth + close8 + " ENDIF\n", {"-l"});
        EXPECT_EQ(r.status, 1) << ninth;
        EXPECT_EQ(r.err, nested) << ninth;
        EXPECT_EQ(r.out, version_pass(1)) << ninth;
    }
    r = assemble(" IF 0\n" + open8 + close8 + " ENDIF\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, nested);
}

TEST(Conditional, ClosingWithNoOpenLevel) {
    // Illegal Mnemonic, and the depth stays at 0: the IF 0 after them still
    // switches assembly off.
    Result r = assemble(" ENDIF\n ENDC\n IF 0\n DB 1\n ENDIF\n DB 2\n", {"-l"});
    EXPECT_EQ(to_hex(hex_data(r.hex)), "02");
    EXPECT_EQ(line_letters(r), "II    ");
    EXPECT_NE(r.out.find("2 error(s) found"), std::string::npos);
    // A stray ELSE leaves assembly on.
    r = assemble(" ELSE\n DB 1\n IF 1\n ENDIF\n ENDIF\n DB 2\n", {"-l", "-v"});
    EXPECT_EQ(to_hex(hex_data(r.hex)), "01 02");
    EXPECT_EQ(line_letters(r), "I   I ");
    std::size_t at = r.lst.find("I00001\t\t\t ELSE\n\t\t\t");
    EXPECT_NE(at, std::string::npos) << r.lst;
    EXPECT_EQ(r.lst.find("^\n  *** Illegal Mnemonic\n", at), r.lst.find('^', at));
}

TEST(Conditional, SkippedLinesAndTheirFormat) {
    const char* src[] = {
        " ORG 10H",   // 1
        " IF 0",      // 2: assembly still on here
        "LBL",        // 3: label only
        "LBL2: ; c",  // 4: label and comment
        "; comment",  // 5
        "* comment",  // 6
        "",           // 7: empty line
        " DB 1",      // 8
        "L3 DB 2",    // 9
        " FOO 1,2",   // 10: unknown words are not reported
        " IF 1",      // 11
        " ENDIF",     // 12
        " IFDEF LBL", // 13
        " ENDIF",     // 14
        " ELSE",      // 15: turns assembly on
        " DB 3",      // 16
        " ELSE",      // 17: turns it off
        " DB 4",      // 18
        "L4 ENDIF",   // 19
        " DW L3",     // 20
    };
    std::string source;
    for (const char* l : src) source += std::string(l) + "\n";
    Result r = assemble(source, {"-l"});
    std::vector<std::string> expect = {
        fmt("%c%05d      %04X\t%s", ' ', 1, 0x10, src[0]),
        text_line(2, src[1]),
        text_line(3, src[2]),
        text_line(4, src[3]),
        text_line(5, src[4]),
        text_line(6, src[5]),
        text_line(7, src[6]),
        skip_line(8, 0x10, src[7]),
        skip_line(9, 0x10, src[8]),
        skip_line(10, 0x10, src[9]),
        skip_line(11, 0x10, src[10]),
        skip_line(12, 0x10, src[11]),
        skip_line(13, 0x10, src[12]),
        skip_line(14, 0x10, src[13]),
        skip_line(15, 0x10, src[14]),
        db_line(16, 0x10, {3}, src[15]),
        text_line(17, src[16]),
        skip_line(18, 0x11, src[17]),
        skip_line(19, 0x11, src[18]),
        dw_line(20, 0x11, {0x11}, src[19], 'U'),
    };
    EXPECT_EQ(listing_lines(r.lst), expect) << r.lst;
    EXPECT_EQ(to_hex(hex_data(r.hex)), "03 11 00");
}

TEST(Conditional, OtherStatementsInAnOffBlockHaveNoEffect) {
    Result r = assemble(
        " DB 1\n IF 0\n ORG 100H\n END\nK EQU 5\n INCL nope.asm\n DS 3\n ENDIF\n DB 2\n DW K\n END\n",
        {"-l"});
    EXPECT_EQ(r.status, 2) << r.err;  // K, defined only in the off block, is U
    EXPECT_EQ(r.hex, ":0400000001020200F7\n:00000001FF\n");
    EXPECT_EQ(line_letters(r).back(), ' ');
    EXPECT_EQ(line_letters(r)[9], 'U');
}

TEST(Conditional, IfdefOpensALevel) {
    struct Case {
        const char* src;
        const char* bytes;
    };
    const Case cases[] = {
        // Defined before the IFDEF line: true.
        {"X EQU 1\n IFDEF X\n DB 1\n ELSE\n DB 2\n ENDIF\n DB 3\n", "01 03"},
        {"X DB 9\n IFDEF X\n DB 1\n ENDIF\n DB 3\n", "09 01 03"},
        {" EXTERN X\n IFDEF X\n DB 1\n ENDIF\n", "01"},
        // Not in the table, referenced only, defined later, or on the line itself: false.
        {" IFDEF X\n DB 1\n ELSE\n DB 2\n ENDIF\n DB 3\n", "02 03"},
        {" DW X\n IFDEF X\n DB 1\n ELSE\n DB 2\n ENDIF\n", "00 00 02"},
        {" DW X\n IFDEF X\n DB 1\n ELSE\n DB 2\n ENDIF\nX EQU 7\n", "07 00 02"},
        {" IFDEF X\n DB 1\n ELSE\n DB 2\n ENDIF\nX DB 3\n", "02 03"},
        {"X IFDEF X\n DB 1\n ELSE\n DB 2\n ENDIF\n", "02"},
        // Without a name the level is false.
        {" IFDEF\n DB 1\n ELSE\n DB 2\n ENDIF\n", "02"},
        // Inside an off block it is counted, so its ENDIF does not end the block.
        {"X EQU 1\n IF 0\n IFDEF X\n DB 1\n ENDIF\n DB 2\n ENDIF\n DB 3\n", "03"},
        {"X EQU 1\n IF 0\n IFDEF X\n ELSE\n DB 1\n ENDIF\n ELSE\n DB 2\n ENDIF\n", "02"},
        // Nested in a true IF, its ENDIF closes its own level only.
        {" IF 1\n IFDEF X\n DB 1\n ENDIF\n DB 2\n ELSE\n DB 3\n ENDIF\n", "02"},
    };
    for (const auto& c : cases) {
        Result r = assemble(c.src, {"-l"});
        EXPECT_EQ(r.status, r.err.empty() ? 0 : 2) << c.src;
        EXPECT_EQ(to_hex(hex_data(r.hex)), c.bytes) << c.src;
    }
}

TEST(Conditional, IfdefGivesTheSameAnswerOnBothPasses) {
    // Pass 1 sees Y undefined; pass 2 must too, or the label after it moves.
    Result r = assemble(" IFDEF Y\n DB 1,1\n ELSE\n DB 2\n ENDIF\nY DB 3\nZ DW Y\n", {"-l"});
    EXPECT_EQ(to_hex(hex_data(r.hex)), "02 03 01 00");
    for (char c : line_letters(r)) EXPECT_EQ(c, ' ') << r.lst;
    EXPECT_NE(r.out.find("No error(s) found"), std::string::npos);
}

// ---- Include files ----

TEST(Include, NestedFilesListingAndVerboseLines) {
    const std::map<std::string, std::string> files = {
        {"A.ASM", " DB 2\n INCL b.asm\n DB 4\n INCL empty.asm\n DB 5\n"},
        {"B.ASM", " DB 3\n"},
        {"EMPTY.ASM", ""},
    };
    const char* main_src = " DB 1\n INCL a.asm\n DB 6\n";
    Result r = assemble(main_src, {"-l", "-v"}, files);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(to_hex(hex_data(r.hex)), "01 02 03 04 05 06");
    std::vector<std::string> expect = {
        db_line(1, 0, {1}, " DB 1"),    text_line(2, " INCL a.asm"), db_line(3, 1, {2}, " DB 2"),
        text_line(4, " INCL b.asm"),    db_line(5, 2, {3}, " DB 3"),  db_line(6, 3, {4}, " DB 4"),
        text_line(7, " INCL empty.asm"), db_line(8, 4, {5}, " DB 5"),  db_line(9, 5, {6}, " DB 6"),
    };
    EXPECT_EQ(listing_lines(r.lst), expect);
    // Pass 2 only: each file opened once, each return to the outer file.
    EXPECT_EQ(r.out, version_pass(2) +
                         "Opened file A.ASM\n"
                         "Opened file B.ASM\n"
                         "Continued in file A.ASM\n"
                         "Opened file EMPTY.ASM\n"
                         "Continued in file A.ASM\n"
                         "Continued in file t.asm\n"
                         "End of Assembly\nNo error(s) found\n");
    // Without -v: no such lines.
    r = assemble(main_src, {}, files);
    EXPECT_EQ(r.out, version_pass(2) + "End of Assembly\nNo error(s) found\n");
}

TEST(Include, IncludedFileIsReadOnBothPasses) {
    // A forward reference into the include file resolves, and a conditional
    // block may span files.
    Result r = assemble(" DW K\n INCL defs.inc\n DB 3\n ENDIF\n DB 4\n", {"-l"},
                        {{"DEFS.INC", "K EQU 1234H\n DB 1\n IF 0\n"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(to_hex(hex_data(r.hex)), "34 12 01 04");
    for (char c : line_letters(r)) EXPECT_EQ(c, ' ') << r.lst;
}

TEST(Include, NameRules) {
    // The name is read as written, case kept; "/" and "\" both separate
    // folders; a quoted name is taken exactly.
    struct Found {
        const char* line;
        const char* file;
    };
    for (const Found& c : {Found{" INCL defs.asm\n", "defs.asm"}, Found{" INCL sub/defs.asm\n", "sub/defs.asm"},
                           Found{" INCL sub\\defs.asm\n", "sub/defs.asm"}, Found{" INCL \"defs.asm\"\n", "defs.asm"},
                           Found{" INCL 'my defs.asm' ; remark\n", "my defs.asm"},
                           // Sources written for the upper-case rule keep working.
                           Found{" INCL inc\\defs.asm\n", "INC\\DEFS.ASM"}, Found{" INCL defs.asm\n", "DEFS.ASM"},
                           Found{" INCL inc\\defs.asm\n", "INC/DEFS.ASM"}}) {
        Result r = assemble(std::string(c.line) + " DW K\n", {"-l"}, {{c.file, "K EQU 1234H\n"}});
        EXPECT_EQ(r.status, 0) << c.line << r.err;
        EXPECT_EQ(to_hex(hex_data(r.hex)), "34 12") << c.line;
    }
    // An include file's own INCL names are found beside it too.
    Result r = assemble(" INCL sub/a.asm\n DB 3\n", {"-l"}, {{"sub/a.asm", " INCL b.asm\n"}, {"sub/b.asm", " DB 1\n"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(to_hex(hex_data(r.hex)), "01 03");
    // The working folder comes first.
    r = assemble(" INCL sub/a.asm\n", {}, {{"sub/a.asm", " INCL b.asm\n"}, {"sub/b.asm", " DB 1\n"}, {"b.asm", " DB 2\n"}});
    EXPECT_EQ(to_hex(hex_data(r.hex)), "02");
    // Text left behind the name (other than a comment) is an Operand syntax
    // error on the INCL line; the file named is still read.
    r = assemble("\tincl\t9DEFS.INC zzz\n DB 2\n", {"-l"}, {{"9DEFS.INC", " DB 1\n"}});
    EXPECT_EQ(to_hex(hex_data(r.hex)), "01 02");
    EXPECT_EQ(line_letters(r), "X  ");
}

TEST(Include, FatalExits) {
    struct Case {
        const char* src;
        std::map<std::string, std::string> files;
        const char* err;
    };
    const Case cases[] = {
        // The message names the file as written.
        {" INCL nope.asm\n", {}, "VORN: File not found - nope.asm\n"},
        {" INCL\n", {}, "VORN: File not found - \n"},
        // A quoted name is taken exactly: no upper-case form is tried.
        {" INCL 'a.asm'\n", {{"A.ASM", " DB 1\n"}}, "VORN: File not found - a.asm\n"},
        // A folder of that name is not a file.
        {" INCL sub\n", {{"SUB", kDirectory}}, "VORN: File not found - sub\n"},
        // Missing one level down.
        {" INCL a.asm\n", {{"A.ASM", " INCL gone.asm\n"}}, "VORN: File not found - gone.asm\n"},
        // Three files are open: a fourth is refused before it is looked for.
        {" INCL a.asm\n",
         {{"A.ASM", " INCL b.asm\n"}, {"B.ASM", " INCL c.asm\n"}, {"C.ASM", " DB 1\n"}},
         "VORN: Files nested too deeply\n"},
        {" INCL a.asm\n", {{"A.ASM", " INCL b.asm\n"}, {"B.ASM", " INCL nope.asm\n"}},
         "VORN: Files nested too deeply\n"},
    };
    for (const auto& c : cases) {
        Result r = assemble(c.src, {"-l", "-v"}, c.files);
        EXPECT_EQ(r.status, 1) << c.src;
        EXPECT_EQ(r.err, c.err) << c.src;
        EXPECT_EQ(r.out, version_pass(1)) << c.src;
    }
}

// ---- Symbol report ----

std::string sym_heading(const std::string& title, int page) {
    return "Tessik Assembler" + fmt("\t%50s\tPage %-3d\n", title.c_str(), page) +
           fmt("%50s %s %s %s %s %s  %50s %s %s %s %s %s\n\n", "Symbol", "Addr", "Flag", " Seg", "Val2",
               "Val3  ", "Symbol", "Addr", "Flag", " Seg", "Val2", "Val3  ");
}
std::string sym_entry(const char* name, int addr, int flag, int seg, char m1, char m2) {
    return fmt("%50s %04X %04X %04X %04X %04X %c%c ", name, addr, flag, seg, 0, 0, m1, m2);
}
std::string sym_close(int maxlen) { return fmt("\nMaximum Symbol Length is %d\n", maxlen); }

TEST(SymbolReport, MarksFieldsAndLayout) {
    const char* src =
        " TITLE Report\n"
        " DW LATER\n"     // LATER referenced before its definition
        "K EQU 5\n"       // constant, never referenced
        "LATER DB 1\n"
        "USED EQU 2\n"
        " DW USED\n"
        " DW NOWHERE\n"   // never defined
        " EXTERN EXT\n"
        " PUBLIC LATER\n";
    Result r = assemble(src, {"-s"});
    ASSERT_EQ(r.status, 2) << r.err;  // NOWHERE is U
    std::string expect = sym_heading("Report", 1) +
                         sym_entry("EXT", 1, 0x6000, 0, 'X', ' ') + sym_entry("K", 5, 0x0000, 0, ' ', ' ') +
                         "\n" + sym_entry("LATER", 2, 0xA100, 0, 'P', 'M') +
                         sym_entry("NOWHERE", 5, 0x2180, 0, 'R', 'M') + "\n" +
                         sym_entry("USED", 2, 0x0100, 0, ' ', 'M') + sym_close(7);
    EXPECT_EQ(r.sym, expect);
}

TEST(SymbolReport, MarkPrecedence) {
    struct Case {
        std::uint32_t flag;
        char first, second;
    };
    const Case cases[] = {
        {0x0000, ' ', ' '}, {0xE380, 'S', 'M'}, {0xE080, 'P', 'U'}, {0x6000, 'X', ' '},
        {0x2080, 'R', 'U'}, {0x0001, ' ', ' '}, {0x0180, ' ', 'M'}, {0x8000, 'P', ' '},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vorn::disp(c.flag), c.first) << std::hex << c.flag;
        EXPECT_EQ(vorn::dispm(c.flag), c.second) << std::hex << c.flag;
    }
}

TEST(SymbolReport, SegmentColumn) {
    Result r = assemble(" CSEG\nC1 DB 1\n DSEG\nD1 DS 2\n", {"-r", "-s"});
    EXPECT_NE(r.sym.find(sym_entry("C1", 0, 0x2000, 1, 'R', ' ') + sym_entry("D1", 0, 0x2000, 2, 'R', ' ') +
                         "\n"),
              std::string::npos)
        << r.sym;
}

TEST(SymbolReport, LineCountsAndEmptyTable) {
    Result r = assemble("A DB 0\nB DB 0\nC DB 0\n", {"-s"});
    EXPECT_EQ(r.sym, sym_heading("", 1) + sym_entry("A", 0, 0x2000, 0, 'R', ' ') +
                         sym_entry("B", 1, 0x2000, 0, 'R', ' ') + "\n" +
                         sym_entry("C", 2, 0x2000, 0, 'R', ' ') + sym_close(1));
    r = assemble("A DB 0\nB DB 0\nC DB 0\nD DB 0\n", {"-s"});
    EXPECT_EQ(r.sym, sym_heading("", 1) + sym_entry("A", 0, 0x2000, 0, 'R', ' ') +
                         sym_entry("B", 1, 0x2000, 0, 'R', ' ') + "\n" +
                         sym_entry("C", 2, 0x2000, 0, 'R', ' ') +
                         sym_entry("D", 3, 0x2000, 0, 'R', ' ') + "\n" + sym_close(1));
    r = assemble(" DB 1\n", {"-s"});
    EXPECT_EQ(r.sym, sym_close(0));
    // An address past FFFF keeps all of its digits.
    r = assemble(" ORG 0FFF0H\n DS 20H\nHIGH DB 1\n", {"-s"});
    EXPECT_EQ(r.sym, sym_heading("", 1) + sym_entry("HIGH", 0x10010, 0x2000, 0, 'R', ' ') + sym_close(4));
}

std::string names_source(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += fmt("S%03d EQU %d\n", i, i);
    return s;
}
std::string names_entry(int i) { return sym_entry(fmt("S%03d", i).c_str(), i, 0, 0, ' ', ' '); }

TEST(SymbolReport, PageLengths) {
    // PAGE 5: a heading then three lines of entries a page.
    Result r = assemble(" PAGE 5\n" + names_source(7), {"-s"});
    std::string expect = sym_heading("", 1);
    for (int i = 0; i < 6; ++i) expect += names_entry(i) + (i % 2 ? "\n" : "");
    expect += sym_heading("", 2) + names_entry(6) + sym_close(4);
    EXPECT_EQ(r.sym, expect);
    // PAGE 2: a heading before every line of entries, never inside one.
    r = assemble(" PAGE 2\n" + names_source(3), {"-s"});
    EXPECT_EQ(r.sym, sym_heading("", 1) + names_entry(0) + names_entry(1) + "\n" + sym_heading("", 2) +
                         names_entry(2) + sym_close(4));
    // PAGE 0: no headings.
    r = assemble(" PAGE 0\n" + names_source(3), {"-s"});
    EXPECT_EQ(r.sym, names_entry(0) + names_entry(1) + "\n" + names_entry(2) + sym_close(4));
    // The default length: 54 lines (108 symbols) on the first page.
    r = assemble(names_source(109), {"-s"});
    expect = sym_heading("", 1);
    for (int i = 0; i < 108; ++i) expect += names_entry(i) + (i % 2 ? "\n" : "");
    expect += sym_heading("", 2) + names_entry(108) + sym_close(4);
    EXPECT_EQ(r.sym, expect);
}

TEST(SymbolReport, InTheListingAndPageNumbersShared) {
    Result r = assemble(" TITLE T\nA DB 1\n", {"-l", "-s"});
    ASSERT_EQ(r.status, 0);
    const std::string report = sym_entry("A", 0, 0x2000, 0, 'R', ' ') + sym_close(1);
    // Page 1 holds the statements and is filled up to 56 lines; the report
    // opens page 2; the symbol file continues with page 3.
    std::string expect = "Tessik Assembler" + fmt("\t%50s\tPage %-3d\n", "T", 1) +
                         " Line  Addr Object Code\tSource Code\n\n" + text_line(1, " TITLE T") + "\n" +
                         db_line(2, 0, {1}, "A DB 1") + "\n" + std::string(56 - 5, '\n') +
                         sym_heading("T", 2) + report + "\n\nEnd of Assembly\nNo error(s) found\n";
    EXPECT_EQ(r.lst, expect);
    EXPECT_EQ(r.sym, sym_heading("T", 3) + report);
    // A listing of several pages moves the numbers on.
    std::string src = " PAGE 10\n";
    for (int i = 0; i < 20; ++i) src += " DB 0\n";
    r = assemble(src + "Z DB 0\n", {"-l", "-s"});
    EXPECT_NE(r.lst.find(sym_heading("", 4)), std::string::npos) << r.lst;
    EXPECT_EQ(r.sym.substr(0, sym_heading("", 5).size()), sym_heading("", 5));
    // PAGE 0 with a listing: no padding and no headings.
    r = assemble(" PAGE 0\nA DB 1\n", {"-l", "-s"});
    EXPECT_EQ(r.lst, fmt("%c%05d      %04X\t%s\n", ' ', 1, 0, " PAGE 0") + db_line(2, 0, {1}, "A DB 1") +
                         "\n" + report + "\n\nEnd of Assembly\nNo error(s) found\n");
    EXPECT_EQ(r.sym, report);
}

// ---- Binary image ----

TEST(Binary, ImagesByteForByte) {
    struct Case {
        const char* src;
        const char* bytes;
    };
    const Case cases[] = {
        // No ORG: the first byte is at file offset 0.
        {" DB 1,2\n", "01 02"},
        // The space before the first byte is not stored.
        {" ORG 8000H\n DB 0AAH\n", "AA"},
        {" DS 10\n DB 1,2\n", "01 02"},
        // A break away from 0 sets the counter: space reserved after it is stored.
        {" ORG 100H\n DS 4\n DB 1\n", "00 00 00 00 01"},
        {" DS 10\n DS 2\n DB 1\n", "00 00 01"},
        // Forward gaps are filled with 00.
        {" ORG 100H\n DB 1,2,3\n ORG 108H\n DB 4\n", "01 02 03 00 00 00 00 00 04"},
        {" ORG 200H\n DB 1\n DS 4\n DB 2\n", "01 00 00 00 00 02"},
        {" DB 1\n DS 0\n ORG 1\n PAGE 56\n DB 2\n", "01 02"},
        // Words low byte first.
        {" DW 1234H,0ABCDH\n", "34 12 CD AB"},
        // ORG backwards appends; a later gap counts from the new origin.
        {" ORG 100H\n DB 1,2,3\n ORG 100H\n DB 4,5\n", "01 02 03 04 05"},
        {" ORG 100H\n DB 1,2\n ORG 50H\n DB 3\n ORG 53H\n DB 4\n", "01 02 03 00 00 04"},
        // An output counter back at 0 never fills.
        {" ORG 100H\n DB 1\n ORG 0\n ORG 5\n DB 2\n", "01 02"},
        {" ORG 100H\n DB 1\n ORG 0\n DB 2\n ORG 3\n DB 3\n", "01 02 00 00 03"},
        // Skipped lines and END leave the stream alone.
        {" DB 1\n IF 0\n DB 2\n ENDIF\n DB 3\n END\n", "01 03"},
        // Gaps are filled up to address FFFF only; the 2 at 10011H has no
        // address (A) and is not written.
        {" ORG 0FFF0H\n DB 1\n DS 20H\n DB 2\n", "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
    };
    for (const auto& c : cases) {
        Result r = assemble(c.src, {"-b"});
        EXPECT_EQ(r.status, r.err.empty() ? 0 : 2) << c.src;
        EXPECT_EQ(to_hex(r.bin), c.bytes) << c.src;
        EXPECT_TRUE(r.hex.empty()) << c.src;
    }
}

TEST(Binary, WholeAddressSpace) {
    Result r = assemble(" DB 1\n ORG 0FFFFH\n DB 2\n", {"-b"});
    ASSERT_EQ(r.bin.size(), 0x10000u);
    EXPECT_EQ(r.bin.front(), 1);
    EXPECT_EQ(r.bin.back(), 2);
    for (std::size_t i = 1; i + 1 < r.bin.size(); ++i) ASSERT_EQ(r.bin[i], 0) << i;
}

}  // namespace
