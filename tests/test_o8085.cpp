// Tests of the 8085 back end: every documented opcode and the undocumented
// ones, operand spelling, faulty operands, lengths, and a round trip through
// an independent disassembler.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "harness.h"

namespace {

using vorntest::assemble;
using vorntest::bytes_of;
using vorntest::Case;
using vorntest::parse_bytes;
using vorntest::to_hex;

// The 246 documented 8085 opcodes in opcode order, with their bytes from the
// Intel 8085 instruction set. The undocumented 08 10 18 28 38 CB D9 DD ED FD
// are absent.
const std::vector<Case> opcodes = {
    {"NOP", "00"},
    {"LXI B,01214H", "01 14 12"},
    {"STAX B", "02"},
    {"INX B", "03"},
    {"INR B", "04"},
    {"DCR B", "05"},
    {"MVI B,03FH", "06 3F"},
    {"RLC", "07"},
    {"DAD B", "09"},
    {"LDAX B", "0A"},
    {"DCX B", "0B"},
    {"INR C", "0C"},
    {"DCR C", "0D"},
    {"MVI C,077H", "0E 77"},
    {"RRC", "0F"},
    {"LXI D,01324H", "11 24 13"},
    {"STAX D", "12"},
    {"INX D", "13"},
    {"INR D", "14"},
    {"DCR D", "15"},
    {"MVI D,0AFH", "16 AF"},
    {"RAL", "17"},
    {"DAD D", "19"},
    {"LDAX D", "1A"},
    {"DCX D", "1B"},
    {"INR E", "1C"},
    {"DCR E", "1D"},
    {"MVI E,0E7H", "1E E7"},
    {"RAR", "1F"},
    {"RIM", "20"},
    {"LXI H,01434H", "21 34 14"},
    {"SHLD 01445H", "22 45 14"},
    {"INX H", "23"},
    {"INR H", "24"},
    {"DCR H", "25"},
    {"MVI H,01FH", "26 1F"},
    {"DAA", "27"},
    {"DAD H", "29"},
    {"LHLD 014CDH", "2A CD 14"},
    {"DCX H", "2B"},
    {"INR L", "2C"},
    {"DCR L", "2D"},
    {"MVI L,057H", "2E 57"},
    {"CMA", "2F"},
    {"SIM", "30"},
    {"LXI SP,01544H", "31 44 15"},
    {"STA 01555H", "32 55 15"},
    {"INX SP", "33"},
    {"INR M", "34"},
    {"DCR M", "35"},
    {"MVI M,08FH", "36 8F"},
    {"STC", "37"},
    {"DAD SP", "39"},
    {"LDA 015DDH", "3A DD 15"},
    {"DCX SP", "3B"},
    {"INR A", "3C"},
    {"DCR A", "3D"},
    {"MVI A,0C7H", "3E C7"},
    {"CMC", "3F"},
    {"MOV B,B", "40"},
    {"MOV B,C", "41"},
    {"MOV B,D", "42"},
    {"MOV B,E", "43"},
    {"MOV B,H", "44"},
    {"MOV B,L", "45"},
    {"MOV B,M", "46"},
    {"MOV B,A", "47"},
    {"MOV C,B", "48"},
    {"MOV C,C", "49"},
    {"MOV C,D", "4A"},
    {"MOV C,E", "4B"},
    {"MOV C,H", "4C"},
    {"MOV C,L", "4D"},
    {"MOV C,M", "4E"},
    {"MOV C,A", "4F"},
    {"MOV D,B", "50"},
    {"MOV D,C", "51"},
    {"MOV D,D", "52"},
    {"MOV D,E", "53"},
    {"MOV D,H", "54"},
    {"MOV D,L", "55"},
    {"MOV D,M", "56"},
    {"MOV D,A", "57"},
    {"MOV E,B", "58"},
    {"MOV E,C", "59"},
    {"MOV E,D", "5A"},
    {"MOV E,E", "5B"},
    {"MOV E,H", "5C"},
    {"MOV E,L", "5D"},
    {"MOV E,M", "5E"},
    {"MOV E,A", "5F"},
    {"MOV H,B", "60"},
    {"MOV H,C", "61"},
    {"MOV H,D", "62"},
    {"MOV H,E", "63"},
    {"MOV H,H", "64"},
    {"MOV H,L", "65"},
    {"MOV H,M", "66"},
    {"MOV H,A", "67"},
    {"MOV L,B", "68"},
    {"MOV L,C", "69"},
    {"MOV L,D", "6A"},
    {"MOV L,E", "6B"},
    {"MOV L,H", "6C"},
    {"MOV L,L", "6D"},
    {"MOV L,M", "6E"},
    {"MOV L,A", "6F"},
    {"MOV M,B", "70"},
    {"MOV M,C", "71"},
    {"MOV M,D", "72"},
    {"MOV M,E", "73"},
    {"MOV M,H", "74"},
    {"MOV M,L", "75"},
    {"HLT", "76"},
    {"MOV M,A", "77"},
    {"MOV A,B", "78"},
    {"MOV A,C", "79"},
    {"MOV A,D", "7A"},
    {"MOV A,E", "7B"},
    {"MOV A,H", "7C"},
    {"MOV A,L", "7D"},
    {"MOV A,M", "7E"},
    {"MOV A,A", "7F"},
    {"ADD B", "80"},
    {"ADD C", "81"},
    {"ADD D", "82"},
    {"ADD E", "83"},
    {"ADD H", "84"},
    {"ADD L", "85"},
    {"ADD M", "86"},
    {"ADD A", "87"},
    {"ADC B", "88"},
    {"ADC C", "89"},
    {"ADC D", "8A"},
    {"ADC E", "8B"},
    {"ADC H", "8C"},
    {"ADC L", "8D"},
    {"ADC M", "8E"},
    {"ADC A", "8F"},
    {"SUB B", "90"},
    {"SUB C", "91"},
    {"SUB D", "92"},
    {"SUB E", "93"},
    {"SUB H", "94"},
    {"SUB L", "95"},
    {"SUB M", "96"},
    {"SUB A", "97"},
    {"SBB B", "98"},
    {"SBB C", "99"},
    {"SBB D", "9A"},
    {"SBB E", "9B"},
    {"SBB H", "9C"},
    {"SBB L", "9D"},
    {"SBB M", "9E"},
    {"SBB A", "9F"},
    {"ANA B", "A0"},
    {"ANA C", "A1"},
    {"ANA D", "A2"},
    {"ANA E", "A3"},
    {"ANA H", "A4"},
    {"ANA L", "A5"},
    {"ANA M", "A6"},
    {"ANA A", "A7"},
    {"XRA B", "A8"},
    {"XRA C", "A9"},
    {"XRA D", "AA"},
    {"XRA E", "AB"},
    {"XRA H", "AC"},
    {"XRA L", "AD"},
    {"XRA M", "AE"},
    {"XRA A", "AF"},
    {"ORA B", "B0"},
    {"ORA C", "B1"},
    {"ORA D", "B2"},
    {"ORA E", "B3"},
    {"ORA H", "B4"},
    {"ORA L", "B5"},
    {"ORA M", "B6"},
    {"ORA A", "B7"},
    {"CMP B", "B8"},
    {"CMP C", "B9"},
    {"CMP D", "BA"},
    {"CMP E", "BB"},
    {"CMP H", "BC"},
    {"CMP L", "BD"},
    {"CMP M", "BE"},
    {"CMP A", "BF"},
    {"RNZ", "C0"},
    {"POP B", "C1"},
    {"JNZ 01EE5H", "C2 E5 1E"},
    {"JMP 01EF6H", "C3 F6 1E"},
    {"CNZ 01F07H", "C4 07 1F"},
    {"PUSH B", "C5"},
    {"ADI 07FH", "C6 7F"},
    {"RST 0", "C7"},
    {"RZ", "C8"},
    {"RET", "C9"},
    {"JZ 01F6DH", "CA 6D 1F"},
    {"CZ 01F8FH", "CC 8F 1F"},
    {"CALL 01FA0H", "CD A0 1F"},
    {"ACI 0B7H", "CE B7"},
    {"RST 1", "CF"},
    {"RNC", "D0"},
    {"POP D", "D1"},
    {"JNC 01FF5H", "D2 F5 1F"},
    {"OUT 0DAH", "D3 DA"},
    {"CNC 02017H", "D4 17 20"},
    {"PUSH D", "D5"},
    {"SUI 0EFH", "D6 EF"},
    {"RST 2", "D7"},
    {"RC", "D8"},
    {"JC 0207DH", "DA 7D 20"},
    {"IN 012H", "DB 12"},
    {"CC 0209FH", "DC 9F 20"},
    {"SBI 027H", "DE 27"},
    {"RST 3", "DF"},
    {"RPO", "E0"},
    {"POP H", "E1"},
    {"JPO 02105H", "E2 05 21"},
    {"XTHL", "E3"},
    {"CPO 02127H", "E4 27 21"},
    {"PUSH H", "E5"},
    {"ANI 05FH", "E6 5F"},
    {"RST 4", "E7"},
    {"RPE", "E8"},
    {"PCHL", "E9"},
    {"JPE 0218DH", "EA 8D 21"},
    {"XCHG", "EB"},
    {"CPE 021AFH", "EC AF 21"},
    {"XRI 097H", "EE 97"},
    {"RST 5", "EF"},
    {"RP", "F0"},
    {"POP PSW", "F1"},
    {"JP 02215H", "F2 15 22"},
    {"DI", "F3"},
    {"CP 02237H", "F4 37 22"},
    {"PUSH PSW", "F5"},
    {"ORI 0CFH", "F6 CF"},
    {"RST 6", "F7"},
    {"RM", "F8"},
    {"SPHL", "F9"},
    {"JM 0229DH", "FA 9D 22"},
    {"EI", "FB"},
    {"CM 022BFH", "FC BF 22"},
    {"CPI 007H", "FE 07"},
    {"RST 7", "FF"},
};

// The ten undocumented opcodes that the 8085 executes, in opcode order, with
// the mnemonics most assemblers and simulators give them and their bytes from
// the published lists (dz80 does not know them: it shows them as DB).
const std::vector<Case> undocumented = {
    {"DSUB", "08"},
    {"ARHL", "10"},
    {"RDEL", "18"},
    {"LDHI 12H", "28 12"},
    {"LDSI 0FEH", "38 FE"},
    {"RSTV", "CB"},
    {"SHLX", "D9"},
    {"JNK 1234H", "DD 34 12"},
    {"LHLX", "ED"},
    {"JK 0ABCDH", "FD CD AB"},
};

// Other spellings of the same instructions.
const std::vector<Case> undocumented_spellings = {
    {"JNX5 1234H", "DD 34 12"},
    {"JX5 0ABCDH", "FD CD AB"},
    {"jnx5 0", "DD 00 00"},
    {"jx5 0FFFFH", "FD FF FF"},
    {"dsub", "08"},
    {"Arhl ; comment", "10"},
    {"LDHI 0", "28 00"},
    {"LDHI 0FFH", "28 FF"},
    {"LDSI -1", "38 FF"},
    {"ldsi 'A'", "38 41"},
};

// Takes the left table by value, so the shared constants stay unchanged and sums can be chained.
// The rows of b follow those of a in order, which matters because expect_table_assembles derives
// each row's address from the rows before it.
std::vector<Case> operator+(std::vector<Case> a, const std::vector<Case>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Starts at address 0 so that a position in the raw binary of the round trip equals the address of
// the instruction there.
std::string table_source() { return " ORG 0\n" + vorntest::source_of(opcodes) + " END\n"; }

// Guards the table itself: a missing, doubled or mistyped row would weaken the tests that loop
// over it. The list holds the only gaps allowed.
TEST(O8085Opcodes, TableCoversEveryDocumentedOpcodeOnce) {
    vorntest::expect_each_opcode_once(opcodes,
                                      {0x08, 0x10, 0x18, 0x28, 0x38, 0xCB, 0xD9, 0xDD, 0xED, 0xFD});
}

// With the undocumented ones, every opcode has its instruction.
TEST(O8085Opcodes, UndocumentedFillTheOpcodeMap) {
    // The empty list allows no gap. undocumented_spellings stays out of the sum because its rows
    // repeat opcodes, for example DD for both JNK and JNX5, and would break the once-only rule.
    vorntest::expect_each_opcode_once(opcodes + undocumented, {});
}

// Each case assembles clean, one after the other from address 0, to its bytes.
void expect_table_assembles(const std::vector<Case>& cases) {
    // The listing asked for with -l is needed below, where each case is matched to its own line.
    auto r = assemble(" ORG 0\n" + vorntest::source_of(cases) + " END\n", {"-l"});
    // A fatal assertion leaves only this helper, not the test that called it. The callers do
    // nothing after the call, so no later step runs on a bad result.
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");  // no faulty line
    auto image = vorntest::hex_image(r.hex);
    auto lines = vorntest::listing_lines(r.lst);
    // Runs by the expected lengths, not the emitted ones. In the documented table NOP is at 0, LXI
    // B at 1 to 3 and STAX B at 4, so an instruction of the wrong length also makes the rows after
    // it fail.
    int addr = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto want = parse_bytes(cases[i].bytes);
        // Compared as text, so the bytes in the tables must be written as upper-case hex pairs
        // with one blank between them.
        EXPECT_EQ(vorntest::image_bytes(image, addr, want.size()), cases[i].bytes) << cases[i].text;
        // Line 1 is the ORG.
        ASSERT_GT(lines.size(), i + 1);
        // The first column of a listing line holds the error letter, and a blank there means no
        // error. Case i is on line i + 1 because index 0 is the ORG.
        EXPECT_EQ(lines[i + 1][0], ' ') << lines[i + 1];
        addr += static_cast<int>(want.size());
    }
    // The loop looks only at addresses it expects. This total also catches stray bytes placed
    // after the last case or elsewhere in the image.
    EXPECT_EQ(image.size(), static_cast<std::size_t>(addr));
}

TEST(O8085Opcodes, EveryDocumentedOpcodeAssembles) { expect_table_assembles(opcodes); }

TEST(O8085Opcodes, EveryUndocumentedOpcodeAssembles) {
    // Repeated opcodes do no harm here, since each row is checked at its own address and not for
    // being unique.
    expect_table_assembles(undocumented + undocumented_spellings);
}

// Every form emits as many bytes as it moves the location counter, faulty
// forms included: the DW $ behind it must hold the count of bytes before it.
TEST(O8085Opcodes, EmittedLengthMatchesLocationCounter) {
    // Only the source text is kept: this test compares the assembler with itself, so it needs no
    // expected bytes, and faulty statements can join the list without any.
    std::vector<std::string> stmts;
    for (const auto& c : opcodes + undocumented + undocumented_spellings) stmts.push_back(c.text);
    for (const char* s : {"MOV M,M", "LDAX H", "PUSH SP", "LXI PSW,0", "RST 8", "RST", "JMP",
                          "MVI A,300", "MOV A,X", "INR Q", "PUSH Q", "NOP 5", "LXI", "MVI",
                          "IN", "MOV", "PUSH PS", "LDHI", "LDSI 300", "JK", "JNX5", "DSUB B"})
        stmts.push_back(s);
    for (const auto& s : stmts) {
        // Each statement is assembled alone from address 0, so $ in the DW equals the length the
        // location counter gave the statement. For RST 8 the output is C7 01 00: one byte, then
        // the word 1.
        auto r = assemble(" " + s + "\n DW $\n");
        auto data = vorntest::hex_data(r.hex);
        // At least one instruction byte and the two bytes of the DW. It also keeps the subtraction
        // below from wrapping round, as the size is unsigned.
        ASSERT_GE(data.size(), 3u) << s;
        std::size_t n = data.size() - 2;
        // The word is stored low byte first. The shift binds tighter than the OR, so no brackets
        // are needed. JMP without an operand gives C3 00 00 03 00: n is 3 and the word is 3.
        EXPECT_EQ(data[n] | data[n + 1] << 8, static_cast<int>(n)) << s;
    }
}

// ---- Operand spelling ----

TEST(O8085Operands, PublishedSpellingsAssembleClean) {
    // Blanks, tabs and commas, even doubled, separate operands alike. Byte operands may be written
    // signed or unsigned: -1 gives FF, and 0FF80H is -128 as a 16-bit word, so it fits and gives
    // 80. JMP $ gives address 0 because the statement stands at the start.
    const std::vector<Case> cases = {
        {"mov a,b", "78"},
        {"Mov m,A", "77"},
        {"push psw", "F5"},
        {"pop Psw", "F1"},
        {"lxi sp,0", "31 00 00"},
        {"MOV A , B", "78"},
        {"MOV A B", "78"},
        {"MOV A,,B", "78"},
        {"MOV\tA,\tB", "78"},
        {"MVI A , 5", "3E 05"},
        {"MVI M,5 ; comment", "36 05"},
        {"PUSH PSW;comment", "F5"},
        {"LXI H,1234H", "21 34 12"},
        {"RST 7", "FF"},
        {"RST 3+4", "FF"},
        {"IN 10H", "DB 10"},
        {"MVI A,-1", "3E FF"},
        {"MVI A,0FF80H", "3E 80"},
        {"ADI 0FFH", "C6 FF"},
        {"MVI A,'0'", "3E 30"},
        {"CPI 'Z'", "FE 5A"},
        {"JMP $", "C3 00 00"},
        {"CPO 1234H", "E4 34 12"},
        {"CP 1234H", "F4 34 12"},
        {"LDA 0FFFFH", "3A FF FF"},
    };
    for (const auto& c : cases) {
        // Preset to a character that no case expects, so a letter that was never filled in cannot
        // pass for the blank that means no error.
        char letter = '?';
        EXPECT_EQ(to_hex(bytes_of(c.text, &letter)), c.bytes) << c.text;
        EXPECT_EQ(letter, ' ') << c.text;
    }
}

// Faulty operands keep the instruction's length and the bytes the operand
// fields give; the letter says what is wrong.
TEST(O8085Operands, FaultyOperands) {
    // R marks a wrong or missing register, X text left over, V a missing value or an RST number
    // outside 0 to 7, and O a byte operand that does not fit. An unknown register leaves its field
    // 0, which is B: INR Q gives 04. A known register in the wrong place keeps its field: LDAX H
    // gives 2A, the opcode of LHLD, hence the need for the letter. Overflow keeps the low byte:
    // 300 is 12CH and gives 2C, and -129 is 0FF7FH and gives 7F.
    const std::vector<std::tuple<const char*, const char*, char>> cases = {
        // Register spellings that would silently name another instruction.
        {"MOV M,M", "76", 'R'},
        {"LDAX H", "2A", 'R'},
        {"STAX H", "22", 'R'},
        {"LDAX SP", "3A", 'R'},
        {"STAX PSW", "32", 'R'},
        {"LDAX A", "3A", 'R'},
        {"PUSH SP", "F5", 'R'},
        {"PUSH A", "F5", 'R'},
        {"POP SP", "F1", 'R'},
        {"LXI PSW,0", "31 00 00", 'R'},
        {"LXI A,0", "31 00 00", 'R'},
        {"DAD PSW", "39", 'R'},
        {"INX A", "33", 'R'},
        {"DCX PSW", "3B", 'R'},
        // Names that are no register or pair.
        {"MOV A,X", "78", 'R'},
        {"INR Q", "04", 'R'},
        {"MOV A", "78", 'R'},
        {"ADD", "80", 'R'},
        {"ADD ;no operand", "80", 'R'},
        {"PUSH Q", "C5", 'R'},
        {"PUSH P", "C5", 'R'},
        {"PUSH S", "C5", 'R'},
        {"PUSH PS", "F5", 'R'},
        {"PUSH PSX", "F5", 'R'},
        {"PUSH", "C5", 'R'},
        // Text left over, or operands run together.
        {"NOP 5", "00", 'X'},
        {"ADD A,B", "87", 'X'},
        {"MOV A,B,C", "78", 'X'},
        {"MOV A,B,", "78", 'X'},
        {"RET ,", "C9", 'X'},
        {"PUSH BC", "C5", 'X'},
        {"INX HL", "23", 'X'},
        {"PUSH PSWX", "F5", 'X'},
        {"MOV AB", "78", 'X'},
        {"MVI A5", "3E 05", 'X'},
        {"JMP 100H,5", "C3 00 01", 'X'},
        // Values.
        {"RST 8", "C7", 'V'},
        {"RST -1", "C7", 'V'},
        {"RST", "C7", 'V'},
        {"JMP", "C3 00 00", 'V'},
        {"MVI B", "06 00", 'V'},
        {"MVI A,300", "3E 2C", 'O'},
        {"MVI A,100H", "3E 00", 'O'},
        {"MVI A,0FF7FH", "3E 7F", 'O'},
        {"ADI 256", "C6 00", 'O'},
        {"IN 100H", "DB 00", 'O'},
        {"OUT -129", "D3 7F", 'O'},
        // The undocumented instructions take the operands of their rows.
        {"LDHI 100H", "28 00", 'O'},
        {"LDSI", "38 00", 'V'},
        {"JK", "FD 00 00", 'V'},
        {"JNX5", "DD 00 00", 'V'},
        {"DSUB B", "08", 'X'},
        {"SHLX H", "D9", 'X'},
        {"JNK 1,2", "DD 01 00", 'X'},
        {"LDHI 1,2", "28 01", 'X'},
    };
    // Bytes and letter are checked apart and without stopping, so one run shows every row that
    // differs and in which of the two.
    for (const auto& [text, bytes, want] : cases) {
        char letter = '?';
        EXPECT_EQ(to_hex(bytes_of(text, &letter)), bytes) << text;
        EXPECT_EQ(letter, want) << text;
    }
}

TEST(O8085Operands, WordOperandsResolveOnPassTwo) {
    // Both operands are forward references. JMP takes 0 to 2, LXI 3 to 5 and NOP 6, so L is 7 and
    // T+1 is 5001H. Pass one must give JMP and LXI their full three bytes before it knows either
    // value, or L would be wrong.
    auto r = assemble(" JMP L\n LXI H,T+1\n NOP\nL: CALL L\nT EQU 5000H\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(to_hex(vorntest::hex_data(r.hex)), "C3 07 00 21 01 50 00 CD 07 00");

    r = assemble(" JMP NOWHERE\n NOP\n", {"-l"});
    // The undefined name still takes its two operand bytes: three for JMP and one for NOP.
    // Otherwise the code after the fault would move.
    EXPECT_EQ(vorntest::hex_data(r.hex).size(), 4u);
    auto lines = vorntest::listing_lines(r.lst);
    ASSERT_FALSE(lines.empty());
    // There is no ORG here, so the faulty JMP is the first listing line. U marks the undefined
    // symbol.
    EXPECT_EQ(lines[0][0], 'U');
}

// ---- Round trip through dz80 (Debian package d52) in 8085 mode ----

// Upper case, no blanks, every number (and every dz80 label Xnnnn) as its
// decimal value.
std::string dz80_text(std::string s) {
    // Must come before the search, whose pattern knows only upper-case letters. The cast to
    // unsigned char is needed because toupper is undefined for negative values other than EOF.
    for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // One group for each form: a label of X and four hex digits, a hex number ending in H, and a
    // plain decimal. A hex number must begin with a digit, so register names such as A or B and
    // mnemonics such as ADD are left alone.
    static const std::regex num(R"(\bX([0-9A-F]{4})\b|\b([0-9][0-9A-F]*)H\b|\b([0-9]+)\b)");
    std::string t;
    // Blanks go only after the numbers are converted, since the pattern relies on word boundaries.
    // In RST7 there is none before the 7, so the number would no longer be found. X1214 becomes
    // 4628, and LXI B,X1214 ends as LXIB,4628.
    for (char ch : vorntest::numbers_in_decimal(s, num))
        if (!std::isspace(static_cast<unsigned char>(ch))) t += ch;
    return t;
}

// Checks the normaliser by itself, because the round trip compares only what it returns. The fixed
// results MVIA,218 and RST7 make sure that it keeps the values and does not merely turn both sides
// into the same text.
TEST(O8085Disassembly, NormaliseSpellings) {
    EXPECT_EQ(dz80_text("LXI\tB,X1214"), dz80_text("lxi b, 01214H"));
    EXPECT_EQ(dz80_text("MVI A,0DAH"), "MVIA,218");
    EXPECT_EQ(dz80_text("RST 7"), "RST7");
    EXPECT_EQ(dz80_text("JP\tX2215"), dz80_text("JP 02215H"));
}

TEST(O8085Disassembly, TableRoundTripsThroughDz80) {
    // Without a usable dz80 the test ends here, before anything is assembled or compared.
    if (!vorntest::tool_ready("dz80", "d52")) return;
    auto r = assemble(table_source(), {"-b"});
    // An empty binary would leave nothing to disassemble, so stop here instead of reporting a
    // mismatch for each row.
    ASSERT_FALSE(r.bin.empty());
    // What dz80 prints is thrown away; the result is read from the file t.d85 that it writes.
    auto listing = vorntest::run_disassembler("dz80 -85 -b -u -d t >/dev/null 2>&1", r.bin, "t.d85",
                                              vorntest::Control::all_code);
    // The same normaliser is handed to the reader of the listing and to the comparison, so the
    // spellings of dz80 and of the table meet in one form. Using it on one side only would make
    // equal instructions differ.
    auto code = vorntest::read_d52_listing(listing, dz80_text);
    vorntest::expect_disassembly(code, opcodes, dz80_text, r.bin.size());
}

// ---- The example program ----

TEST(O8085Example, Bin2decAssemblesClean) {
    // VORN_SOURCE_DIR must be defined by the build as a string literal, so the example is found
    // whatever directory the tests run in.
    auto r = vorntest::assemble_clean_file(std::string(VORN_SOURCE_DIR) + "/examples/8085-bin2dec.asm");
    // A source that yields no code could also assemble without errors, so some output is required
    // too.
    EXPECT_FALSE(vorntest::hex_data(r.hex).empty());
}

}  // namespace
