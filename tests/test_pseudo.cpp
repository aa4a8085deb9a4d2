// Data and location pseudo-operations: DB, DW, DS, ORG, EQU, SET, END,
// PAGE, SPC, TITLE, CMT, and the dispatcher's name rules.
#include <gtest/gtest.h>

#include "harness.h"

using namespace vorntest;

namespace {

TEST(DataBytes, StringsAndExpressions) {
    struct Case {
        const char* src;
        const char* bytes;
        char letter;
    };
    const Case cases[] = {
        {" DB \"AB\",0DH,'C'", "41 42 0D 43", ' '},
        {" DB 'say \"hi\"'", "73 61 79 20 22 68 69 22", ' '},
        {" DB \"AB\" ,1", "41 42", 'X'},    // a blank ends the list after a string
        {" DB 'It''s'", "49 74", 'X'},      // no escaped quote
        {" DB 3<4", "03", 'X'},             // <4 is left behind
        {" DB 300", "2C", 'O'},
        {" DB -1,0FF80H,255", "FF 80 FF", ' '},
        {" DB 100H", "00", 'O'},
        {" DB \"open", "6F 70 65 6E", 'X'},  // the line end is not stored
        {" DB", "00", 'V'},
        {" DB 1,", "01 00", 'V'},
        {" DEFB 1", "01", ' '},
        {" DEFINE 2", "02", ' '},
        {" TEXT \"T\"", "54", ' '},
        {" .DB 5", "05", ' '},
        {" db 6", "06", ' '},
        {" DB $,$", "00 01", ' '},           // "$" is the item's own address
    };
    for (const auto& c : cases) {
        Result r = assemble(std::string(c.src) + "\n", {"-l"});
        EXPECT_EQ(to_hex(hex_data(r.hex)), c.bytes) << c.src;
        EXPECT_EQ(line_letters(r), std::string(1, c.letter)) << c.src;
    }
}

TEST(DataBytes, ListLengthLimit) {
    std::string src = " DB 0";
    for (int i = 1; i < 130; ++i) src.append(",").append(std::to_string(i));
    Result r = assemble(src + "\nL DB 0FFH\n", {"-l", "-s"});
    auto data = hex_data(r.hex);
    ASSERT_EQ(data.size(), 129u);
    EXPECT_EQ(data[127], 127);
    EXPECT_EQ(data[128], 0xFF);
    EXPECT_EQ(line_letters(r), "L ");
    EXPECT_NE(r.sym.find("L 0080"), std::string::npos);
    std::string str(130, 'x');
    r = assemble(" DB \"" + str + "\"\n", {"-l"});
    EXPECT_EQ(hex_data(r.hex).size(), 128u);
    EXPECT_EQ(line_letters(r), "L");
}

TEST(DataWords, ListAndLimit) {
    Result r = assemble(" DW 1,2,1234H\n DW\n", {"-l"});
    EXPECT_EQ(to_hex(hex_data(r.hex)), "01 00 02 00 34 12 00 00");
    EXPECT_EQ(line_letters(r), " V");
    std::string src = " DW 0";
    for (int i = 1; i < 21; ++i) src.append(",").append(std::to_string(i));
    r = assemble(src + "\n DB 0FFH\n", {"-l"});
    auto data = hex_data(r.hex);
    ASSERT_EQ(data.size(), 41u);
    EXPECT_EQ(data[38], 19);
    EXPECT_EQ(line_letters(r), "L ");
    r = assemble(" DW 1 2\n", {"-l"});
    EXPECT_EQ(line_letters(r), "X");
}

TEST(Location, DsAndOrg) {
    Result r = assemble(" DB 1\n DS 10\nA DB 2\n ORG 100H\nB DB 3\n DEFS 2\nC DB 4\n", {"-l", "-s"});
    EXPECT_EQ(r.hex, ":0100000001FE\n:01000B0002F2\n:0101000003FB\n:0101030004F7\n:00000001FF\n");
    auto lines = listing_lines(r.lst);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1], " 00002 0001 000A\t DS 10");
    EXPECT_EQ(lines[3], " 00004      0100\t ORG 100H");
    EXPECT_NE(r.sym.find("C 0103"), std::string::npos);
}

TEST(Values, EquRelocationAndErrors) {
    Result r = assemble("X EQU 5\nY EQU $+5\nZ EQU 7 ; costs $5\nW EQU Y\n DW X,Y\n EQU 9\nV DB 0\n EQU 3\n DW V\n",
                        {"-l", "-r", "-s"});
    auto lines = listing_lines(r.lst);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], " 00001      0005 \tX EQU 5");
    EXPECT_EQ(lines[1], " 00002      0005R\tY EQU $+5");
    EXPECT_EQ(lines[2], " 00003      0007 \tZ EQU 7 ; costs $5");
    EXPECT_EQ(lines[3].substr(0, 17), " 00004      0005R");
    EXPECT_EQ(lines[5][0], 'I');  // no label
    EXPECT_EQ(lines[7][0], 'I');  // the label of an earlier line is not used
    // X lost its relocatable flag, Y and W kept it; V still holds its address.
    EXPECT_NE(r.sym.find(" X 0005 0100 "), std::string::npos) << r.sym;
    EXPECT_NE(r.sym.find(" Y 0005 2100 "), std::string::npos);
    EXPECT_NE(r.sym.find(" Z 0007 0000 "), std::string::npos);
    EXPECT_NE(r.sym.find(" V 0004 2100 "), std::string::npos);
}

TEST(Values, SetAssignsOnBothPasses) {
    // DS X reserves 4 on both passes, so L does not move.
    Result r = assemble("X SET 4\n DS X\nL DB 1\nX SET 5\n DB X\nX DEFL 6\n DB X\n SET 1\n", {"-l", "-s"});
    EXPECT_EQ(to_hex(hex_data(r.hex)), "01 05 06");
    EXPECT_EQ(line_letters(r), "       I");
    EXPECT_NE(r.sym.find("L 0004"), std::string::npos);
    EXPECT_NE(r.sym.find("X 0006 2101"), std::string::npos) << r.sym;
    auto lines = listing_lines(r.lst);
    EXPECT_EQ(lines[0], " 00001      0004 \tX SET 4");
}

TEST(End, StartAddressAndLaterStatements) {
    Result r = assemble("START DB 1\n END START\n DB 2\n", {"-l"});
    EXPECT_EQ(r.hex, ":0100000001FE\n:0100010002FC\n:00000001FF\n");
    auto lines = listing_lines(r.lst);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], " 00002 0001 0000 \t END START");
    r = assemble(" ORG 100H\n DB 1\n END 100H\n", {"-l"});
    EXPECT_EQ(r.hex, ":0101000001FD\n:00010001FE\n");
    r = assemble(" DB 1\n END (START)\n", {"-l"});
    EXPECT_EQ(line_letters(r), " X");
    EXPECT_EQ(r.hex, ":0100000001FE\n:00000001FF\n");
    r = assemble(" END\n", {"-l"});
    EXPECT_EQ(listing_lines(r.lst)[0], " 00001 0000\t\t END");
}

TEST(Listing, TitlePageAndCmt) {
    std::string longtitle(140, 't');
    Result r = assemble(" TITLE " + longtitle + "\n CMT free text, 1 2 3 ,\n PAGE 60\n DEFM 1\n", {"-l"});
    EXPECT_EQ(r.lst.substr(0, 17 + longtitle.size()), "Tessik Assembler\t" + longtitle);
    EXPECT_EQ(line_letters(r), "   I");
    auto lines = listing_lines(r.lst);
    EXPECT_EQ(lines[2], " 00003      003C\t PAGE 60");
}

TEST(Dispatch, NameRules) {
    Result r = assemble(" org 10H\n Org 20H\n .ORG 30H\n EXTERNAL X\n EXTERNALS X\n .NOP\n DBX 1\n", {"-l"});
    EXPECT_EQ(line_letters(r), "   IIII");
}

}  // namespace

namespace {

TEST(Dispatch, IllegalMnemonicKeepsTheLabelsError) {
    Result r = assemble("X DB 1\nX FOO\n", {"-l", "-v"});
    EXPECT_NE(r.lst.find("  *** Multidefined Label\n  *** Illegal Mnemonic\n"), std::string::npos) << r.lst;
}

}  // namespace

namespace {

// Faults that used to pass silently: each is now right or reported.
TEST(SilentFaults, ValuesAndLetters) {
    struct Case {
        const char* src;
        const char* bytes;
        const char* letters;
    };
    const Case cases[] = {
        // A SET or DEFL of a label keeps the label's address: M, no value.
        {"X: DB 0\n DW X\nX SET 5\n DW X\n", "00 00 00 00 00", "  M "},
        {"X: DB 0\nX DEFL 5\n DW X\n", "00 00 00", " M "},
        // A character constant with no character: Operand syntax error.
        {" DW '\n", "00 00", "X"},
        {" DW 1,'", "01 00 00 00", "X"},
        // A name pass 1 never met (its line was skipped then) is U on pass 2.
        {" IF L EQ 2\nZ EQU NEW\n ENDIF\n DB 0,0\nL: DB 0\n", "00 00 00", " U   "},
    };
    for (const auto& c : cases) {
        Result r = assemble(c.src, {"-l"});
        EXPECT_EQ(to_hex(hex_data(r.hex)), c.bytes) << c.src;
        EXPECT_EQ(line_letters(r), c.letters) << c.src;
        EXPECT_EQ(r.status, 2) << c.src;
    }
}

TEST(SilentFaults, SetOfAConstantIsAbsoluteInAModule) {
    // W DEFL 7 is a constant: a value taken from it is not relocatable (no
    // R mark); one set from "$" is.
    Result r = assemble("W DEFL 7\nZ EQU W\nV SET $\nY EQU V\n", {"-r", "-l"});
    auto lines = listing_lines(r.lst);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].substr(0, 18), " 00002      0007 \t") << lines[1];
    EXPECT_EQ(lines[3].substr(0, 18), " 00004      0000R\t") << lines[3];
}

TEST(SilentFaults, LineEndsAndMarkerLine) {
    // A last line without its line end still ends its listing line and its
    // console line; the summary and the symbol report start on a line of
    // their own.
    Result r = assemble(" DB 300", {"-l", "-s"});
    EXPECT_EQ(r.err, "O00001 0000 2C           DB 300\n");
    EXPECT_NE(r.lst.find(" DB 300\n"), std::string::npos);
    // The marker line keeps the source's tabs, so the caret stands under its
    // character.
    r = assemble("\tDB\t1,FOO BAR\n", {"-l", "-v"});
    EXPECT_NE(r.err.find("\tDB\t1,FOO BAR\n\t\t\t\t  \t      ^\n"), std::string::npos) << r.err;
}

TEST(SilentFaults, MissingEndifIsAnErrorOfTheRun) {
    Result r = assemble(" DB 1\n IF 1\n DB 2\n", {"-l"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "  *** Missing ENDIF\n");
    EXPECT_NE(r.out.find("End of Assembly\n1 error(s) found\n"), std::string::npos);
    EXPECT_NE(r.lst.find(" DB 2\n  *** Missing ENDIF\n"), std::string::npos);
    EXPECT_NE(r.lst.find("\n1 error(s) found\n"), std::string::npos);
    // Closed: a clean run.
    r = assemble(" IF 1\n DB 2\n ENDIF\n", {"-l"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

}  // namespace

namespace {

// Forms that sources written for other assemblers use.
TEST(Extensions, WordOperatorsBeforeAParenthesis) {
    struct Case {
        const char* src;
        const char* bytes;
    };
    const Case cases[] = {
        {" DB HIGH(1234H),LOW(1234H),high(0ABCDH)\n", "12 34 AB"},
        {" DW NOT(0),6 AND(3),6 OR(1),6 XOR(2)\n", "FF FF 02 00 07 00 04 00"},
        {" DW 7 MOD(4),1 SHL(4),80H SHR(4)\n", "03 00 10 00 08 00"},
        {" DW 1 EQ(1),1 NE(1),1 LT(2),1 LE(1),2 GT(1),1 GE(2)\n", "FF FF 00 00 FF FF FF FF FF FF 00 00"},
        // HIGH and LOW take the whole expression after them, as with a blank.
        {" DB HIGH(1234H)+1\n", "12"},
    };
    for (const auto& c : cases) {
        Result r = assemble(c.src, {"-l"});
        EXPECT_EQ(r.status, 0) << c.src << r.err;
        EXPECT_EQ(to_hex(hex_data(r.hex)), c.bytes) << c.src;
    }
}

TEST(Extensions, ExtrnIsExtern) {
    Result a = assemble(" EXTRN E1,E2\n", {"-r", "-s"});
    Result b = assemble(" EXTERN E1,E2\n", {"-r", "-s"});
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.obj, b.obj);
    EXPECT_EQ(a.sym, b.sym);
}

TEST(Extensions, Incbin) {
    const std::map<std::string, std::string> files = {{"data.bin", std::string("ABC\0EFG", 7)},
                                                      {"sub/more.bin", "xyz"}};
    struct Case {
        const char* src;
        const char* bytes;
        char letter;
    };
    const Case cases[] = {
        {" INCBIN data.bin\n DB 1\n", "41 42 43 00 45 46 47 01", ' '},
        {" INCBIN \"data.bin\",2,3\n", "43 00 45", ' '},
        {" INCBIN data.bin , 6\n", "47", ' '},
        {" INCBIN sub/more.bin\n", "78 79 7A", ' '},
        {" INCBIN data.bin,7\n", "", ' '},
        // Beyond the file: Operand value error, the bytes that are there.
        {" INCBIN data.bin,8\n", "", 'V'},
        {" INCBIN data.bin,5,9\n", "46 47", 'V'},
        {" INCBIN data.bin junk\n", "41 42 43 00 45 46 47", 'X'},
    };
    for (const auto& c : cases) {
        Result r = assemble(c.src, {"-l"}, files);
        EXPECT_EQ(to_hex(hex_data(r.hex)), c.bytes) << c.src;
        EXPECT_EQ(line_letters(r)[0], c.letter) << c.src;
    }
    // Listed as a DB line is; the location counter moves past the bytes.
    Result r = assemble(" ORG 10H\n INCBIN data.bin\nL: DB 0\n", {"-l", "-s"}, files);
    auto lines = listing_lines(r.lst);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], " 00002 0010 41 42 43 00  INCBIN data.bin");
    EXPECT_EQ(lines[2].substr(0, 15), " 00003 0017 00 ");
    // The binary and relocatable forms carry the bytes too.
    r = assemble(" INCBIN data.bin\n", {"-b"}, files);
    EXPECT_EQ(to_hex(r.bin), "41 42 43 00 45 46 47");
    // Found as INCL names are: the upper-case form too; -m lists the file.
    r = assemble(" INCBIN up.bin\n", {"-m"}, {{"UP.BIN", "Q"}});
    EXPECT_EQ(to_hex(hex_data(r.hex)), "51");
    EXPECT_NE(r.dep.find("UP.BIN"), std::string::npos) << r.dep;
    r = assemble(" INCBIN nope.bin\n", {}, files);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "VORN: File not found - nope.bin\n");
}

TEST(Extensions, Assert) {
    Result r = assemble(" ORG 100H\n ASSERT $ EQ 100H\n ASSERT $ EQ 200H,\"not at 200H\"\n ASSERT L EQ 100H\nL: DB 1\n",
                        {"-l", "-v"});
    EXPECT_EQ(line_letters(r), "  V  ");
    EXPECT_NE(r.lst.find("  *** Operand value error\n  *** not at 200H\n"), std::string::npos) << r.lst;
    EXPECT_EQ(to_hex(hex_data(r.hex)), "01");  // nothing emitted by ASSERT
    EXPECT_EQ(r.status, 2);
    // A forward reference is judged on pass 2 only.
    r = assemble(" ASSERT L EQ 1\n DB 0\nL: DB 1\n", {"-l"});
    EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace
