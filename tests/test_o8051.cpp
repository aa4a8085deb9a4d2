// Tests of the 8051 back end: every defined opcode, operand spellings, jump
// ranges, faulty operands, statement lengths, a round trip through an
// independent disassembler, and the example program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"

namespace {

using vorntest::assemble;
using vorntest::Case;
using vorntest::listing_lines;
using vorntest::parse_bytes;
using vorntest::to_hex;

// The 255 defined MCS-51 opcodes in opcode order (A5 is reserved), with their
// bytes from the Intel MCS-51 instruction set. Relative targets are written
// from "$" so that the bytes do not depend on the statement's address; AJMP
// and ACALL targets lie in the first 2 KB block.
const std::vector<Case> opcodes = {
    {"NOP", "00"},
    {"AJMP 0034H", "01 34"},
    {"LJMP 1234H", "02 12 34"},
    {"RR A", "03"},
    {"INC A", "04"},
    {"INC 35H", "05 35"},
    {"INC @R0", "06"},
    {"INC @R1", "07"},
    {"INC R0", "08"},
    {"INC R1", "09"},
    {"INC R2", "0A"},
    {"INC R3", "0B"},
    {"INC R4", "0C"},
    {"INC R5", "0D"},
    {"INC R6", "0E"},
    {"INC R7", "0F"},
    {"JBC 21H,$+20H", "10 21 1D"},
    {"ACALL 0056H", "11 56"},
    {"LCALL 2345H", "12 23 45"},
    {"RRC A", "13"},
    {"DEC A", "14"},
    {"DEC 36H", "15 36"},
    {"DEC @R0", "16"},
    {"DEC @R1", "17"},
    {"DEC R0", "18"},
    {"DEC R1", "19"},
    {"DEC R2", "1A"},
    {"DEC R3", "1B"},
    {"DEC R4", "1C"},
    {"DEC R5", "1D"},
    {"DEC R6", "1E"},
    {"DEC R7", "1F"},
    {"JB 22H,$+30H", "20 22 2D"},
    {"AJMP 0178H", "21 78"},
    {"RET", "22"},
    {"RL A", "23"},
    {"ADD A,#11H", "24 11"},
    {"ADD A,37H", "25 37"},
    {"ADD A,@R0", "26"},
    {"ADD A,@R1", "27"},
    {"ADD A,R0", "28"},
    {"ADD A,R1", "29"},
    {"ADD A,R2", "2A"},
    {"ADD A,R3", "2B"},
    {"ADD A,R4", "2C"},
    {"ADD A,R5", "2D"},
    {"ADD A,R6", "2E"},
    {"ADD A,R7", "2F"},
    {"JNB 23H,$-10H", "30 23 ED"},
    {"ACALL 019AH", "31 9A"},
    {"RETI", "32"},
    {"RLC A", "33"},
    {"ADDC A,#22H", "34 22"},
    {"ADDC A,38H", "35 38"},
    {"ADDC A,@R0", "36"},
    {"ADDC A,@R1", "37"},
    {"ADDC A,R0", "38"},
    {"ADDC A,R1", "39"},
    {"ADDC A,R2", "3A"},
    {"ADDC A,R3", "3B"},
    {"ADDC A,R4", "3C"},
    {"ADDC A,R5", "3D"},
    {"ADDC A,R6", "3E"},
    {"ADDC A,R7", "3F"},
    {"JC $+7FH", "40 7D"},
    {"AJMP 02BCH", "41 BC"},
    {"ORL 39H,A", "42 39"},
    {"ORL 3AH,#33H", "43 3A 33"},
    {"ORL A,#44H", "44 44"},
    {"ORL A,3BH", "45 3B"},
    {"ORL A,@R0", "46"},
    {"ORL A,@R1", "47"},
    {"ORL A,R0", "48"},
    {"ORL A,R1", "49"},
    {"ORL A,R2", "4A"},
    {"ORL A,R3", "4B"},
    {"ORL A,R4", "4C"},
    {"ORL A,R5", "4D"},
    {"ORL A,R6", "4E"},
    {"ORL A,R7", "4F"},
    {"JNC $-40H", "50 BE"},
    {"ACALL 02DEH", "51 DE"},
    {"ANL 3CH,A", "52 3C"},
    {"ANL 3DH,#55H", "53 3D 55"},
    {"ANL A,#66H", "54 66"},
    {"ANL A,3EH", "55 3E"},
    {"ANL A,@R0", "56"},
    {"ANL A,@R1", "57"},
    {"ANL A,R0", "58"},
    {"ANL A,R1", "59"},
    {"ANL A,R2", "5A"},
    {"ANL A,R3", "5B"},
    {"ANL A,R4", "5C"},
    {"ANL A,R5", "5D"},
    {"ANL A,R6", "5E"},
    {"ANL A,R7", "5F"},
    {"JZ $+10H", "60 0E"},
    {"AJMP 03F0H", "61 F0"},
    {"XRL 3FH,A", "62 3F"},
    {"XRL 40H,#77H", "63 40 77"},
    {"XRL A,#88H", "64 88"},
    {"XRL A,41H", "65 41"},
    {"XRL A,@R0", "66"},
    {"XRL A,@R1", "67"},
    {"XRL A,R0", "68"},
    {"XRL A,R1", "69"},
    {"XRL A,R2", "6A"},
    {"XRL A,R3", "6B"},
    {"XRL A,R4", "6C"},
    {"XRL A,R5", "6D"},
    {"XRL A,R6", "6E"},
    {"XRL A,R7", "6F"},
    {"JNZ $-20H", "70 DE"},
    {"ACALL 0312H", "71 12"},
    {"ORL C,24H", "72 24"},
    {"JMP @A+DPTR", "73"},
    {"MOV A,#99H", "74 99"},
    {"MOV 42H,#0AAH", "75 42 AA"},
    {"MOV @R0,#0BBH", "76 BB"},
    {"MOV @R1,#0CCH", "77 CC"},
    {"MOV R0,#10H", "78 10"},
    {"MOV R1,#11H", "79 11"},
    {"MOV R2,#12H", "7A 12"},
    {"MOV R3,#13H", "7B 13"},
    {"MOV R4,#14H", "7C 14"},
    {"MOV R5,#15H", "7D 15"},
    {"MOV R6,#16H", "7E 16"},
    {"MOV R7,#17H", "7F 17"},
    {"SJMP $+50H", "80 4E"},
    {"AJMP 0434H", "81 34"},
    {"ANL C,25H", "82 25"},
    {"MOVC A,@A+PC", "83"},
    {"DIV AB", "84"},
    {"MOV 44H,43H", "85 43 44"},
    {"MOV 45H,@R0", "86 45"},
    {"MOV 46H,@R1", "87 46"},
    {"MOV 47H,R0", "88 47"},
    {"MOV 48H,R1", "89 48"},
    {"MOV 49H,R2", "8A 49"},
    {"MOV 4AH,R3", "8B 4A"},
    {"MOV 4BH,R4", "8C 4B"},
    {"MOV 4CH,R5", "8D 4C"},
    {"MOV 4DH,R6", "8E 4D"},
    {"MOV 4EH,R7", "8F 4E"},
    {"MOV DPTR,#0ABCDH", "90 AB CD"},
    {"ACALL 0456H", "91 56"},
    {"MOV 26H,C", "92 26"},
    {"MOVC A,@A+DPTR", "93"},
    {"SUBB A,#0DDH", "94 DD"},
    {"SUBB A,4FH", "95 4F"},
    {"SUBB A,@R0", "96"},
    {"SUBB A,@R1", "97"},
    {"SUBB A,R0", "98"},
    {"SUBB A,R1", "99"},
    {"SUBB A,R2", "9A"},
    {"SUBB A,R3", "9B"},
    {"SUBB A,R4", "9C"},
    {"SUBB A,R5", "9D"},
    {"SUBB A,R6", "9E"},
    {"SUBB A,R7", "9F"},
    {"ORL C,/27H", "A0 27"},
    {"AJMP 0578H", "A1 78"},
    {"MOV C,28H", "A2 28"},
    {"INC DPTR", "A3"},
    {"MUL AB", "A4"},
    {"MOV @R0,50H", "A6 50"},
    {"MOV @R1,51H", "A7 51"},
    {"MOV R0,52H", "A8 52"},
    {"MOV R1,53H", "A9 53"},
    {"MOV R2,54H", "AA 54"},
    {"MOV R3,55H", "AB 55"},
    {"MOV R4,56H", "AC 56"},
    {"MOV R5,57H", "AD 57"},
    {"MOV R6,58H", "AE 58"},
    {"MOV R7,59H", "AF 59"},
    {"ANL C,/29H", "B0 29"},
    {"ACALL 059AH", "B1 9A"},
    {"CPL 2AH", "B2 2A"},
    {"CPL C", "B3"},
    {"CJNE A,#0EEH,$+40H", "B4 EE 3D"},
    {"CJNE A,5AH,$-30H", "B5 5A CD"},
    {"CJNE @R0,#1,$+10H", "B6 01 0D"},
    {"CJNE @R1,#2,$+11H", "B7 02 0E"},
    {"CJNE R0,#30H,$+20H", "B8 30 1D"},
    {"CJNE R1,#31H,$+20H", "B9 31 1D"},
    {"CJNE R2,#32H,$+20H", "BA 32 1D"},
    {"CJNE R3,#33H,$+20H", "BB 33 1D"},
    {"CJNE R4,#34H,$+20H", "BC 34 1D"},
    {"CJNE R5,#35H,$+20H", "BD 35 1D"},
    {"CJNE R6,#36H,$+20H", "BE 36 1D"},
    {"CJNE R7,#37H,$+20H", "BF 37 1D"},
    {"PUSH 5BH", "C0 5B"},
    {"AJMP 06BCH", "C1 BC"},
    {"CLR 2BH", "C2 2B"},
    {"CLR C", "C3"},
    {"SWAP A", "C4"},
    {"XCH A,5CH", "C5 5C"},
    {"XCH A,@R0", "C6"},
    {"XCH A,@R1", "C7"},
    {"XCH A,R0", "C8"},
    {"XCH A,R1", "C9"},
    {"XCH A,R2", "CA"},
    {"XCH A,R3", "CB"},
    {"XCH A,R4", "CC"},
    {"XCH A,R5", "CD"},
    {"XCH A,R6", "CE"},
    {"XCH A,R7", "CF"},
    {"POP 5DH", "D0 5D"},
    {"ACALL 06DEH", "D1 DE"},
    {"SETB 2CH", "D2 2C"},
    {"SETB C", "D3"},
    {"DA A", "D4"},
    {"DJNZ 5EH,$-7DH", "D5 5E 80"},
    {"XCHD A,@R0", "D6"},
    {"XCHD A,@R1", "D7"},
    {"DJNZ R0,$-10H", "D8 EE"},
    {"DJNZ R1,$-10H", "D9 EE"},
    {"DJNZ R2,$-10H", "DA EE"},
    {"DJNZ R3,$-10H", "DB EE"},
    {"DJNZ R4,$-10H", "DC EE"},
    {"DJNZ R5,$-10H", "DD EE"},
    {"DJNZ R6,$-10H", "DE EE"},
    {"DJNZ R7,$-10H", "DF EE"},
    {"MOVX A,@DPTR", "E0"},
    {"AJMP 07F0H", "E1 F0"},
    {"MOVX A,@R0", "E2"},
    {"MOVX A,@R1", "E3"},
    {"CLR A", "E4"},
    {"MOV A,5FH", "E5 5F"},
    {"MOV A,@R0", "E6"},
    {"MOV A,@R1", "E7"},
    {"MOV A,R0", "E8"},
    {"MOV A,R1", "E9"},
    {"MOV A,R2", "EA"},
    {"MOV A,R3", "EB"},
    {"MOV A,R4", "EC"},
    {"MOV A,R5", "ED"},
    {"MOV A,R6", "EE"},
    {"MOV A,R7", "EF"},
    {"MOVX @DPTR,A", "F0"},
    {"ACALL 0712H", "F1 12"},
    {"MOVX @R0,A", "F2"},
    {"MOVX @R1,A", "F3"},
    {"CPL A", "F4"},
    {"MOV 60H,A", "F5 60"},
    {"MOV @R0,A", "F6"},
    {"MOV @R1,A", "F7"},
    {"MOV R0,A", "F8"},
    {"MOV R1,A", "F9"},
    {"MOV R2,A", "FA"},
    {"MOV R3,A", "FB"},
    {"MOV R4,A", "FC"},
    {"MOV R5,A", "FD"},
    {"MOV R6,A", "FE"},
    {"MOV R7,A", "FF"},
};

// Address and object bytes of a statement listing line ("%c%05d %04X %02X ...\t").
struct Listed {
    // Stays -1 for a line that lists no address, a value that no real address can have.
    int addr = -1;
    std::vector<std::uint8_t> bytes;
};

// Reads the text between column 7, behind the error letter, the line number and a blank, and the
// tab before the source. The first field is the address and each further field is a byte or a
// word. Nearly every listing check in this file rests on it.
Listed parse_listed(const std::string& line) {
    Listed l;
    std::size_t tab = line.find('\t');
    // A tab before column 8 leaves no room for an address, so the line is returned as having none.
    // A line without a tab passes this test, because npos is larger than 8, and is read to its
    // end.
    if (line.size() < 8 || tab < 8) return l;
    std::istringstream in(line.substr(7, tab == std::string::npos ? std::string::npos : tab - 7));
    std::string tok;
    // A line without fields, or whose first field contains a "~", keeps address -1 and no bytes;
    // std::stoi is not tried on it.
    if (!(in >> tok) || tok.find('~') != std::string::npos) return l;
    l.addr = std::stoi(tok, nullptr, 16);
    while (in >> tok) {
        // Marks have to go before the length is looked at: a field with four digits is a word, and
        // a mark left on it would make it five characters long.
        while (!tok.empty() && !std::isxdigit(static_cast<unsigned char>(tok.back())))
            tok.pop_back();  // relocation mark
        int v = std::stoi(tok, nullptr, 16);
        // A word is listed with its high byte first and is split in that order, so 1234 adds 12
        // and then 34, as LJMP stores its target.
        if (tok.size() == 4) l.bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        l.bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
    return l;
}

// One statement behind an optional prelude, followed by a marker byte: what
// it emitted, its error letter and how far it moved the location counter.
struct Probe {
    // Holds the statement's bytes without the marker, in the spelling of the tables.
    std::string bytes;
    // The starting values of letter and advance match no case, so a probe that returns early fails
    // the comparison.
    char letter = '?';
    int advance = -1;
};

// The marker DB 0A5H serves two ends: its address shows how far the statement moved the location
// counter, and its byte shows where the statement's output stops. The prelude should emit nothing
// (ORG, EQU), since any bytes of its own would be counted as the statement's.
Probe probe(std::string_view stmt, std::string_view prelude = "") {
    std::string src(prelude);
    src += " ";
    src += stmt;
    src += "\n DB 0A5H\n";
    auto r = assemble(src, {"-l"});
    auto lines = listing_lines(r.lst);
    Probe p;
    if (lines.size() < 2) return p;
    // Counted from the end, because the prelude may put any number of lines in front: the marker
    // is the last line and the statement the one before it.
    const std::string& own = lines[lines.size() - 2];
    p.letter = own[0];
    // For CALL A, which emits 12 00 00, the marker stands three bytes further on and the advance
    // is 3.
    p.advance = parse_listed(lines.back()).addr - parse_listed(own).addr;
    auto data = vorntest::hex_data(r.hex);
    // Only a final A5 is removed. If it is missing, the text below takes the place of the bytes;
    // it equals no expected value, so the case fails with a readable message.
    if (!data.empty() && data.back() == 0xA5) {
        data.pop_back();
        p.bytes = to_hex(data);
    } else {
        p.bytes = "marker missing";
    }
    return p;
}

TEST(O8051Opcodes, TableCoversEveryDefinedOpcodeOnce) {
    vorntest::expect_each_opcode_once(opcodes, {0xA5});
}

TEST(O8051Opcodes, EveryOpcodeAssemblesToPublishedBytes) {
    auto r = assemble(vorntest::source_of(opcodes), {"-l"});
    ASSERT_EQ(r.status, 0);
    auto lines = listing_lines(r.lst);
    // Lines and entries are paired by index below, so the counts must match before the loop
    // starts.
    ASSERT_EQ(lines.size(), opcodes.size());
    auto image = vorntest::hex_image(r.hex);
    int addr = 0;
    for (std::size_t i = 0; i < opcodes.size(); ++i) {
        const auto& c = opcodes[i];
        SCOPED_TRACE(c.text);
        auto want = parse_bytes(c.bytes);
        EXPECT_EQ(lines[i][0], ' ') << lines[i];
        Listed l = parse_listed(lines[i]);
        // Compared with the sum of the published lengths so far, not with the line before, so an
        // error in length is reported at the next entry and at those behind it.
        EXPECT_EQ(l.addr, addr);
        EXPECT_EQ(to_hex(l.bytes), c.bytes);
        // The listing and the hex file are two outputs of the same run; checking only one would
        // miss a byte that is listed but not written, or the reverse.
        EXPECT_EQ(vorntest::image_bytes(image, addr, want.size()), c.bytes);
        addr += static_cast<int>(want.size());
    }
    EXPECT_EQ(image.size(), static_cast<std::size_t>(addr));
}

// ---- Round trip through the d52 disassembler ----

std::string upper(std::string s) {
    // The cast to unsigned char is required: std::toupper is undefined for negative values, which
    // a plain char can hold.
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A number as either tool writes it: 0x1F, 1FH, 0FFH, 31.
bool parse_number(const std::string& s, long& v) {
    // A number has to begin with a digit. That is what separates 0FFH from a name like ACC, and
    // why names and keywords come back as false with v untouched.
    if (s.empty() || !std::isdigit(static_cast<unsigned char>(s[0]))) return false;
    std::string digits = s;
    int base = 10;
    // Expects upper-case text, so the prefix is 0X here. It is tested before the H ending, and
    // either way 0X1F and 1FH both become 31.
    if (s.size() > 2 && s[0] == '0' && s[1] == 'X') {
        digits = s.substr(2);
        base = 16;
    } else if (s.back() == 'H') {
        digits = s.substr(0, s.size() - 1);
        base = 16;
    }
    if (digits.empty()) return false;
    // One digit outside the base rejects the whole text. std::stol alone would stop at that digit
    // and return the part before it.
    for (char c : digits)
        if (!(base == 16 ? std::isxdigit(static_cast<unsigned char>(c))
                         : std::isdigit(static_cast<unsigned char>(c))))
            return false;
    v = std::stol(digits, nullptr, base);
    return true;
}

// d52's names for direct and bit addresses of the SFRs.
const std::map<std::string, int> sfr_names = {
    {"P0", 0x80}, {"SP", 0x81}, {"DPL", 0x82}, {"DPH", 0x83}, {"P1", 0x90},
    {"P2", 0xA0}, {"P3", 0xB0}, {"PSW", 0xD0}, {"ACC", 0xE0}, {"B", 0xF0},
};

// Value of one operand body (no #, / or @), or the text when it is a keyword.
std::string norm_operand(const std::string& body, int addr) {
    // Brings an operand to a plain hexadecimal number where it can. The order of the branches
    // matters: "$", a label and a bit address each have a form of their own and must be tried
    // before the plain number, and what fits nowhere, such as A or A+DPTR, is returned as text.
    long v = 0;
    std::string b = body;
    // The table writes relative targets from "$" while the disassembly shows absolute ones, so the
    // statement's address is added here. A lone "$" is the address itself.
    if (b[0] == '$') {
        long off = 0;
        if (b.size() > 1) {
            // Position 1 holds the sign, so the distance starts at 2.
            if (!parse_number(b.substr(2), off)) return b;
            if (b[1] == '-') off = -off;
        }
        // Addresses wrap at 64 KB: $-10H at address 0 becomes 0xFFF0.
        v = (addr + off) & 0xFFFF;
    } else if (b.size() == 5 && b[0] == 'X' && parse_number("0X" + b.substr(1), v)) {
        // d52 label
    } else if (auto dot = b.find('.'); dot != std::string::npos) {
        // A bit address written as byte and bit number; the byte is an SFR name or a number.
        long byte_addr = 0;
        std::string head = b.substr(0, dot);
        if (auto it = sfr_names.find(head); it != sfr_names.end())
            byte_addr = it->second;
        else if (!parse_number(head, byte_addr))
            return b;
        long bitno = std::stol(b.substr(dot + 1));
        // From 80H up, the bit address is the byte address plus the bit number: P1.3 is 90H + 3 =
        // 93H. Below that, bits count from byte 20H, eight to a byte: 24H.1 is 4 * 8 + 1 = 21H,
        // the operand that the table writes for JBC.
        v = byte_addr >= 0x80 ? byte_addr + bitno : (byte_addr - 0x20) * 8 + bitno;
    } else if (auto it = sfr_names.find(b); it != sfr_names.end()) {
        v = it->second;
    } else if (b.size() == 5 && b.rfind("RB", 0) == 0 && b[3] == 'R') {
        // A register named by its bank is a direct address, with eight registers to a bank: RB1R3
        // is 1 * 8 + 3 = 0BH.
        v = (b[2] - '0') * 8 + (b[4] - '0');
    } else if (!parse_number(b, v)) {
        return b;
    }
    char out[16];
    // One spelling for all numbers, without leading zeros, so 05BH and 5BH compare as equal.
    std::snprintf(out, sizeof out, "0x%lX", v);
    return out;
}

// "MNEMONIC op,op" in one spelling for both the source and the disassembly.
std::string d52_text(const std::string& text, int addr) {
    // Upper case comes first, because the SFR names, the H ending and the X of a label are looked
    // up in capitals.
    std::string s = upper(text);
    if (auto semi = s.find(';'); semi != std::string::npos) s.erase(semi);
    std::istringstream in(s);
    std::string mnem;
    in >> mnem;
    // A first word ending in a colon is a label, and the mnemonic follows it.
    if (!mnem.empty() && mnem.back() == ':') in >> mnem;  // label
    std::string rest, piece;
    while (in >> piece) rest += piece;
    std::string out = mnem;
    std::istringstream ops(rest);
    std::string op;
    bool first = true;
    // Each operand is handled alone. CJNE A,#0EEH,$+40H at address 100H becomes "CJNE
    // A,#0xEE,0x140".
    while (std::getline(ops, op, ',')) {
        std::string prefix;
        // The signs #, / and @ are taken off so that the rest can be read as a number, and put
        // back in front of the result. They must survive, since ADD A,#11H and ADD A,11H are
        // different instructions.
        while (!op.empty() && (op[0] == '#' || op[0] == '/' || op[0] == '@')) {
            prefix += op[0];
            op.erase(0, 1);
        }
        out += first ? " " : ",";
        first = false;
        out += prefix + (op.empty() ? op : norm_operand(op, addr));
    }
    return out;
}

TEST(O8051Opcodes, DisassemblerAgrees) {
    // Without d52 the test ends here, before anything is compared.
    if (!vorntest::tool_ready("d52", "d52")) return;
    // d52 takes zero bytes at the edges of an image for unused memory, so a
    // CPL A goes before the NOP.
    auto r = assemble(" CPL A\n" + vorntest::source_of(opcodes), {"-b"});
    ASSERT_EQ(r.status, 0);
    ASSERT_FALSE(r.bin.empty());
    auto listing = vorntest::run_disassembler("d52 -b -d -u -n t.bin > d52.log 2>&1", r.bin, "t.d52");
    ASSERT_FALSE(listing.empty());
    // The 0 is the address a "$" in the disassembly would refer to; the table side gets the real
    // address of each statement in the loop below.
    auto by_addr =
        vorntest::read_d52_listing(listing, [](const std::string& s) { return d52_text(s, 0); });

    // The table starts behind the one byte of CPL A. Its relative jumps are written from "$", so
    // the shift does not change their bytes.
    int addr = 1;
    for (const auto& c : opcodes) {
        auto it = by_addr.find(addr);
        // An address at which the listing has no instruction is reported as a difference, not
        // skipped.
        std::string got = it == by_addr.end() ? "(nothing)" : it->second;
        EXPECT_EQ(got, d52_text(c.text, addr)) << c.text << " at " << addr;
        // Steps by the published length, so the disassembler must find an instruction boundary
        // exactly where the table has one.
        addr += static_cast<int>(parse_bytes(c.bytes).size());
    }
}

// ---- Operand spellings ----

struct Spelled {
    const char* text;
    const char* bytes;
    // The error letter in the first column of the listing line; a blank means that the statement
    // is clean.
    char letter;
};

TEST(O8051Operands, KeywordSpellings) {
    // Alternative spellings for the same bytes, then operands that are flagged. The @ may be
    // missing before A+PC and A+DPTR. Only R0 and R1 can be indirect, so @R2 and @R7 carry an R
    // and encode as the direct forms E8 and F8. 300 is 12CH, and its low byte 2C is emitted with
    // an O.
    const std::vector<Spelled> cases = {
        {"mov a,r7", "EF", ' '},
        {"Mov @r1,#0fh", "77 0F", ' '},
        {"movc a,@a+dptr", "93", ' '},
        {"MOVC A,A+PC", "83", ' '},
        {"JMP A+DPTR", "73", ' '},
        {"MUL @AB", "A4", ' '},
        {"movx @dptr,a", "F0", ' '},
        {"MOV\tA,\tR0", "E8", ' '},
        {"MOV 30H ,A", "F5 30", ' '},            // the expression takes the blank
        {"MOV 30H , #5", "75 30 05", ' '},
        {"RR A ; rotate", "03", ' '},
        {"NOP ;nothing", "00", ' '},
        {"MOV A,#'A'", "74 41", ' '},
        {"MOV R0,#LOW 1234H", "78 34", ' '},
        {"INC @35H", "05 35", ' '},               // "@" before an expression is dropped
        {"MOV A,@R2", "E8", 'R'},                 // read as R0
        {"MOV @R7,A", "F8", 'R'},
        {"MOV A,#300", "74 2C", 'O'},
    };
    for (const auto& c : cases) {
        Probe p = probe(c.text);
        EXPECT_EQ(p.bytes, c.bytes) << c.text;
        EXPECT_EQ(p.letter, c.letter) << c.text;
    }
}

TEST(O8051Operands, KeywordNeedsSeparatorBehindIt) {
    // Gives A a value as a symbol, so that the two readings produce different bytes: INC A is 04
    // as the keyword and 05 35 as the symbol. R8 names no register and is free for use as a
    // symbol. The EQU lines emit nothing and leave the probe's bytes alone.
    const char* prelude = "A EQU 35H\nR8 EQU 36H\nACC EQU 0E0H\n";
    // A semicolon right behind A does not end the keyword, while a blank or the line end does.
    // PUSH A and POP A emit the direct address E0 of the accumulator and not the 35H of the
    // symbol.
    const std::vector<Spelled> cases = {
        {"INC A;comment", "05 35", ' '},  // the symbol A
        {"INC A ;comment", "04", ' '},
        {"INC R8", "05 36", ' '},
        {"PUSH ACC", "C0 E0", ' '},
        {"PUSH A", "C0 E0", ' '},
        {"POP A", "D0 E0", ' '},
    };
    for (const auto& c : cases) {
        Probe p = probe(c.text, prelude);
        EXPECT_EQ(p.bytes, c.bytes) << c.text;
        EXPECT_EQ(p.letter, c.letter) << c.text;
    }
    // An A at the very end of the source, without a line end, is a symbol.
    auto r = assemble("A EQU 35H\n INC A", {"-l"});
    // Without a line end nothing separates the A from the end of the text, and the symbol's value
    // 35H is used.
    EXPECT_EQ(to_hex(vorntest::hex_data(r.hex)), "05 35");
}

TEST(O8051Operands, ByteRange) {
    // A byte operand may run from -128 to 255. Negative values are 16-bit numbers: 0FFFFH is -1
    // and fits, while -129 is FF7FH, gets an O and leaves 7F. The rule holds for data, direct and
    // bit addresses alike; DPTR takes all 16 bits.
    const std::vector<Spelled> cases = {
        {"MOV A,#0FFFFH", "74 FF", ' '},
        {"MOV A,#-1", "74 FF", ' '},
        {"MOV A,#-128", "74 80", ' '},
        {"MOV A,#-129", "74 7F", 'O'},
        {"MOV A,#256", "74 00", 'O'},
        {"MOV 100H,A", "F5 00", 'O'},
        {"MOV 30H,#1FFH", "75 30 FF", 'O'},
        {"MOV 130H,31H", "85 31 30", 'O'},
        {"CLR 1FFH", "C2 FF", 'O'},
        {"ORL C,/120H", "A0 20", 'O'},
        {"CJNE A,#256,$", "B4 00 FD", 'O'},
        {"JB 120H,$", "20 20 FD", 'O'},
        {"MOV DPTR,#0FFFFH", "90 FF FF", ' '},
        {"MOV DPTR,#1234H", "90 12 34", ' '},
    };
    for (const auto& c : cases) {
        Probe p = probe(c.text);
        EXPECT_EQ(p.bytes, c.bytes) << c.text;
        EXPECT_EQ(p.letter, c.letter) << c.text;
    }
}

// ---- Jumps ----

TEST(O8051Jumps, RelativeLimits) {
    // The probe stands at address 0, and SJMP counts from address 2: $+129 is 127 away and gives
    // 7F, $-126 is -128 away and gives 80. One step further on either side is flagged and emits 00
    // in place of a cut-off distance. 0FFF0H lies 18 below address 2 when the count wraps, which
    // gives EE.
    const std::vector<Spelled> cases = {
        {"SJMP $", "80 FE", ' '},
        {"SJMP $+129", "80 7F", ' '},
        {"SJMP $+130", "80 00", 'A'},
        {"SJMP $-126", "80 80", ' '},
        {"SJMP $-127", "80 00", 'A'},
        {"JNZ 0FFF0H", "70 EE", ' '},  // wraps at 64 KB
        // Three-byte jumps count from the address behind the third byte.
        {"JB 20H,$", "20 20 FD", ' '},
        {"JBC 20H,$+130", "10 20 7F", ' '},
        {"JNB 20H,$+131", "30 20 00", 'A'},
        {"JB 20H,$-125", "20 20 80", ' '},
        {"JB 20H,$-126", "20 20 00", 'A'},
        {"CJNE A,#5,$+130", "B4 05 7F", ' '},
        {"CJNE R7,#5,$+131", "BF 05 00", 'A'},
        {"CJNE @R1,#5,$-126", "B7 05 00", 'A'},
        {"DJNZ 30H,$", "D5 30 FD", ' '},
        {"DJNZ 30H,$-125", "D5 30 80", ' '},
        {"DJNZ 30H,$+131", "D5 30 00", 'A'},
        // DJNZ Rn is two bytes.
        {"DJNZ R2,$", "DA FE", ' '},
        {"DJNZ R1,$+129", "D9 7F", ' '},
        {"DJNZ R1,$+130", "D9 00", 'A'},
    };
    for (const auto& c : cases) {
        Probe p = probe(c.text);
        EXPECT_EQ(p.bytes, c.bytes) << c.text;
        EXPECT_EQ(p.letter, c.letter) << c.text;
    }
}

TEST(O8051Jumps, LabelsForwardAndBackward) {
    // TOP is 40H and FWD is 47H. JNB counts from 43H and stores 04, CJNE from 46H and stores 01,
    // DJNZ from 49H and stores F7, which is -9. LCALL and AJMP hold the addresses themselves.
    auto r = assemble(
        " ORG 40H\n"
        "TOP: JNB 21H,FWD\n"
        " CJNE A,#3,FWD\n"
        " NOP\n"
        "FWD: DJNZ R3,TOP\n"
        " LCALL FWD\n"
        " AJMP TOP\n",
        {"-l"});
    for (const auto& l : listing_lines(r.lst)) EXPECT_EQ(l[0], ' ') << l;
    EXPECT_EQ(to_hex(vorntest::hex_data(r.hex)),
              "30 21 04 B4 03 01 00 DB F7 12 00 47 01 40");
}

TEST(O8051Jumps, AbsoluteJumpsStayInTheirBlock) {
    struct Block {
        // Start address as source text, since it is pasted into an ORG line for the probe's
        // prelude.
        const char* org;
        const char* text;
        const char* bytes;
        char letter;
    };
    // The opcode is 01 for AJMP or 11 for ACALL plus target bits 8 to 10 moved up by five: 0123H
    // gives 21 23. For 0923H these bits are the same, so the bytes are too, and only the A tells
    // that the target lies in another block. At 07FEH the next address is 0800H, which makes 0800H
    // valid and 07FFH not.
    const std::vector<Block> cases = {
        {"0", "AJMP 0123H", "21 23", ' '},
        {"0", "AJMP 0923H", "21 23", 'A'},
        {"0", "ACALL 07FFH", "F1 FF", ' '},
        // The block is that of the address behind the instruction.
        {"07FEH", "AJMP 0800H", "01 00", ' '},
        {"07FEH", "AJMP 07FFH", "E1 FF", 'A'},
        {"07FDH", "ACALL 07FFH", "F1 FF", ' '},
        {"07FDH", "ACALL 0800H", "11 00", 'A'},
        {"0F000H", "ACALL 0F7FFH", "F1 FF", ' '},
        {"0F000H", "ACALL 07FFH", "F1 FF", 'A'},
    };
    for (const auto& c : cases) {
        Probe p = probe(c.text, std::string(" ORG ") + c.org + "\n");
        EXPECT_EQ(p.bytes, c.bytes) << c.text << " at " << c.org;
        EXPECT_EQ(p.letter, c.letter) << c.text << " at " << c.org;
    }
}

// ---- Generic JMP and CALL ----

// A JMP or CALL with the lines before it (backward targets, ORG) and after
// it (forward targets): its address, its bytes from the MCS-51 instruction
// set and the instruction they encode.
struct Generic {
    // Each line in it must end with a line end, because the first test below counts these to find
    // the statement in the listing.
    const char* before;
    const char* stmt;
    const char* after;
    int addr;
    const char* bytes;
    // Written with absolute targets, and used by the disassembler test.
    const char* form;
};

// The pairs sit on both sides of each limit. From 7EH the jump to 0 is -128 and stays SJMP; from
// 7FH it would be -129 and becomes AJMP. CALL 0800H is ACALL at 7FEH, where the next address is
// 800H, and LCALL at 7FDH, where it is 7FFH. T+FWD-FWD equals T, yet takes the long form because
// FWD is still unknown on pass 1.
const std::vector<Generic> generic = {
    // SJMP first, where it reaches: -128..127 from the address behind it.
    {"BACK: NOP\n", " JMP BACK", "", 1, "80 FD", "SJMP 0000H"},
    {"", " JMP $", "", 0, "80 FE", "SJMP 0000H"},
    {"", "HERE: JMP HERE", "", 0, "80 FE", "SJMP 0000H"},
    {"T: NOP\n ORG 7EH\n", " JMP T", "", 0x7E, "80 80", "SJMP 0000H"},
    {" ORG 102H\nT: NOP\n ORG 81H\n", " JMP T", "", 0x81, "80 7F", "SJMP 0102H"},
    {" ORG 7F0H\nT: NOP\n ORG 810H\n", " JMP T", "", 0x810, "80 DE", "SJMP 07F0H"},
    {"", " JMP 0040H", "", 0, "80 3E", "SJMP 0040H"},
    // Then AJMP, within the 2 KB block of the address behind it.
    {"T: NOP\n ORG 7FH\n", " JMP T", "", 0x7F, "01 00", "AJMP 0000H"},
    {" ORG 103H\nT: NOP\n ORG 81H\n", " JMP T", "", 0x81, "21 03", "AJMP 0103H"},
    {" ORG 100H\nT: NOP\n ORG 500H\n", " JMP T", "", 0x500, "21 00", "AJMP 0100H"},
    {"", " JMP 0700H", "", 0, "E1 00", "AJMP 0700H"},
    // LJMP for the rest, and for every target pass 1 did not know yet.
    {" ORG 100H\nT: NOP\n ORG 1000H\n", " JMP T", "", 0x1000, "02 01 00", "LJMP 0100H"},
    {"", " JMP 1234H", "", 0, "02 12 34", "LJMP 1234H"},
    {"", " JMP FWD", "FWD: NOP\n", 0, "02 00 03", "LJMP 0003H"},
    {"T: NOP\n", " JMP T+FWD-FWD", "FWD: NOP\n", 1, "02 00 00", "LJMP 0000H"},
    {"", " JMP @A+DPTR", "", 0, "73", "JMP @A+DPTR"},
    // CALL: ACALL within the block, else LCALL.
    {"T: NOP\n", " CALL T", "", 1, "11 00", "ACALL 0000H"},
    {"", " call 0123H", "", 0, "31 23", "ACALL 0123H"},
    {" ORG 234H\nT: NOP\n ORG 700H\n", " CALL T", "", 0x700, "51 34", "ACALL 0234H"},
    {" ORG 800H\nT: NOP\n ORG 7FEH\n", " CALL T", "", 0x7FE, "11 00", "ACALL 0800H"},
    {" ORG 0F000H\nT: NOP\n ORG 0F7F0H\n", " CALL T", "", 0xF7F0, "11 00", "ACALL 0F000H"},
    {" ORG 800H\nT: NOP\n ORG 7FDH\n", " CALL T", "", 0x7FD, "12 08 00", "LCALL 0800H"},
    {" ORG 100H\nT: NOP\n ORG 0F00H\n", " CALL T", "", 0xF00, "12 01 00", "LCALL 0100H"},
    {"", " CALL SUB", "SUB: RET\n", 0, "12 00 03", "LCALL 0003H"},
};

TEST(O8051Generic, ShortestFormThatReaches) {
    for (const auto& c : generic) {
        SCOPED_TRACE(c.stmt);
        std::string before = c.before;
        auto r = assemble(before + c.stmt + "\n" + c.after, {"-l"});
        auto lines = listing_lines(r.lst);
        // The number of line ends in front is the statement's index: with three lines before it,
        // the statement is lines[3].
        auto at = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
        ASSERT_LT(at, lines.size());
        for (const auto& l : lines) EXPECT_EQ(l[0], ' ') << l;  // M if the passes differ
        Listed l = parse_listed(lines[at]);
        EXPECT_EQ(l.addr, c.addr);
        EXPECT_EQ(to_hex(l.bytes), c.bytes);
        auto image = vorntest::hex_image(r.hex);
        // The listing already gave the length, and the hex file must hold the same bytes at that
        // address.
        EXPECT_EQ(vorntest::image_bytes(image, c.addr, l.bytes.size()), c.bytes);
    }
}

TEST(O8051Generic, BytesDisassembleToTheForm) {
    if (!vorntest::tool_ready("d52", "d52")) return;
    for (const auto& c : generic) {
        SCOPED_TRACE(c.stmt);
        auto bytes = parse_bytes(c.bytes);
        // Zero bytes fill the space up to the statement, so that it stands at its real address in
        // the image; short jumps depend on it, as their targets are computed from there. For the
        // case at 0F7F0H that is 63472 bytes.
        std::vector<std::uint8_t> image(static_cast<std::size_t>(c.addr));
        image.insert(image.end(), bytes.begin(), bytes.end());
        auto listing = vorntest::run_disassembler("d52 -b -d -u -n t.bin > d52.log 2>&1", image, "t.d52",
                                                  vorntest::Control::all_code);
        auto by_addr =
            vorntest::read_d52_listing(listing, [](const std::string& s) { return d52_text(s, 0); });
        auto it = by_addr.find(c.addr);
        // The expected form is normalised with the statement's address, and an address missing
        // from the listing fails as "(nothing)".
        EXPECT_EQ(it == by_addr.end() ? "(nothing)" : it->second, d52_text(c.form, c.addr));
    }
}

// Forward targets take the long form on both passes, so every label keeps
// its address.
TEST(O8051Generic, PassesAgreeOnEveryLength) {
    // Mixes both kinds of target. MAIN, SUB and FAR are forward and take three bytes each, so LOOP
    // falls on 6, SUB on 8 and MAIN on 9. The backward CALL SUB is then 11 08, and JMP START at
    // 0BH is 80 F3, 13 back from 0DH. From 1000H, START lies in another block and needs LJMP.
    auto r = assemble(
        "START: JMP MAIN\n"
        " CALL SUB\n"
        "LOOP: JMP LOOP\n"
        "SUB: RET\n"
        "MAIN: CALL SUB\n"
        " JMP START\n"
        " JMP FAR\n"
        " ORG 1000H\n"
        "FAR: JMP START\n",
        {"-l", "-s"});
    for (const auto& l : listing_lines(r.lst)) EXPECT_EQ(l[0], ' ') << l;
    auto image = vorntest::hex_image(r.hex);
    EXPECT_EQ(vorntest::image_bytes(image, 0, 16), "02 00 09 12 00 08 80 FE 22 11 08 80 F3 02 10 00");
    EXPECT_EQ(vorntest::image_bytes(image, 0x1000, 3), "02 00 00");
}

// A module's statements and labels are relocatable: only the long form links.
TEST(O8051Generic, ModuleTakesTheLongForm) {
    // In an absolute program, JMP BACK from address 1 would be 80 FD, as the first generic case
    // shows. In a module even this near target, a constant address and "$" give three bytes each,
    // so the last jump stands at 0DH.
    auto r = assemble(
        " EXTERN EXT\n"
        "BACK: NOP\n"
        " JMP BACK\n"
        " CALL BACK\n"
        " CALL EXT\n"
        " JMP 0010H\n"
        " JMP $\n",
        {"-r", "-l"});
    auto lines = listing_lines(r.lst);
    ASSERT_EQ(lines.size(), 7u);
    const std::vector<const char*> want = {"02 00 00", "12 00 00", "12 00 00", "02 00 10", "02 00 0D"};  // an external: its addend, 0
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(lines[i + 2][0], ' ') << lines[i + 2];
        EXPECT_EQ(to_hex(parse_listed(lines[i + 2]).bytes), want[i]) << lines[i + 2];
    }
}

// ---- Faulty statements ----

TEST(O8051Errors, WrongOperandsAreFlagged) {
    // A flagged statement still emits bytes, and the cases pin them down: ADD R3 comes out as ADD
    // A,R3 (2B), a missing jump target as 00, and an undefined JMP target takes the long form like
    // a forward one. The letter tells a wrong operand (R) from one that is not there or not
    // recognised (V) and from text left over (X).
    const std::vector<Spelled> cases = {
        // Class-1 rows take exactly their own operand.
        {"RR R0", "03", 'R'},
        {"RL 30H", "23", 'R'},
        {"SWAP", "C4", 'R'},
        {"MUL A", "A4", 'R'},
        {"JMP @A+PC", "73", 'R'},
        // JMP takes a bare target or @A+DPTR; CALL only a target.
        {"JMP A", "73", 'R'},
        {"JMP #5", "73", 'R'},
        {"JMP @30H", "73", 'R'},
        {"JMP", "73", 'R'},
        {"CALL A", "12 00 00", 'R'},
        {"CALL @A+DPTR", "12 00 00", 'R'},
        {"CALL", "12 00 00", 'R'},
        {"JMP NOWHERE", "02 00 00", 'U'},
        {"NOP 5", "00", 'R'},
        {"RET A", "22", 'R'},
        // First operands the mnemonic does not take on its own.
        {"ADD R3", "2B", 'R'},
        {"XCH R0,A", "C8", 'R'},
        {"INC A,R0", "08", 'R'},
        {"ADD A", "24", 'R'},
        {"SETB A", "D2", 'R'},
        {"PUSH R0", "C4", 'R'},
        {"CPL @R0", "B4", 'R'},
        {"INC #5", "04", 'R'},
        {"INC /20H", "04", 'R'},
        {"DEC DPTR", "14", 'R'},
        {"ADD DPTR,#1234H", "24 12 34", 'R'},
        // A second operand that is missing, or sits behind white space.
        {"MOV A", "E4", 'V'},
        {"MOV A ,R0", "E4", 'V'},
        {"MOV R1", "E9", 'V'},
        {"MOVX @R1", "E3", 'V'},
        {"MOV 30H", "E4 30", 'V'},
        {"CLR C ,A", "C3", 'R'},
        // Combinations that no form of the mnemonic has.
        {"MOV A,C", "E4", 'R'},
        {"MOV C,A", "E4", 'R'},
        {"MOV R0,R1", "E4", 'R'},
        {"MOV @R0,R1", "E4", 'R'},
        {"MOV C,/20H", "D0 20", 'R'},
        {"XRL C,20H", "92 20", 'R'},
        {"MOVX @R0,#5", "76 05", 'R'},
        {"MOVX A,R0", "E4", 'R'},
        {"XCHD A,R0", "D8", 'R'},
        {"XCH A,#5", "C4 05", 'R'},
        {"INC 30H,A", "02 30", 'R'},
        {"ADD 30H,#5", "23 30 05", 'R'},
        {"MOV 30H,/20H", "E4", 'R'},
        {"ORL 30H,31H", "44", 'V'},
        {"ADD 30H,R0", "24", 'V'},
        {"MOV A,@A+DPTR", "E4", 'V'},
        {"MOVC A,@DPTR", "83", 'V'},
        {"MOV @DPTR,A", "E4", 'V'},
        // CJNE, DJNZ and the bit jumps.
        {"CJNE A,R0,$", "B4 00 FD", 'R'},
        {"CJNE R0,30H,$", "B8 30 FD", 'R'},
        {"CJNE R0,#5", "B8 05 00", 'R'},
        {"CJNE A", "B4 00 00", 'R'},
        {"CJNE 30H,#5,$", "B4 05 FD", 'R'},
        {"DJNZ R0", "D4 00 00", 'R'},
        {"DJNZ A,$", "D5 00 FD", 'R'},
        {"JB A,$", "20 00 FD", 'R'},
        {"JB 20H", "20 20 00", 'R'},
        // Text that is left over.
        {"MOV A,R0 R1", "E8", 'X'},
        {"CLR A B", "E4", 'X'},
        {"SJMP $,5", "80 FE", 'X'},
    };
    for (const auto& c : cases) {
        Probe p = probe(c.text);
        EXPECT_EQ(p.bytes, c.bytes) << c.text;
        EXPECT_EQ(p.letter, c.letter) << c.text;
        // Checks the location counter apart from the bytes: if a faulty statement moved it by
        // another amount than it emitted, each label behind it would be wrong.
        EXPECT_EQ(p.advance, static_cast<int>(parse_bytes(c.bytes).size())) << c.text;
    }
}

// Every mnemonic with every operand kind, alone, in pairs and before a jump
// target: each line's listed bytes reach the object file at its address, and
// the next line starts right behind them.
TEST(O8051Errors, EveryStatementAdvancesByWhatItEmits) {
    const std::vector<std::string> mnemonics = {
        "NOP", "AJMP", "LJMP", "RR", "INC", "JBC", "ACALL", "LCALL", "RRC", "DEC", "JB",
        "RET", "RL", "ADD", "JNB", "RETI", "RLC", "ADDC", "JC", "ORL", "JNC", "ANL",
        "JZ", "XRL", "JNZ", "JMP", "CALL", "MOV", "SJMP", "MOVC", "DIV", "SUBB", "MUL", "CPL",
        "CJNE", "PUSH", "CLR", "SWAP", "XCH", "POP", "SETB", "DA", "XCHD", "DJNZ", "MOVX"};
    const std::vector<std::string> operands = {
        "A", "R0", "R7", "@R0", "@R1", "@R5", "C", "#5", "30H", "/20H", "DPTR", "@DPTR",
        "@A+DPTR", "@A+PC", "AB", "$"};
    // The empty field tests the mnemonic alone. Each of the 16 operands adds itself, a form with a
    // blank before the comma, and 16 pairs with and without a target, 545 fields in all. At three
    // bytes each that is 1635 bytes for one mnemonic, but 73575 for all 45, more than 64 KB.
    std::vector<std::string> fields = {""};
    for (const auto& a : operands) {
        fields.push_back(a);
        fields.push_back(a + " ,A");
        for (const auto& b : operands) {
            fields.push_back(a + "," + b);
            fields.push_back(a + "," + b + ",$");
        }
    }
    // One program per mnemonic keeps every address below 10000H.
    for (const auto& m : mnemonics) {
        SCOPED_TRACE(m);
        std::string src;
        for (const auto& f : fields) src += " " + m + " " + f + "\n";
        src += " DB 0A5H\n";
        auto r = assemble(src, {"-l"});
        // Many of these statements are faulty, so success is not expected; only status 1 ends the
        // test.
        ASSERT_NE(r.status, 1);
        auto lines = listing_lines(r.lst);
        // One line for each field and one for the marker. The marker gives the last statement a
        // line behind it whose address can be checked.
        ASSERT_EQ(lines.size(), fields.size() + 1);
        auto image = vorntest::hex_image(r.hex);
        // Stops after five differences for one mnemonic, since a single fault in its handling
        // tends to repeat over hundreds of fields.
        int failures = 0;
        for (std::size_t i = 0; i + 1 < lines.size() && failures < 5; ++i) {
            Listed l = parse_listed(lines[i]);
            Listed next = parse_listed(lines[i + 1]);
            // Requires at least one byte, so on this processor even a faulty statement may not
            // come out empty, unlike on the 8048, where MOV #5,A emits nothing.
            bool ok = !l.bytes.empty() && next.addr == l.addr + static_cast<int>(l.bytes.size());
            // Looks up each listed byte in the hex file at its own address; the first one that is
            // missing or different ends the search.
            for (std::size_t k = 0; ok && k < l.bytes.size(); ++k) {
                auto it = image.find(l.addr + static_cast<int>(k));
                ok = it != image.end() && it->second == l.bytes[k];
            }
            if (!ok) {
                ++failures;
                ADD_FAILURE() << lines[i] << "next: " << lines[i + 1];
            }
        }
    }
}

// ---- The example program ----

TEST(O8051Example, AssemblesWithoutErrors) {
    auto r = vorntest::assemble_clean_file(std::string(VORN_SOURCE_DIR) + "/examples/8051-echo.asm");
    // A floor on the length of the listing, so that an empty or cut-off program cannot count as
    // clean.
    ASSERT_GT(listing_lines(r.lst).size(), 40u);
    auto image = vorntest::hex_image(r.hex);
    // Reset and timer 0 vectors: long jumps into the program.
    EXPECT_EQ(image[0x00], 0x02);
    // 02 is the opcode of LJMP, and 0BH is where the 8051 continues on a timer 0 interrupt, so the
    // jump has to start at exactly this address.
    EXPECT_EQ(image[0x0B], 0x02);
}

}  // namespace
