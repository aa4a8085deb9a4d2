// Tests of the 8048 back end: every documented instruction form, operand
// spelling, faulty operands, page and range checks, lengths, and a round
// trip through an independent disassembler.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <sstream>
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

// Every documented 8048 instruction form with every register, port, bank
// and page variant, bytes from the Intel MCS-48 instruction set. Assembled
// from address 0 in this order: the conditional jumps come first so that
// they and their targets stand in page 0.
const std::vector<Case> published = {
    {"JB0 0010H", "12 10"},
    {"JB1 0013H", "32 13"},
    {"JB2 0016H", "52 16"},
    {"JB3 0019H", "72 19"},
    {"JB4 001CH", "92 1C"},
    {"JB5 001FH", "B2 1F"},
    {"JB6 0022H", "D2 22"},
    {"JB7 0025H", "F2 25"},
    {"JC 0028H", "F6 28"},
    {"JNC 002DH", "E6 2D"},
    {"JZ 0032H", "C6 32"},
    {"JNZ 0037H", "96 37"},
    {"JT0 003CH", "36 3C"},
    {"JNT0 0041H", "26 41"},
    {"JT1 0046H", "56 46"},
    {"JNT1 004BH", "46 4B"},
    {"JF0 0050H", "B6 50"},
    {"JF1 0055H", "76 55"},
    {"JTF 005AH", "16 5A"},
    {"JNI 005FH", "86 5F"},
    {"DJNZ R0,0064H", "E8 64"},
    {"DJNZ R1,006BH", "E9 6B"},
    {"DJNZ R2,0072H", "EA 72"},
    {"DJNZ R3,0079H", "EB 79"},
    {"DJNZ R4,0080H", "EC 80"},
    {"DJNZ R5,0087H", "ED 87"},
    {"DJNZ R6,008EH", "EE 8E"},
    {"DJNZ R7,0095H", "EF 95"},
    {"JMP 0045H", "04 45"},
    {"JMP 0146H", "24 46"},
    {"JMP 0247H", "44 47"},
    {"JMP 0348H", "64 48"},
    {"JMP 0449H", "84 49"},
    {"JMP 054AH", "A4 4A"},
    {"JMP 064BH", "C4 4B"},
    {"JMP 074CH", "E4 4C"},
    {"CALL 009AH", "14 9A"},
    {"CALL 0199H", "34 99"},
    {"CALL 0298H", "54 98"},
    {"CALL 0397H", "74 97"},
    {"CALL 0496H", "94 96"},
    {"CALL 0595H", "B4 95"},
    {"CALL 0694H", "D4 94"},
    {"CALL 0793H", "F4 93"},
    {"JMPP @A", "B3"},
    {"RET", "83"},
    {"RETR", "93"},
    {"ADD A,R0", "68"},
    {"ADD A,R1", "69"},
    {"ADD A,R2", "6A"},
    {"ADD A,R3", "6B"},
    {"ADD A,R4", "6C"},
    {"ADD A,R5", "6D"},
    {"ADD A,R6", "6E"},
    {"ADD A,R7", "6F"},
    {"ADD A,@R0", "60"},
    {"ADD A,@R1", "61"},
    {"ADD A,#34H", "03 34"},
    {"ADDC A,R0", "78"},
    {"ADDC A,R1", "79"},
    {"ADDC A,R2", "7A"},
    {"ADDC A,R3", "7B"},
    {"ADDC A,R4", "7C"},
    {"ADDC A,R5", "7D"},
    {"ADDC A,R6", "7E"},
    {"ADDC A,R7", "7F"},
    {"ADDC A,@R0", "70"},
    {"ADDC A,@R1", "71"},
    {"ADDC A,#34H", "13 34"},
    {"ANL A,R0", "58"},
    {"ANL A,R1", "59"},
    {"ANL A,R2", "5A"},
    {"ANL A,R3", "5B"},
    {"ANL A,R4", "5C"},
    {"ANL A,R5", "5D"},
    {"ANL A,R6", "5E"},
    {"ANL A,R7", "5F"},
    {"ANL A,@R0", "50"},
    {"ANL A,@R1", "51"},
    {"ANL A,#34H", "53 34"},
    {"ORL A,R0", "48"},
    {"ORL A,R1", "49"},
    {"ORL A,R2", "4A"},
    {"ORL A,R3", "4B"},
    {"ORL A,R4", "4C"},
    {"ORL A,R5", "4D"},
    {"ORL A,R6", "4E"},
    {"ORL A,R7", "4F"},
    {"ORL A,@R0", "40"},
    {"ORL A,@R1", "41"},
    {"ORL A,#34H", "43 34"},
    {"XRL A,R0", "D8"},
    {"XRL A,R1", "D9"},
    {"XRL A,R2", "DA"},
    {"XRL A,R3", "DB"},
    {"XRL A,R4", "DC"},
    {"XRL A,R5", "DD"},
    {"XRL A,R6", "DE"},
    {"XRL A,R7", "DF"},
    {"XRL A,@R0", "D0"},
    {"XRL A,@R1", "D1"},
    {"XRL A,#34H", "D3 34"},
    {"INC A", "17"},
    {"DEC A", "07"},
    {"CLR A", "27"},
    {"CPL A", "37"},
    {"DA A", "57"},
    {"SWAP A", "47"},
    {"RL A", "E7"},
    {"RLC A", "F7"},
    {"RR A", "77"},
    {"RRC A", "67"},
    {"IN A,P1", "09"},
    {"OUTL P1,A", "39"},
    {"ANL P1,#0F1H", "99 F1"},
    {"ORL P1,#0DH", "89 0D"},
    {"IN A,P2", "0A"},
    {"OUTL P2,A", "3A"},
    {"ANL P2,#0F2H", "9A F2"},
    {"ORL P2,#0EH", "8A 0E"},
    {"INS A,BUS", "08"},
    {"OUTL BUS,A", "02"},
    {"ANL BUS,#7FH", "98 7F"},
    {"ORL BUS,#80H", "88 80"},
    {"MOVD A,P4", "0C"},
    {"MOVD P4,A", "3C"},
    {"ANLD P4,A", "9C"},
    {"ORLD P4,A", "8C"},
    {"MOVD A,P5", "0D"},
    {"MOVD P5,A", "3D"},
    {"ANLD P5,A", "9D"},
    {"ORLD P5,A", "8D"},
    {"MOVD A,P6", "0E"},
    {"MOVD P6,A", "3E"},
    {"ANLD P6,A", "9E"},
    {"ORLD P6,A", "8E"},
    {"MOVD A,P7", "0F"},
    {"MOVD P7,A", "3F"},
    {"ANLD P7,A", "9F"},
    {"ORLD P7,A", "8F"},
    {"INC R0", "18"},
    {"INC R1", "19"},
    {"INC R2", "1A"},
    {"INC R3", "1B"},
    {"INC R4", "1C"},
    {"INC R5", "1D"},
    {"INC R6", "1E"},
    {"INC R7", "1F"},
    {"INC @R0", "10"},
    {"INC @R1", "11"},
    {"DEC R0", "C8"},
    {"DEC R1", "C9"},
    {"DEC R2", "CA"},
    {"DEC R3", "CB"},
    {"DEC R4", "CC"},
    {"DEC R5", "CD"},
    {"DEC R6", "CE"},
    {"DEC R7", "CF"},
    {"CLR C", "97"},
    {"CPL C", "A7"},
    {"CLR F0", "85"},
    {"CPL F0", "95"},
    {"CLR F1", "A5"},
    {"CPL F1", "B5"},
    {"MOV A,R0", "F8"},
    {"MOV A,R1", "F9"},
    {"MOV A,R2", "FA"},
    {"MOV A,R3", "FB"},
    {"MOV A,R4", "FC"},
    {"MOV A,R5", "FD"},
    {"MOV A,R6", "FE"},
    {"MOV A,R7", "FF"},
    {"MOV A,@R0", "F0"},
    {"MOV A,@R1", "F1"},
    {"MOV A,#0AAH", "23 AA"},
    {"MOV R0,A", "A8"},
    {"MOV R1,A", "A9"},
    {"MOV R2,A", "AA"},
    {"MOV R3,A", "AB"},
    {"MOV R4,A", "AC"},
    {"MOV R5,A", "AD"},
    {"MOV R6,A", "AE"},
    {"MOV R7,A", "AF"},
    {"MOV @R0,A", "A0"},
    {"MOV @R1,A", "A1"},
    {"MOV R0,#3", "B8 03"},
    {"MOV R1,#13", "B9 0D"},
    {"MOV R2,#23", "BA 17"},
    {"MOV R3,#33", "BB 21"},
    {"MOV R4,#43", "BC 2B"},
    {"MOV R5,#53", "BD 35"},
    {"MOV R6,#63", "BE 3F"},
    {"MOV R7,#73", "BF 49"},
    {"MOV @R0,#0C1H", "B0 C1"},
    {"MOV @R1,#0C2H", "B1 C2"},
    {"MOV A,PSW", "C7"},
    {"MOV PSW,A", "D7"},
    {"XCH A,R0", "28"},
    {"XCH A,R1", "29"},
    {"XCH A,R2", "2A"},
    {"XCH A,R3", "2B"},
    {"XCH A,R4", "2C"},
    {"XCH A,R5", "2D"},
    {"XCH A,R6", "2E"},
    {"XCH A,R7", "2F"},
    {"XCH A,@R0", "20"},
    {"XCH A,@R1", "21"},
    {"XCHD A,@R0", "30"},
    {"XCHD A,@R1", "31"},
    {"MOVX A,@R0", "80"},
    {"MOVX A,@R1", "81"},
    {"MOVX @R0,A", "90"},
    {"MOVX @R1,A", "91"},
    {"MOVP A,@A", "A3"},
    {"MOVP3 A,@A", "E3"},
    {"MOV A,T", "42"},
    {"MOV T,A", "62"},
    {"STRT T", "55"},
    {"STRT CNT", "45"},
    {"STOP TCNT", "65"},
    {"EN TCNTI", "25"},
    {"DIS TCNTI", "35"},
    {"EN I", "05"},
    {"DIS I", "15"},
    {"SEL RB0", "C5"},
    {"SEL RB1", "D5"},
    {"SEL MB0", "E5"},
    {"SEL MB1", "F5"},
    {"ENT0 CLK", "75"},
    {"NOP", "00"},
};

// The listing test and the round trip both assemble this one program, so an entry's address is the
// byte count of the entries before it: JB1, behind the two bytes of JB0, stands at 0002H. New
// entries belong behind the conditional jumps, whose targets are written as page 0 addresses.
std::string table_source() { return vorntest::source_of(published); }

// What one case compares: the object bytes as text, such as "96 00", and the error flags of the
// listing combined into one number. Empty bytes together with nonzero bits stand for a statement
// that was flagged and emitted nothing.
struct Outcome {
    std::string bytes;
    int bits;
};

// Assembles `src` (one or more lines) and returns its bytes and error bits.
Outcome outcome(const std::string& src) {
    // Bytes are taken from the hex file and flags from the listing, so both outputs have to agree
    // with the case. The text goes in unchanged, which lets a caller leave out the final line end.
    auto r = assemble(src, {"-l", "-v"});
    return {to_hex(vorntest::hex_data(r.hex)), vorntest::all_error_bits(r.lst)};
}

// Each flag is a bit of its own, so a statement with two faults still compares as one number: R |
// X is 0x041. In the cases below R marks a register or operand the instruction lacks, X text that
// does not parse, V a missing value, O a value too large for a byte and A a jump target out of
// reach.
constexpr int X = 0x001, O = 0x004, V = 0x008, A = 0x020, R = 0x040;

// ---- The instruction set ----

TEST(O8048Opcodes, TableCoversEveryDocumentedOpcodeOnce) {
    // The opcodes in this list have no entry in the table: 230 entries and these 26 values add up
    // to the 256 possible first bytes. An opcode that gains a table entry has to leave this list
    // at the same time.
    vorntest::expect_each_opcode_once(published, {0x01, 0x06, 0x0B, 0x22, 0x33, 0x38, 0x3B, 0x63, 0x66,
                                                  0x73, 0x82, 0x87, 0x8B, 0x9B, 0xA2, 0xA6, 0xB7, 0xC0,
                                                  0xC1, 0xC2, 0xC3, 0xD6, 0xE0, 0xE1, 0xE2, 0xF3});
}

TEST(O8048Opcodes, EveryDocumentedFormAssembles) {
    auto r = assemble(table_source(), {"-l"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");  // no faulty line
    auto image = vorntest::hex_image(r.hex);
    auto lines = vorntest::listing_lines(r.lst);
    // The loop pairs listing line i with table entry i, which only works if each statement yields
    // exactly one listing line. A different count stops the test here, before lines[i] could run
    // past the end.
    ASSERT_EQ(lines.size(), published.size());
    // Expected address, advanced by the published lengths and not by what was assembled. One
    // statement of the wrong length therefore shows up in the address check of the entry behind
    // it.
    int addr = 0;
    for (std::size_t i = 0; i < published.size(); ++i) {
        const auto want = parse_bytes(published[i].bytes);
        // Reads the hex file at the expected address, so right bytes in the wrong place fail as
        // well.
        EXPECT_EQ(vorntest::image_bytes(image, addr, want.size()), published[i].bytes)
            << published[i].text;
        EXPECT_EQ(lines[i][0], ' ') << lines[i];
        // The address is four hex digits at column 7, behind the error letter, the five-digit line
        // number and a blank.
        EXPECT_EQ(std::stoi(lines[i].substr(7, 4), nullptr, 16), addr) << lines[i];
        addr += static_cast<int>(want.size());
    }
    // With every entry found in its place, an equal size means that the hex file holds no byte
    // beyond those of the table.
    EXPECT_EQ(image.size(), static_cast<std::size_t>(addr));
}

// Every statement emits as many bytes as it moves the location counter,
// faulty ones included: the DB $ behind it must hold the address that
// follows the bytes before it.
TEST(O8048Opcodes, EmittedLengthMatchesLocationCounter) {
    // Valid forms come from the table; the faulty ones below matter as much, because some of them
    // emit nothing (MOV #5,A) while others still emit a full instruction (JMP 1000H gives 04 00).
    // In both cases the location counter has to follow the bytes.
    std::vector<std::string> stmts;
    for (const auto& c : published) stmts.push_back(c.text);
    for (const char* s :
         {"MOV #5,A", "MOV ,A", "MOV X,A", "MOV", "MOV R0", "MOV R0,R1", "MOV @R0,PSW",
          "MOV R1,T", "MOV R2,#", "MOV PSW", "MOV T", "MOV A", "MOV A,X", "INC", "INC B",
          "DEC @R0", "DEC X", "CLR", "CLR F2", "CLR B", "CPL F", "CPL CY", "ADD R0,A",
          "XRL P1,#1", "ANL", "ANL P1", "ORL BUSY,#1", "ANL X,#1", "DJNZ A,L", "DJNZ",
          "DJNZ R1", "SEL", "SEL X", "SEL RB2", "EN", "EN X", "DIS TCNT", "STRT", "STRT C",
          "STRT X", "MOVD", "MOVD A", "MOVD A,B", "MOVD P4", "ANLD A,P4", "MOVX", "MOVX A",
          "MOVX @R0", "XCHD @R0,A", "OUTL", "OUTL X,A", "OUTL P1", "IN", "IN A", "IN B,P1",
          "IN A,BUS", "NOP 5", "RET A", "MOVP", "JMP", "JMP 1000H", "JNZ", "JC 0300H",
          "XCH A,#5", "ADD A,PSW", "ADD AX,R3"})
        stmts.push_back(s);
    for (const auto& s : stmts) {
        // For JMP 1000H the data is 04 00 12: two bytes from 10H, then DB $ at 12H storing its own
        // address. For MOV #5,A it is just 10. The start at 10H leaves the statement and its
        // marker inside page 0.
        auto r = assemble(" ORG 10H\n " + s + "\n DB $\n");
        auto data = vorntest::hex_data(r.hex);
        // n is unsigned, so an empty result has to stop the test before 1 is subtracted from its
        // size.
        ASSERT_GE(data.size(), 1u) << s;
        std::size_t n = data.size() - 1;
        EXPECT_EQ(data[n], 0x10 + n) << s;
    }
}

// ---- Operand spelling ----

TEST(O8048Operands, PublishedSpellingsAssembleClean) {
    // Spellings that must give the same bytes as the plain form without a flag. Blanks, tabs, a
    // comma or even two commas separate operands, so ADD A R3 and ADD A,,R3 are both 6B, and a
    // comment may follow the last operand directly. Byte values run from -128 (80) to 0FFH (FF).
    const std::vector<Case> cases = {
        {"add a,r3", "6B"},
        {"ADD A R3", "6B"},
        {"ADD A , R3", "6B"},
        {"ADD A,,R3", "6B"},
        {"ADD\tA,\tR3", "6B"},
        {"Mov a,@r1", "F1"},
        {"clr f0", "85"},
        {"Cpl F1", "B5"},
        {"sel rb1", "D5"},
        {"Sel Mb1", "F5"},
        {"movp3 a,@a", "E3"},
        {"ins a, bus", "08"},
        {"Outl Bus,A", "02"},
        {"outl p2 , a", "3A"},
        {"mov psw , a", "D7"},
        {"mov t,a", "62"},
        {"movx @r1 ,a", "91"},
        {"movd p7 a", "3F"},
        {"anld p5,a", "9D"},
        {"jmpp @a", "B3"},
        {"en tcnti", "25"},
        {"strt cnt", "45"},
        {"stop tcnt ; halt", "65"},
        {"ent0 clk;clock out", "75"},
        {"RETR ; comment", "93"},
        {"NOP;", "00"},
        {"SWAP A;nibbles", "47"},
        {"ANL P1 , #0FEH", "99 FE"},
        {"orl bus,#1", "88 01"},
        {"MOV A,#-1", "23 FF"},
        {"MOV A,#-128", "23 80"},
        {"MOV A,#0FFH", "23 FF"},
        {"MOV A,#'0'", "23 30"},
        {"MOV R7,#LOW 1234H", "BF 34"},
        {"MOV @R0,#HIGH 1234H", "B0 12"},
        {"ADD A,#1", "03 01"},
        {"DJNZ R0 , $", "E8 00"},
        {"JMP $", "04 00"},
        {"CALL 0FFFH", "F4 FF"},
        {"JMP 0800H", "04 00"},
        {"JMP 0A45H", "44 45"},
    };
    for (const auto& c : cases) {
        // Starts as a character that differs from the expected blank, so a letter left unset
        // cannot pass for a clean line.
        char letter = '?';
        EXPECT_EQ(to_hex(bytes_of(c.text, &letter)), c.bytes) << c.text;
        EXPECT_EQ(letter, ' ') << c.text;
    }
}

// Statements the letter rules would turn into another instruction keep the
// bytes those rules give and are flagged; operands a handler does not take
// at all emit nothing; text left behind the operands is a syntax error.
TEST(O8048Operands, FaultyOperands) {
    // A register number keeps only its low bits: R8 encodes as R0 (F8), R9 as R1 (69), and @R3,
    // with one bit, as @R1 (21). In "MOV A,R" the line end 0AH is read as the digit, and its low
    // three bits, 2, give FA. A value that does not fit leaves its low byte: -129 is FF7FH and
    // emits 7F. A missing value emits 00.
    const std::vector<std::tuple<const char*, const char*, int>> cases = {
        // Registers and ports that do not exist.
        {"MOV A,R8", "F8", R},
        {"ADD A,R9", "69", R},
        {"INC R8", "18", R},
        {"DJNZ R9,$", "E9 00", R},
        {"MOV R8,#1", "B8 01", R},
        {"MOV A,@R2", "F0", R},
        {"XCH A,@R3", "21", R},
        {"MOVX @R2,A", "90", R},
        {"MOV A,R", "FA", R},  // the line end's low bits
        {"MOV A,R3X", "FB", R | X},
        {"IN A,P0", "08", R},
        {"IN A,P3", "0B", R},
        {"OUTL P0,A", "38", R},
        {"OUTL P3,A", "3B", R},
        {"ANL P0,#1", "98 01", R},
        {"ORL P3,#1", "8B 01", R},
        {"MOVD A,P3", "0B", R},
        {"MOVD P0,A", "38", R},
        {"ANLD P1,A", "99", R},
        {"ORLD P8,A", "88", R},
        // Forms that encode another instruction, and combinations the
        // instruction set lacks.
        {"XCH A,#5", "23 05", R},
        {"ADD A,PSW", "C7", R},
        {"XRL A,T", "42", R},
        {"DEC @R0", "C0", R},
        {"DEC @R1", "C1", R},
        {"ANLD A,P4", "0C", R},
        {"ORLD A,P7", "0F", R},
        {"XCHD @R0,A", "40", R},
        {"MOV R0,R1", "A8", R | X},
        {"MOV @R1,PSW", "A1", R | X},
        {"MOV R2,T", "AA", R | X},
        // Operand texts of the rows whose opcode holds the whole instruction.
        {"INS A,P1", "08", R | X},
        {"MOVP A,@R0", "A3", R | X},
        {"JMPP A", "B3", R | X},
        {"ENT0", "75", R},
        {"STOP T", "65", R | X},
        {"RL", "E7", R},
        {"NOP 5", "00", R | X},
        {"RET A", "83", R | X},
        {"SWAP A,B", "47", X},
        // Keywords that only begin with the right letters.
        {"ADD AX,R3", "", R | X},
        {"MOV ACC,#1", "", R | X},
        {"CLR CY", "97", R | X},
        {"SEL RB2", "C5", R},
        {"SEL MB3", "F5", R},
        {"SEL R1", "C5", R},
        {"EN TCNT", "25", R | X},
        {"DIS INT", "15", R | X},
        {"STRT TIMER", "55", R | X},
        {"MOV A,PSX", "C7", R | X},
        {"ORL BUSY,#1", "88 00", R | V | X},
        // Second operands that the first decides, missing or wrong.
        {"OUTL BUS,B", "02", R | X},
        {"OUTL P1", "39", R},
        {"MOVD P4", "3C", R},
        {"MOVX @R0", "90", R},
        {"MOV PSW", "D7", R},
        {"MOV T,R0", "62", R | X},
        // Operands the handler does not take.
        {"MOV #5,A", "", R | X},
        {"MOV ,A", "", R | X},
        {"MOV X,A", "", R | X},
        {"INC B", "", R | X},
        {"DEC", "", R},
        {"CLR", "", R},
        {"CLR F2", "", R | X},
        {"CPL B", "", R | X},
        {"ADD R0,A", "", R | X},
        {"XRL P1,#1", "", R | X},
        {"DJNZ A,L", "", R | X},
        {"IN B,P1", "", R | X},
        {"IN A,BUS", "", R | X},
        {"MOVX A,R0", "", R | X},
        {"MOVD B,P4", "", R | X},
        {"MOVD A,B", "", R | X},
        {"SEL A", "", R | X},
        {"EN A", "", R | X},
        {"STRT C", "", R | X},
        // Text left over.
        {"MOV A,R3 X", "FB", X},
        {"INC A,B", "17", X},
        {"JMP 100H 5", "24 00", X},
        // Values.
        {"ANL BUS", "98 00", V},
        {"ORL P1", "89 00", V},
        {"JMP", "04 00", V},
        {"JNZ", "96 00", V},
        {"MOV A,#", "23 00", V},
        {"DJNZ R1", "E9 00", V},
        {"MOV A,#100H", "23 00", O},
        {"MOV A,#-129", "23 7F", O},
        {"ORL P2,#1FFH", "8A FF", O},
        {"MOV R7,#256", "BF 00", O},
        {"MOV @R0,#0FF7FH", "B0 7F", O},
        {"ANL BUS,#300H", "98 00", O},
        {"ADD A,#1000", "03 E8", O},
        // Jump targets beyond the 4K program memory.
        {"JMP 1000H", "04 00", A},
        {"CALL 0FFFFH", "F4 FF", A},
    };
    for (const auto& [text, bytes, bits] : cases) {
        // The leading blank puts the mnemonic behind the label column, as in a normal source line.
        auto got = outcome(std::string(" ") + text + "\n");
        EXPECT_EQ(got.bytes, bytes) << text;
        // Compares the whole set of flags, so a case fails on an additional flag just as on a
        // missing one.
        EXPECT_EQ(got.bits, bits) << text;
    }
}

// A last line without a line end: the scanners must stop at the end of the
// text (the sanitizer build checks the reads).
TEST(O8048Operands, OperandsAtTheEndOfTheText) {
    // These sources end right behind the last character shown. With no line end to read, the
    // missing register digit counts as 0: "MOV A,R" gives F8 here, where the same text with a line
    // end gave FA. "DJNZ R" lacks both register and target and so carries two flags, R and V.
    const std::vector<std::tuple<const char*, const char*, int>> cases = {
        {" MOV A,R", "F8", R},   {" MOV A,@", "", R | X},     {" MOV A,@R", "F0", R},
        {" SEL R", "C5", R},     {" SEL MB", "E5", R},    {" IN A,P", "08", R},
        {" ANL BUS", "98 00", V}, {" CLR F", "", R | X},      {" OUTL BUS", "02", R},
        {" MOVD P", "38", R},    {" DJNZ R", "E8 00", R | V}, {" INS A,", "08", R},
        {" EN TC", "25", R},     {" MOV P", "", R | X},       {" MOV", "", R},
    };
    for (const auto& [src, bytes, bits] : cases) {
        // The source is passed on as it stands; adding a line end here, as the loop of the test
        // before does, would remove the very condition under test.
        auto got = outcome(src);
        EXPECT_EQ(got.bytes, bytes) << src;
        EXPECT_EQ(got.bits, bits) << src;
    }
}

// ---- Pages and ranges ----

// Conditional jumps and DJNZ reach the page of their address byte.
TEST(O8048Jumps, PageRule) {
    // JC at 1FEH has its address byte at 1FFH, still in page 1, so 01FFH is reached and 0200H is
    // not. A target outside the page is flagged, but its low byte is emitted all the same: JZ
    // 0123H at 200H gives C6 23.
    const std::vector<std::tuple<const char*, const char*, int>> cases = {
        {" ORG 200H\n JZ 0123H\n", "C6 23", A},
        {" ORG 200H\n JZ 02FFH\n", "C6 FF", 0},
        {" ORG 100H\n DJNZ R3,$\n", "EB 00", 0},
        {" ORG 100H\n DJNZ R3,0205H\n", "EB 05", A},
        {" ORG 1FEH\n JC 01FFH\n", "F6 FF", 0},
        {" ORG 1FEH\n JC 0200H\n", "F6 00", A},
        // At the last byte of a page the address byte lies in the next one.
        {" ORG 1FFH\n JC 0210H\n", "F6 10", 0},
        {" ORG 1FFH\n JC 01F0H\n", "F6 F0", A},
        {" ORG 1FFH\n DJNZ R0,0200H\n", "E8 00", 0},
        {" ORG 1FFH\n DJNZ R0,$\n", "E8 FF", A},
    };
    for (const auto& [src, bytes, bits] : cases) {
        auto got = outcome(src);
        EXPECT_EQ(got.bytes, bytes) << src;
        EXPECT_EQ(got.bits, bits) << src;
    }
    // The same rule for each conditional jump: from 300H the address byte lies at 301H, so 0410H
    // in page 4 must be flagged and 03F0H in page 3 must not. The DJNZ entry ends in a comma
    // because the target appended below is its second operand.
    for (const char* j : {"JB0", "JB1", "JB2", "JB3", "JB4", "JB5", "JB6", "JB7", "JC", "JNC",
                          "JZ", "JNZ", "JT0", "JNT0", "JT1", "JNT1", "JF0", "JF1", "JTF",
                          "JNI", "DJNZ R5,"}) {
        auto got = outcome(std::string(" ORG 300H\n ") + j + " 0410H\n");
        EXPECT_EQ(got.bits, A) << j;
        // Skips the two hex digits of the opcode, which differ from jump to jump; the low byte of
        // 0410H remains for all of them.
        EXPECT_EQ(got.bytes.substr(2), " 10") << j;
        got = outcome(std::string(" ORG 300H\n ") + j + " 03F0H\n");
        EXPECT_EQ(got.bits, 0) << j;
    }
}

// JMP and CALL carry address bits 8 to 10 in the opcode's top bits; bit 11
// comes from the memory bank that SEL MB0/MB1 chose, so 0800H-0FFFH are
// valid targets.
TEST(O8048Jumps, LongJumpsEncodeElevenBits) {
    // The opcode is 04 for JMP or 14 for CALL plus bits 8 to 10 of the target moved up by five.
    // For 0BCDH those bits are 3, which adds 60H and gives 64 CD and 74 CD. Bit 11 is dropped, so
    // 0800H encodes like 0000H, and it must not raise a flag.
    const std::vector<Case> cases = {
        {" JMP 00FFH\n CALL 00FFH\n", "04 FF 14 FF"},
        {" JMP 0100H\n CALL 0100H\n", "24 00 34 00"},
        {" JMP 06FFH\n CALL 06FFH\n", "C4 FF D4 FF"},
        {" JMP 07FFH\n CALL 07FFH\n", "E4 FF F4 FF"},
        {" JMP 0800H\n CALL 0800H\n", "04 00 14 00"},
        {" JMP 0BCDH\n CALL 0BCDH\n", "64 CD 74 CD"},
        {" JMP 0FFFH\n CALL 0FFFH\n", "E4 FF F4 FF"},
    };
    for (const auto& c : cases) {
        auto got = outcome(c.text);
        EXPECT_EQ(got.bytes, c.bytes) << c.text;
        EXPECT_EQ(got.bits, 0) << c.text;
    }
}

// Lengths do not depend on the pass: forward references assemble to the
// same addresses as backward ones.
TEST(O8048Jumps, ForwardReferences) {
    // START, TABLE, DONE, SUB and COUNT are used before they are defined. The loop stands at 0BH,
    // DONE at 11H, SUB at 13H and TABLE at 14H, which are the values in the expected bytes. The
    // gap that ORG 7 leaves does not appear there, since only data bytes are joined: 04 07 is
    // followed at once by BA 05.
    auto r = assemble(
        " ORG 0\n"
        " JMP START\n"
        " ORG 7\n"
        "START: MOV R2,#COUNT\n"
        " MOV A,#LOW TABLE\n"
        "LOOP: DJNZ R2,LOOP\n"
        " JNZ DONE\n"
        " CALL SUB\n"
        "DONE: JMP START\n"
        "SUB: RET\n"
        "TABLE: DB 1\n"
        "COUNT EQU 5\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(to_hex(vorntest::hex_data(r.hex)), "04 07 BA 05 23 14 EA 0B 96 11 14 13 04 07 83 01");
}

// ---- Round trip through d48 (Debian package d52) ----

// Lower case, blanks only between mnemonic and operands, every number (and
// every d48 label Xnnnn) as its decimal value.
std::string d48_text(std::string s) {
    // Lower case has to come first, since the pattern below matches only small x, h and a to f.
    // The cast is needed because std::tolower is undefined for negative char values.
    for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Three spellings in turn: a label of x and exactly four hex digits, a hex number that starts
    // with a digit and ends in h, and a plain decimal number. The word boundaries protect digits
    // inside names: the 3 of r3 and the 1 of jb1 follow a letter and stay as they are.
    static const std::regex num(R"(\bx([0-9a-f]{4})\b|\b([0-9][0-9a-f]*)h\b|\b([0-9]+)\b)");
    std::istringstream words(vorntest::numbers_in_decimal(s, num));
    std::string mnemonic, operands, w;
    // The first word is the mnemonic and keeps its blank; the later words are joined without one,
    // so "r3 , #21" becomes "r3,#21".
    words >> mnemonic;
    while (words >> w) operands += w;
    // A mnemonic that stands alone, such as RET, gets no trailing blank, which would make equal
    // texts differ.
    return operands.empty() ? mnemonic : mnemonic + " " + operands;
}

// Checks the normaliser itself: if it made different instructions equal, the round trip below
// would pass without proving anything.
TEST(O8048Disassembly, NormaliseSpellings) {
    EXPECT_EQ(d48_text("jb1\tX0013"), d48_text("JB1 0013H"));
    EXPECT_EQ(d48_text("anl\tp1,#0f1h"), "anl p1,#241");
    EXPECT_EQ(d48_text("MOV R3 , #21"), "mov r3,#21");
    EXPECT_EQ(d48_text("djnz\tr0,X0064"), "djnz r0,100");
    // Only the place of the blank tells these two apart, so numbers must be read while it is still
    // there.
    EXPECT_NE(d48_text("jb1 0013H"), d48_text("jb 10013H"));
}

TEST(O8048Disassembly, TableRoundTripsThroughD48) {
    // Without the disassembler the test ends here and compares nothing.
    if (!vorntest::tool_ready("d48", "d52")) return;
    // Uses the raw binary, so that file offsets are addresses and the labels d48 prints match the
    // absolute targets in the table.
    auto r = assemble(table_source(), {"-b"});
    ASSERT_FALSE(r.bin.empty());
    auto listing = vorntest::run_disassembler("d48 -b -d t >/dev/null 2>&1", r.bin, "t.d48",
                                              vorntest::Control::all_code);
    auto code = vorntest::read_d52_listing(listing, d48_text);
    // Table and disassembly go through the same d48_text, so differences in case, blanks and
    // number base drop out and only mnemonic and operands are compared.
    vorntest::expect_disassembly(code, published, d48_text, r.bin.size());
}

// ---- The example program ----

TEST(O8048Example, TickAssemblesClean) {
    auto r = vorntest::assemble_clean_file(std::string(VORN_SOURCE_DIR) + "/examples/8048-tick.asm");
    auto image = vorntest::hex_image(r.hex);
    // On a timer interrupt the 8048 continues at address 7, so the handler's first instruction
    // must lie exactly there; one byte more or less before it fails this check.
    EXPECT_EQ(image[0x07], 0xD5);  // the timer vector starts with SEL RB1
}

}  // namespace
