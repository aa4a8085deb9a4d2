// Macros and repeat blocks, through whole assemblies with the 8085 back end:
// the listing of definitions and expansions, substitution, LOCAL names,
// nesting, EXITM, REPT, IRP and IRPC, every error and the limits.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>

#include "../fuzz/invariants.h"
#include "harness.h"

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

// The error letter of each statement line.
std::string letters(const Result& r) {
    std::string s;
    for (const auto& l : listing_lines(r.lst)) s += l[0];
    return s;
}

// The source text of each statement line marked as an expansion line.
std::vector<std::string> expanded_texts(const Result& r) {
    std::vector<std::string> v;
    for (const auto& s : vorncheck::parse_listing(r.lst))
        if (s.expanded) v.push_back(s.text);
    return v;
}

std::string hex_of(const Result& r) { return to_hex(hex_data(r.hex)); }

const char kLoad[] =
    "LOADI   MACRO   R,V\n"
    "        LOCAL   L1\n"
    "L1:     MVI     R,V\n"
    "        JMP     L1\n"
    "        ENDM\n";

// ---- Listing ----

TEST(MacroListing, DefinitionAsTextAndExpansionMarked) {
    Result r = assemble(std::string(kLoad) + "START:  LOADI   A,10H\n        LOADI   B,<2+3>\n        NOP\n",
                        {"-l", "-s"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> want = {
        " 00001\t\t\tLOADI   MACRO   R,V",
        " 00002\t\t\t        LOCAL   L1",
        " 00003\t\t\tL1:     MVI     R,V",
        " 00004\t\t\t        JMP     L1",
        " 00005\t\t\t        ENDM",
        " 00006\t\t\tSTART:  LOADI   A,10H",
        " 00007+0000 3E 10\t??0001:     MVI     A,10H",
        " 00008+0002 C3 0000 \t        JMP     ??0001",
        " 00009\t\t\t        LOADI   B,<2+3>",
        " 00010+0005 06 05\t??0002:     MVI     B,2+3",
        " 00011+0007 C3 0005 \t        JMP     ??0002",
        " 00012 000A 00\t\t        NOP",
    };
    EXPECT_EQ(listing_lines(r.lst), want);
    EXPECT_EQ(hex_of(r), "3E 10 C3 00 00 06 05 C3 05 00 00");
    // The symbol report: the LOCAL names and the label, no macro name.
    EXPECT_NE(r.sym.find("??0001 0000"), std::string::npos) << r.sym;
    EXPECT_NE(r.sym.find("??0002 0005"), std::string::npos) << r.sym;
    EXPECT_NE(r.sym.find("START 0000"), std::string::npos) << r.sym;
    EXPECT_EQ(r.sym.find("LOADI"), std::string::npos) << r.sym;
}

TEST(MacroListing, EveryLayoutMarkedWithoutMovingTheText) {
    Result r = assemble(
        "M       MACRO\n"
        "X       EQU     5\n"
        "        ORG     10H\n"
        "        DB      1,2\n"
        "        DW      3\n"
        "        IF      0\n"
        "        NOP\n"
        "        ENDIF\n"
        "; note\n"
        "        ENDM\n"
        "        M\n",
        {"-l"});
    auto lines = listing_lines(r.lst);
    ASSERT_EQ(lines.size(), 19u);
    const std::vector<std::string> want = {
        " 00012+     0005 \tX       EQU     5",
        " 00013+     0010\t        ORG     10H",
        " 00014+0010 01 02       " "        DB      1,2",
        " 00015+0012 0003      " "  " "        DW      3",
        " 00016+\t\t\t        IF      0",
        " 00017+0014~\t\t        NOP",
        " 00018+0014~\t\t        ENDIF",
        " 00019+\t\t\t; note",
    };
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 11, lines.end()), want);
}

TEST(MacroListing, ConsoleRepeatAndMarkerOfAnExpansionLine) {
    Result r = assemble("M MACRO\n MVI A,300\n ENDM\n M\n", {"-l", "-v"});
    EXPECT_EQ(r.status, 2);
    const std::string line = "O00005+0000 3E 2C\t MVI A,300\n";
    // The caret as for a line of the file: behind the blanks the scan passed.
    const std::string marker = "\t\t\t           ^\n  *** Byte overflow error\n";
    EXPECT_EQ(r.err, line + marker);
    EXPECT_NE(r.lst.find(line + marker), std::string::npos) << r.lst;
}

TEST(MacroListing, LineNumbersGoOnAfterAnExpansionAndAcrossPages) {
    std::string src = " PAGE 10\nM MACRO\n NOP\n NOP\n NOP\n ENDM\n";
    for (int i = 0; i < 4; ++i) src += " M\n";
    src += "L NOP\n";
    Result r = assemble(src, {"-l"});
    auto lines = listing_lines(r.lst);
    ASSERT_EQ(lines.size(), 23u);
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(1, 5), fmt("%05zu", i + 1));
    EXPECT_EQ(lines.back(), " 00023 000C 00\t\tL NOP");
    // 8 statement lines a page after the header.
    std::size_t headers = 0;
    for (std::size_t p = r.lst.find("Tessik"); p != std::string::npos; p = r.lst.find("Tessik", p + 1)) ++headers;
    EXPECT_EQ(headers, 3u + 1u);  // three pages of statements, one of symbols
}

// ---- Substitution ----

TEST(MacroSubstitution, ParametersArgumentsAndJoining) {
    struct Case {
        const char* body;  // the body of M P,Q (one line)
        const char* args;
        const char* expanded;
        const char* bytes;
    };
    const Case cases[] = {
        {" DB P,Q", "1,2", " DB 1,2", "01 02"},
        {" DB P,Q", "   7  ,  8  ", " DB 7,8", "07 08"},                   // blanks around dropped
        {" DB P,Q", "<1, 2>,3", " DB 1, 2,3", "01 02 03"},                  // brackets: commas and blanks
        {" DB P", "'a,b'", " DB 'a,b'", "61 2C 62"},                        // quotes kept, comma inside
        {" DW P", "<<1>>", " DW <1>", "00 00"},                             // inner brackets stay
        {" DB 1,P,2", "", " DB 1,,2", "01 00 02"},                          // missing: empty
        {" DB P,PP,P1,P", "3", " DB 3,PP,P1,3", "03 20 21 03"},             // whole names only
        {" DB p,P", "4", " DB p,4", "40 04"},                               // case-sensitive
        {" DB 10H ; P H", "5", " DB 10H ; P H", "10"},                      // not in numbers or comments
        {" DB 'P',\"P\"", "6", " DB 'P',\"P\"", "50 50"},                   // not in quotes
        {" DB '&P&','Q&'", "x,y", " DB 'x','y'", "78 79"},                  // & reaches into quotes
        {"L&P: DB Q&0H", "A,1", "LA: DB 10H", "10"},                        // & joins, both sides
        {" DB P&Q", "1,2", " DB 12", "0C"},
        {" DB 3&P", "1", " DB 31", "1F"},
        {" DB 3 & 5,X&Y", "1", " DB 3 & 5,X&Y", "01 30"},                   // & touching no parameter: AND
        {" DB P$", "9", " DB 9", "09"},                                     // "$" dropped as in symbols
        {" DB 'it''s P'", "1", " DB 'it''s P'", "69 74"},                   // two strings, no name inside
    };
    for (const auto& c : cases) {
        std::string src = std::string("PP EQU 20H\nP1 EQU 21H\nX EQU 30H\nY EQU 31H\np EQU 40H\nM MACRO P,Q\n") +
                          c.body + "\n ENDM\n M " + c.args + "\n";
        Result r = assemble(src, {"-l"});
        auto texts = expanded_texts(r);
        ASSERT_EQ(texts.size(), 1u) << c.body;
        EXPECT_EQ(texts[0], c.expanded) << c.body;
        EXPECT_EQ(hex_of(r), c.bytes) << c.body;
    }
}

TEST(MacroSubstitution, MoreArgumentsThanParametersIsV) {
    Result r = assemble("M MACRO P\n DB P\n ENDM\n M 1,2,3\n", {"-l"});
    EXPECT_EQ(letters(r), "   V ");
    EXPECT_EQ(hex_of(r), "01");
}

TEST(MacroSubstitution, LabelOnTheCallLineIsThePc) {
    Result r = assemble(" NOP\nHERE: M1\n DW HERE\nM1 MACRO\n NOP\n ENDM\nTHERE: M1\n DW THERE\n", {"-l", "-s"});
    // The first call is above the definition: I, and HERE is still defined.
    EXPECT_EQ(letters(r), " I       ");
    r = assemble("M1 MACRO\n NOP\n ENDM\n NOP\nHERE: M1\n DW HERE\n", {"-l"});
    EXPECT_EQ(hex_of(r), "00 00 01 00");
}

TEST(MacroLocal, NamesNumberedAcrossCallsTheSameOnBothPasses) {
    // A forward jump to a LOCAL label: pass 1 and pass 2 must name it alike.
    Result r = assemble(
        "SKIP    MACRO\n"
        "        LOCAL   OVER,BACK\n"
        "BACK:   JMP     OVER\n"
        "        NOP\n"
        "OVER:   JMP     BACK\n"
        "        ENDM\n"
        "        SKIP\n"
        "        SKIP\n",
        {"-l", "-s"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(hex_of(r), "C3 04 00 00 C3 00 00 C3 0B 00 00 C3 07 00");
    auto texts = expanded_texts(r);
    const std::vector<std::string> want = {"??0002:   JMP     ??0001", "        NOP", "??0001:   JMP     ??0002",
                                           "??0004:   JMP     ??0003", "        NOP", "??0003:   JMP     ??0004"};
    EXPECT_EQ(texts, want);
}

TEST(MacroLocal, HeadLinesOnlyAndTheirErrors) {
    // Comment lines may stand between LOCAL lines; a LOCAL after a statement is I.
    Result r = assemble(
        "M MACRO P\n; note\n LOCAL A\n LOCAL B\n A: DB P\nB: DB A\n LOCAL C\n ENDM\n M 1\n", {"-l"});
    EXPECT_EQ(expanded_texts(r),
              (std::vector<std::string>{"; note", " ??0001: DB 1", "??0002: DB ??0001", " LOCAL C"}));
    EXPECT_EQ(letters(r).back(), 'I');
    struct Case {
        const char* local;
        char letter;
    };
    const Case cases[] = {{" LOCAL", ' '}, {" LOCAL A,", 'X'}, {" LOCAL A,A", 'X'}, {" LOCAL P", 'X'},
                          {" LOCAL 1A", 'X'}, {" LOCAL A B", 'X'}};
    for (const auto& c : cases) {
        r = assemble(std::string("M MACRO P\n") + c.local + "\n ENDM\n", {"-l"});
        EXPECT_EQ(letters(r), std::string(" ") + c.letter + " ") << c.local;
    }
}

// ---- Nesting, definitions, EXITM ----

TEST(MacroNesting, CallsDefinitionsAndRedefinition) {
    struct Case {
        const char* src;
        const char* bytes;
    };
    const Case cases[] = {
        // A call inside a body, with the outer argument passed on.
        {"INNER MACRO X\n DB X\n ENDM\nOUTER MACRO A,B\n INNER A\n INNER <B+1>\n ENDM\n OUTER 1,2\n", "01 03"},
        // A macro that defines a macro, its name joined from an argument.
        {"MK MACRO N,V\nN&M MACRO\n DB V\n ENDM\n ENDM\n MK ONE,7\n MK TWO,8\n TWOM\n ONEM\n", "08 07"},
        // A later definition replaces the earlier one from its line on.
        {"M MACRO\n DB 1\n ENDM\n M\nM MACRO\n DB 2\n ENDM\n M\n", "01 02"},
        // A macro that redefines itself while it runs finishes the old body.
        {"M MACRO\nM MACRO\n DB 2\n ENDM\n DB 1\n ENDM\n M\n M\n", "01 02"},
        // Names are case-blind, with a colon allowed after the name.
        {"Mac: MACRO\n DB 4\n ENDM\n mac\n MAC\n", "04 04"},
        // REPT inside IRP inside a macro.
        {"M MACRO N\n IRP X,<1,2>\n REPT N\n DB X\n ENDM\n ENDM\n ENDM\n M 2\n", "01 01 02 02"},
        // Conditional assembly inside a body, on an argument.
        {"M MACRO F\n IF F\n DB 1\n ELSE\n DB 2\n ENDIF\n ENDM\n M 1\n M 0\n", "01 02"},
        // INCL inside a body.
        {"M MACRO\n INCL INC.ASM\n DB 2\n ENDM\n M\n", "09 02"},
        // An ENDIF inside a body belongs to the body, not to an open IF.
        {" IF 1\nM MACRO\n ENDIF\n ENDM\n DB 1\n ENDIF\n DB 2\n", "01 02"},
    };
    for (const auto& c : cases) {
        Result r = assemble(c.src, {"-l"}, {{"INC.ASM", " DB 9\n"}});
        EXPECT_EQ(hex_of(r), c.bytes) << c.src;
        EXPECT_EQ(r.status, 0) << c.src << r.err;
    }
}

TEST(MacroNesting, ExitmWithIfClosesTheLevelsWithoutAnError) {
    Result r = assemble(
        "M MACRO N\n IF N EQ 0\n EXITM\n ENDIF\n DB N\n ENDM\n"
        " M 0\n M 5\n IF 1\n M 0\n DB 7\n ENDIF\n DB 8\n",
        {"-l"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(hex_of(r), "05 07 08");
    // EXITM ends the innermost expansion: the REPT, not the macro around it.
    r = assemble("M MACRO\n REPT 5\n IF $ EQ 2\n EXITM\n ENDIF\n NOP\n ENDM\n DB 0FFH\n ENDM\n M\n", {"-l"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(hex_of(r), "00 00 FF");
}

TEST(MacroNesting, DefinitionInASkippedBlockIsSkippedWhole) {
    // The IF inside the body is not counted; the macro is not defined.
    Result r = assemble(" IF 0\nM MACRO\n IF 1\n ENDM\n ENDIF\n DB 1\n M\n", {"-l"});
    EXPECT_EQ(hex_of(r), "01");
    EXPECT_EQ(letters(r), "      I");
    EXPECT_EQ(r.err.find("Missing"), std::string::npos) << r.err;
    r = assemble(" IF 0\n REPT 2\n ELSE\n ENDM\n DB 1\n ELSE\n DB 2\n ENDIF\n", {"-l"});
    EXPECT_EQ(hex_of(r), "02");
    EXPECT_EQ(r.status, 0) << r.err;
}

// ---- Repeat blocks ----

TEST(MacroRepeat, ReptIrpIrpc) {
    struct Case {
        const char* src;
        const char* bytes;
        const char* letters;
    };
    const Case cases[] = {
        {" REPT 3\n DB 1\n ENDM\n", "01 01 01", "   "},
        {" REPT 0\n DB 1\n ENDM\n", "", "   "},
        {"N EQU 2\n REPT N*2\n NOP\n ENDM\n", "00 00 00 00", "    "},
        {" REPT N\n NOP\n ENDM\nN EQU 2\n", "", "V   "},       // forward reference
        {" REPT Q\n NOP\n ENDM\n", "", "V  "},                 // never defined
        {" REPT 2,3\n NOP\n ENDM\n", "00 00", "X  "},
        {" IRP X,<1,2,3>\n DB X\n ENDM\n", "01 02 03", "   "},
        {" IRP X,1,2\n DB X\n ENDM\n", "01 02", "   "},
        {" IRP X,<1,<2,3>>\n DB X\n ENDM\n", "01 02 03", "   "},
        {" IRP X,<>\n DB 1\n ENDM\n", "", "   "},
        {" IRP X,< 4 , 'a,b' >\n DB X\n ENDM\n", "04 61 2C 62", "   "},
        {" IRP X <1>\n DB 1\n ENDM\n", "", "X  "},
        {" IRP 1,<1>\n DB 1\n ENDM\n", "", "X  "},
        {" IRP X,<1\n DB 1\n ENDM\n", "", "X  "},
        {" IRPC C,AB1\n DB '&C&'\n ENDM\n", "41 42 31", "   "},
        {" IRPC C,<x y>\n DB '&C&'\n ENDM\n", "78 20 79", "   "},
        {" IRPC C,<>\n DB 1\n ENDM\n", "", "   "},
        {" IRPC C,AB CD\n DB '&C&'\n ENDM\n", "41 42", "X  "},
        {" IRPC C AB\n DB 1\n ENDM\n", "", "X  "},
        {"L: REPT 2\n DW L\n ENDM\n", "00 00 00 00", "   "},  // a label on REPT is the pc
        // LOCAL names, fresh in each round.
        {" REPT 2\n LOCAL A\nA: DW A\n ENDM\n", "00 00 02 00", "   "},
    };
    for (const auto& c : cases) {
        Result r = assemble(c.src, {"-l"});
        EXPECT_EQ(hex_of(r), c.bytes) << c.src;
        // The letters of the source lines (expansion lines are clean).
        EXPECT_EQ(letters(r).substr(0, std::string(c.letters).size()), c.letters) << c.src;
    }
}

TEST(MacroRepeat, ExpansionFollowsTheEndmAndIsMarked) {
    Result r = assemble(" IRP R,<B,C>\n MVI R,1\n ENDM\n", {"-l"});
    const std::vector<std::string> want = {
        " 00001\t\t\t IRP R,<B,C>", " 00002\t\t\t MVI R,1", " 00003\t\t\t ENDM",
        " 00004+0000 06 01\t MVI B,1", " 00005+0002 0E 01\t MVI C,1"};
    EXPECT_EQ(listing_lines(r.lst), want);
}

// ---- Errors ----

TEST(MacroErrors, EachErrorOnItsLine) {
    struct Case {
        const char* src;
        const char* letters;  // of every statement line
        int status;
    };
    const Case cases[] = {
        {" ENDM\n", "I", 2},
        {" EXITM\n", "I", 2},
        {" LOCAL A\n", "I", 2},
        {" M\nM MACRO\n NOP\n ENDM\n", "I   ", 2},             // called above its definition
        {" MACRO\n DB 1\n ENDM\n DB 2\n", "I   ", 2},           // no name: the body is skipped
        {"NOP MACRO\n DB 1\n ENDM\n NOP\n", "I   ", 2},         // a mnemonic
        {"mvi MACRO\n ENDM\n", "I ", 2},
        {"DB MACRO\n ENDM\n", "I ", 2},                         // a pseudo-operation
        {".ORG MACRO\n ENDM\n", "I ", 2},
        {"REPT MACRO\n ENDM\n", "I ", 2},
        {"NOP_2 MACRO\n ENDM\n", "I ", 2},                      // a call would reach NOP
        {"M MACRO 1\n ENDM\n", "X ", 2},
        {"M MACRO A,A\n ENDM\n", "X ", 2},
        {"M MACRO A B\n ENDM\n M\n", "X I", 2},                 // defines nothing
        {"M MACRO A\n ENDM\n M 1,2\n", "  V", 2},
        {"M MACRO A\n ENDM\n M <1\n", "  X", 2},
        {"M MACRO\n IF 1\n ENDM\n M\n DB 1\n", "   I+ ", 2},     // an IF left open
        {"M MACRO\n IF 1\n ENDM\n M\n ENDIF\n", "   I+I", 2},    // closed with the expansion
        {"M MACRO\n DB 1\n ENDM EXTRA\n M\n", "  X +", 2},      // the closing ENDM checked
        {"M MACRO\n REPT 2\n ENDM EXTRA\n ENDM\n M\n", "     +X", 2},  // an inner one when it closes
        {" EXITM X\n", "I", 2},
        {" ENDM X\n", "I", 2},
    };
    for (const auto& c : cases) {
        Result r = assemble(c.src, {"-l"});
        std::string got;
        // The letter, or "+" for a clean expansion line.
        for (const auto& l : listing_lines(r.lst)) got += l[0] == ' ' && l[6] == '+' ? '+' : l[0];
        EXPECT_EQ(got, c.letters) << c.src;
        EXPECT_EQ(r.status, c.status) << c.src;
    }
}

TEST(MacroErrors, BodyLeftOpenIsAnErrorOfTheRun) {
    struct Case {
        const char* src;
        const char* listed;  // what the listing and the console end with
        int errors;          // faulty lines and errors of the run
    };
    const Case cases[] = {
        {"M MACRO\n NOP\n", "  *** Missing ENDM\n", 1},
        {" REPT 2\n NOP\nX MACRO\n ENDM\n", "  *** Missing ENDM\n", 1},
        {" IRP X,<1>\n", "  *** Missing ENDM\n", 1},
        {" IRPC X,1\n", "  *** Missing ENDM\n", 1},
        {" MACRO\n", "  *** Missing ENDM\n", 2},
        // In a skipped block too, with the IF left open around it.
        {" IF 0\nM MACRO\n ENDIF\n", "  *** Missing ENDIF\n  *** Missing ENDM\n", 2},
    };
    for (const auto& c : cases) {
        Result r = assemble(c.src, {"-l"});
        EXPECT_EQ(r.status, 2) << c.src;
        std::string err = r.err;
        EXPECT_GE(err.size(), std::string(c.listed).size()) << c.src;
        EXPECT_EQ(err.substr(err.size() - std::min(err.size(), std::string(c.listed).size())), c.listed) << c.src;
        EXPECT_NE(r.lst.find(c.listed), std::string::npos) << c.src;
        std::string count = std::to_string(c.errors);
        count += " error(s) found";
        EXPECT_NE(r.out.find(count), std::string::npos) << c.src << r.out;
    }
}

// ---- Limits ----

TEST(MacroLimits, NestingDepth) {
    // A macro that calls itself through 64 levels, then one more.
    auto chain = [](int levels) {
        return fmt("N SET 0\nR MACRO\nN SET N+1\n IF N GE %d\n EXITM\n ENDIF\n R\n ENDM\n R\n DB N\n", levels);
    };
    Result r = assemble(chain(64), {"-l"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(hex_of(r), "40");
    r = assemble(chain(65));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "VORN: Macros nested too deeply\n");
    r = assemble("R MACRO\n R\n ENDM\n R\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "VORN: Macros nested too deeply\n");
}

TEST(MacroLimits, RunAfterAFatalErrorInsideALine) {
    // A fatal error stops the run in the middle of a line (a ninth IF read
    // from the file, a call nested too deeply); the next run in the same
    // process starts clean.
    std::string nine;
    for (int i = 0; i < 9; ++i) nine += " IF 1\n";
    const std::string sources[] = {nine + " NOP\n", "R MACRO\n R\n ENDM\n R\n NOP\n"};
    for (const auto& src : sources) {
        Result r = assemble(src);
        EXPECT_EQ(r.status, 1) << src;
        r = assemble(" DB 1\n", {"-l"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(hex_of(r), "01");
    }
}

TEST(MacroLimits, ExpansionTooLarge) {
    // Lines: 65535 times 65535 NOP lines.
    Result r = assemble(" REPT 65535\n REPT 65535\n NOP\n ENDM\n ENDM\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "VORN: Macro expansion too large\n");
    // Characters: an argument that doubles at every level.
    r = assemble("D MACRO X\n D X&X\n ENDM\n D 0123456789ABCDEF0123456789ABCDEF\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "VORN: Macro expansion too large\n");
    // Within the bound: 65535 lines twice over, and clean.
    r = assemble(" REPT 65535\n NOP\n ENDM\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(hex_data(r.hex).size(), 65535u);
}

// ---- Object forms ----

// A program and the same program written out by hand give the same object
// file in every form.
TEST(MacroObject, SameAsTheHandWrittenProgramInEveryForm) {
    const std::string with_macros =
        "        EXTERN  EXT\n"
        "        PUBLIC  ENTRY\n"
        "CALLX   MACRO   T,V\n"
        "        LOCAL   BACK\n"
        "BACK:   MVI     A,V\n"
        "        CALL    T\n"
        "        JNZ     BACK\n"
        "        ENDM\n"
        "ENTRY:  CALLX   EXT,1\n"
        "        CALLX   ENTRY,2\n"
        "        IRP     W,<ENTRY,EXT,1234H>\n"
        "        DW      W\n"
        "        ENDM\n"
        "        END     ENTRY\n";
    const std::string by_hand =
        "        EXTERN  EXT\n"
        "        PUBLIC  ENTRY\n"
        "ENTRY:\n"
        "??0001: MVI     A,1\n"
        "        CALL    EXT\n"
        "        JNZ     ??0001\n"
        "??0002: MVI     A,2\n"
        "        CALL    ENTRY\n"
        "        JNZ     ??0002\n"
        "        DW      ENTRY\n"
        "        DW      EXT\n"
        "        DW      1234H\n"
        "        END     ENTRY\n";
    for (const char* form : {"-h", "-b", "-r"}) {
        Result a = assemble(with_macros, {form});
        Result b = assemble(by_hand, {form});
        EXPECT_EQ(a.hex, b.hex) << form;
        EXPECT_EQ(a.bin, b.bin) << form;
        EXPECT_EQ(a.obj, b.obj) << form;
        EXPECT_TRUE(a.hex.size() + a.bin.size() + a.obj.size() > 0) << form;
    }
    // The bytes themselves (8085: MVI A 3E, CALL CD, JNZ C2; an external is
    // its number in an absolute image).
    Result h = assemble(with_macros, {"-h", "-l"});
    EXPECT_EQ(hex_of(h), "3E 01 CD 01 00 C2 00 00 3E 02 CD 00 00 C2 08 00 00 00 01 00 34 12");
    Result bin = assemble(with_macros, {"-b"});
    EXPECT_EQ(to_hex(bin.bin), "3E 01 CD 01 00 C2 00 00 3E 02 CD 00 00 C2 08 00 00 00 01 00 34 12");
}

}  // namespace
