// Intel 8085 back end: mnemonic table and instruction encoders.
#include <array>
#include <string_view>

#include "vorn.h"

namespace vorn {

namespace {

// Class word: length (low two bits), register operand form, immediate operand.
constexpr int REG_MASK = 0x1C;
constexpr int REG_DST = 0x04;     // register into bits 3-5
constexpr int REG_PAIR = 0x08;    // register pair into bits 4-5
constexpr int REG_DSTSRC = 0x0C;  // destination bits 3-5, source bits 0-2
constexpr int REG_SRC = 0x10;     // register into bits 0-2
constexpr int REG_RST = 0x14;     // restart number into bits 3-5
constexpr int IMM_MASK = 0xE0;
constexpr int IMM_BYTE = 0x20;
constexpr int IMM_WORD = 0x40;

// Operand checks: which spellings a row accepts.
constexpr int PAIR_SP = 0x100;   // pair 3 is SP
constexpr int PAIR_PSW = 0x200;  // pair 3 is PSW
constexpr int PAIR_BD = 0x400;   // B or D only
constexpr int NOT_MM = 0x800;    // not both operands M

constexpr int C_NONE = 0x01;
constexpr int C_DST = 0x05;
constexpr int C_PAIR = 0x09;
constexpr int C_DSTSRC = 0x0D;
constexpr int C_SRC = 0x11;
constexpr int C_RST = 0x15;
constexpr int C_BYTE = 0x22;
constexpr int C_DSTBYTE = 0x26;
constexpr int C_WORD = 0x43;
constexpr int C_PAIRWORD = 0x4B;

struct Row {
    std::string_view name;
    int opcode;
    int cls;
};

// The documented set and the ten undocumented instructions the 8085
// executes (ARHL, DSUB, JK/JX5, JNK/JNX5, LDHI, LDSI, LHLX, RDEL, RSTV, SHLX),
// in alphabetical order.
constexpr std::array<Row, 92> optab{{
    {"ACI", 0xCE, C_BYTE},
    {"ADC", 0x88, C_SRC},
    {"ADD", 0x80, C_SRC},
    {"ADI", 0xC6, C_BYTE},
    {"ANA", 0xA0, C_SRC},
    {"ANI", 0xE6, C_BYTE},
    {"ARHL", 0x10, C_NONE},
    {"CALL", 0xCD, C_WORD},
    {"CC", 0xDC, C_WORD},
    {"CM", 0xFC, C_WORD},
    {"CMA", 0x2F, C_NONE},
    {"CMC", 0x3F, C_NONE},
    {"CMP", 0xB8, C_SRC},
    {"CNC", 0xD4, C_WORD},
    {"CNZ", 0xC4, C_WORD},
    {"CP", 0xF4, C_WORD},
    {"CPE", 0xEC, C_WORD},
    {"CPI", 0xFE, C_BYTE},
    {"CPO", 0xE4, C_WORD},
    {"CZ", 0xCC, C_WORD},
    {"DAA", 0x27, C_NONE},
    {"DAD", 0x09, C_PAIR | PAIR_SP},
    {"DCR", 0x05, C_DST},
    {"DCX", 0x0B, C_PAIR | PAIR_SP},
    {"DI", 0xF3, C_NONE},
    {"DSUB", 0x08, C_NONE},
    {"EI", 0xFB, C_NONE},
    {"HLT", 0x76, C_NONE},
    {"IN", 0xDB, C_BYTE},
    {"INR", 0x04, C_DST},
    {"INX", 0x03, C_PAIR | PAIR_SP},
    {"JC", 0xDA, C_WORD},
    {"JK", 0xFD, C_WORD},
    {"JM", 0xFA, C_WORD},
    {"JMP", 0xC3, C_WORD},
    {"JNC", 0xD2, C_WORD},
    {"JNK", 0xDD, C_WORD},
    {"JNX5", 0xDD, C_WORD},
    {"JNZ", 0xC2, C_WORD},
    {"JP", 0xF2, C_WORD},
    {"JPE", 0xEA, C_WORD},
    {"JPO", 0xE2, C_WORD},
    {"JX5", 0xFD, C_WORD},
    {"JZ", 0xCA, C_WORD},
    {"LDA", 0x3A, C_WORD},
    {"LDAX", 0x0A, C_PAIR | PAIR_BD},
    {"LDHI", 0x28, C_BYTE},
    {"LDSI", 0x38, C_BYTE},
    {"LHLD", 0x2A, C_WORD},
    {"LHLX", 0xED, C_NONE},
    {"LXI", 0x01, C_PAIRWORD | PAIR_SP},
    {"MOV", 0x40, C_DSTSRC | NOT_MM},
    {"MVI", 0x06, C_DSTBYTE},
    {"NOP", 0x00, C_NONE},
    {"ORA", 0xB0, C_SRC},
    {"ORI", 0xF6, C_BYTE},
    {"OUT", 0xD3, C_BYTE},
    {"PCHL", 0xE9, C_NONE},
    {"POP", 0xC1, C_PAIR | PAIR_PSW},
    {"PUSH", 0xC5, C_PAIR | PAIR_PSW},
    {"RAL", 0x17, C_NONE},
    {"RAR", 0x1F, C_NONE},
    {"RC", 0xD8, C_NONE},
    {"RDEL", 0x18, C_NONE},
    {"RET", 0xC9, C_NONE},
    {"RIM", 0x20, C_NONE},
    {"RLC", 0x07, C_NONE},
    {"RM", 0xF8, C_NONE},
    {"RNC", 0xD0, C_NONE},
    {"RNZ", 0xC0, C_NONE},
    {"RP", 0xF0, C_NONE},
    {"RPE", 0xE8, C_NONE},
    {"RPO", 0xE0, C_NONE},
    {"RRC", 0x0F, C_NONE},
    {"RST", 0xC7, C_RST},
    {"RSTV", 0xCB, C_NONE},
    {"RZ", 0xC8, C_NONE},
    {"SBB", 0x98, C_SRC},
    {"SBI", 0xDE, C_BYTE},
    {"SHLD", 0x22, C_WORD},
    {"SHLX", 0xD9, C_NONE},
    {"SIM", 0x30, C_NONE},
    {"SPHL", 0xF9, C_NONE},
    {"STA", 0x32, C_WORD},
    {"STAX", 0x02, C_PAIR | PAIR_BD},
    {"STC", 0x37, C_NONE},
    {"SUB", 0x90, C_SRC},
    {"SUI", 0xD6, C_BYTE},
    {"XCHG", 0xEB, C_NONE},
    {"XRA", 0xA8, C_SRC},
    {"XRI", 0xEE, C_BYTE},
    {"XTHL", 0xE3, C_NONE},
}};

// Sorted, without a name twice.
static_assert([] {
    for (std::size_t i = 1; i < optab.size(); ++i)
        if (!(optab[i - 1].name < optab[i].name)) return false;
    return true;
}());

// Spelling of the last register pair read, for the row's operand checks.
enum class Pair { B, D, H, SP, PSW, A, BAD };
Pair lastpair = Pair::BAD;

// A register name must stand alone: a name character right after it means
// two operands run together (MOV AB) or a longer word (INX HL).
void endname() {
    if (is_sym(getchr(0))) error |= ERR_SYNTAX;
}

// Passes the character at cptr unless the line (or a comment) ends there.
int takechr() {
    int c = getUchr(0);
    if (c != 0 && c != comment1) ++cptr;
    return c;
}

// One register letter: B C D E H L M A, 0 to 7.
int bytreg8() {
    whitespacec();
    int c = takechr();
    switch (c) {
    case 'B': endname(); return 0;
    case 'C': endname(); return 1;
    case 'D': endname(); return 2;
    case 'E': endname(); return 3;
    case 'H': endname(); return 4;
    case 'L': endname(); return 5;
    case 'M': endname(); return 6;
    case 'A': endname(); return 7;
    default: error |= ERR_REGISTER; return 0;
    }
}

// One register pair: B D H, and 3 for SP, PSW and A.
int wrdreg8() {
    whitespacec();
    int c = takechr();
    lastpair = Pair::BAD;
    int code = 0;
    switch (c) {
    case 'B': lastpair = Pair::B; code = 0; break;
    case 'D': lastpair = Pair::D; code = 1; break;
    case 'H': lastpair = Pair::H; code = 2; break;
    case 'A': lastpair = Pair::A; code = 3; break;
    case 'S':
        if (getUchr(0) == 'P') {
            ++cptr;
            lastpair = Pair::SP;
            code = 3;
        }
        break;
    case 'P':
        if (getUchr(0) == 'S') {
            ++cptr;
            code = 3;
            if (getUchr(0) == 'W') {
                ++cptr;
                lastpair = Pair::PSW;
            }
        }
        break;
    default: break;
    }
    if (lastpair == Pair::BAD)
        error |= ERR_REGISTER;
    else
        endname();
    return code;
}

// Whether the pair just read names what the row's text means by its code.
bool pair_fits(int cls) {
    switch (lastpair) {
    case Pair::B:
    case Pair::D: return true;
    case Pair::H: return !(cls & PAIR_BD);
    case Pair::SP: return (cls & PAIR_SP) != 0;
    case Pair::PSW: return (cls & PAIR_PSW) != 0;
    case Pair::A:
    case Pair::BAD: return false;
    }
    return false;
}

}  // namespace

int getopcodex(std::string_view mnemonic) { return table_row(optab, mnemonic); }

void getoperandx(int index) {
    if (index < 0 || index >= static_cast<int>(optab.size())) return;
    const Row& row = optab[static_cast<std::size_t>(index)];
    const int cls = row.cls;
    opcode = row.opcode;
    opflag = cls;
    operand_type = FMT_OP;

    switch (cls & REG_MASK) {
    case REG_DST: opcode |= bytreg8() << 3; break;
    case REG_PAIR: {
        opcode |= wrdreg8() << 4;
        // The pair's code is kept; only a wrong spelling is reported.
        if (lastpair != Pair::BAD && !pair_fits(cls)) error |= ERR_REGISTER;
        break;
    }
    case REG_DSTSRC: {
        int dst = bytreg8();
        int src = bytreg8();
        if ((cls & NOT_MM) && dst == 6 && src == 6) error |= ERR_REGISTER;
        opcode |= dst << 3 | src;
        break;
    }
    case REG_SRC: opcode |= bytreg8(); break;
    case REG_RST: {
        int n = absolute(expression());
        if (n > 7) {
            error |= ERR_VALUE;
            n = 0;
        }
        opcode |= n << 3;
        break;
    }
    default: break;
    }

    switch (cls & IMM_MASK) {
    case IMM_BYTE:
        whitespacec();
        byte = linked(check_byte(expression()));
        operand_type = FMT_OPBYTE;
        break;
    case IMM_WORD:
        whitespacec();
        word = linked(expression());
        operand_type = FMT_OPWORD;
        break;
    default: break;
    }

    advance(format_length(operand_type));
}

}  // namespace vorn
