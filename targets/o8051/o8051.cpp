// Intel 8051 back end: mnemonic table, operand parser and instruction encoders.
#include <array>
#include <cstdint>
#include <string_view>

#include "vorn.h"

namespace vorn {

namespace {

// Encoder classes of optab rows.
constexpr int C_INHERENT = 1;
constexpr int C_RELATIVE = 2;
constexpr int C_LONG = 3;
constexpr int C_ABS11 = 4;
constexpr int C_MIXED = 5;
constexpr int C_CJNE = 6;
constexpr int C_BITJMP = 7;
constexpr int C_DJNZ = 8;
constexpr int C_GENERIC = 9;  // JMP, CALL: the shortest form that reaches

struct Row {
    std::string_view name;
    int opcode;
    int cls;
};

constexpr std::array<Row, 45> optab{{
    {"NOP", 0x00, C_INHERENT},  {"AJMP", 0x01, C_ABS11},    {"LJMP", 0x02, C_LONG},
    {"RR", 0x03, C_INHERENT},   {"INC", 0x04, C_MIXED},     {"JBC", 0x10, C_BITJMP},
    {"ACALL", 0x11, C_ABS11},   {"LCALL", 0x12, C_LONG},    {"RRC", 0x13, C_INHERENT},
    {"DEC", 0x14, C_MIXED},     {"JB", 0x20, C_BITJMP},     {"RET", 0x22, C_INHERENT},
    {"RL", 0x23, C_INHERENT},   {"ADD", 0x24, C_MIXED},     {"JNB", 0x30, C_BITJMP},
    {"RETI", 0x32, C_INHERENT}, {"RLC", 0x33, C_INHERENT},  {"ADDC", 0x34, C_MIXED},
    {"JC", 0x40, C_RELATIVE},   {"ORL", 0x44, C_MIXED},     {"JNC", 0x50, C_RELATIVE},
    {"ANL", 0x54, C_MIXED},     {"JZ", 0x60, C_RELATIVE},   {"XRL", 0x64, C_MIXED},
    {"JNZ", 0x70, C_RELATIVE},  {"JMP", 0x73, C_GENERIC},   {"MOV", 0xE4, C_MIXED},
    {"SJMP", 0x80, C_RELATIVE}, {"MOVC", 0x83, C_MIXED},    {"DIV", 0x84, C_INHERENT},
    {"SUBB", 0x94, C_MIXED},    {"MUL", 0xA4, C_INHERENT},  {"CPL", 0xB2, C_MIXED},
    {"CJNE", 0xB4, C_CJNE},     {"PUSH", 0xC0, C_MIXED},    {"CLR", 0xC2, C_MIXED},
    {"SWAP", 0xC4, C_INHERENT}, {"XCH", 0xC4, C_MIXED},     {"POP", 0xD0, C_MIXED},
    {"SETB", 0xD2, C_MIXED},    {"DA", 0xD4, C_INHERENT},   {"XCHD", 0xD4, C_MIXED},
    {"DJNZ", 0xD4, C_DJNZ},     {"MOVX", 0xE0, C_MIXED},    {"CALL", 0x12, C_GENERIC},
}};

// Base opcodes of the class-5 rows that the operand rules name.
constexpr int B_INC = 0x04;
constexpr int B_DEC = 0x14;
constexpr int B_MOV = 0xE4;
constexpr int B_MOVC = 0x83;
constexpr int B_MOVX = 0xE0;
constexpr int B_CPL = 0xB2;
constexpr int B_CLR = 0xC2;
constexpr int B_PUSH = 0xC0;
constexpr int B_POP = 0xD0;
constexpr int ACC_ADDR = 0xE0;  // direct address of the accumulator

// Opcodes of the forms that JMP and CALL choose from (JMP's row holds its
// indirect form, CALL's LCALL).
constexpr int OP_AJMP = 0x01;
constexpr int OP_LJMP = 0x02;
constexpr int OP_ACALL = 0x11;
constexpr int OP_LCALL = 0x12;
constexpr int OP_SJMP = 0x80;

// Operand kinds reported by opnd (0-7: Rn).
constexpr int K_IND = 10;    // @R0, @R1: 10 + i
constexpr int K_C = 20;
constexpr int K_ADPTR = 24;  // @A+DPTR
constexpr int K_APC = 25;    // @A+PC
constexpr int K_AB = 26;
constexpr int K_A = 30;
constexpr int K_IMM = 40;    // #data
constexpr int K_DIR = 50;    // direct or bit address
constexpr int K_DPTR = 60;
constexpr int K_NBIT = 70;   // /bit
constexpr int K_XDPTR = 80;  // @DPTR
constexpr int K_NONE = -1;   // no operand (class 1 rows without one)

bool is_rn(int k) { return k >= 0 && k <= 7; }
bool is_ind(int k) { return k == K_IND || k == K_IND + 1; }

// Operand forms of the class-5 mnemonics; each mnemonic takes a set of them.
enum Form : int {
    F_A, F_RN, F_IND, F_C, F_DIR, F_DPTR,
    F_A_RN, F_A_IND, F_A_IMM, F_A_DIR, F_A_CODE, F_A_XDPTR,
    F_RN_A, F_RN_IMM, F_RN_DIR,
    F_IND_A, F_IND_IMM, F_IND_DIR,
    F_C_BIT, F_C_NBIT,
    F_DIR_A, F_DIR_IMM, F_DIR_RN, F_DIR_IND, F_DIR_C, F_DIR_DIR,
    F_DPTR_IMM, F_XDPTR_A,
    F_BAD,  // combination outside every table; never legal
};

constexpr std::uint32_t fm(Form f) { return std::uint32_t{1} << f; }

constexpr std::uint32_t ARITH = fm(F_A_RN) | fm(F_A_IND) | fm(F_A_IMM) | fm(F_A_DIR);
constexpr std::uint32_t LOGIC = ARITH | fm(F_DIR_A) | fm(F_DIR_IMM);

struct Legal {
    int base;
    std::uint32_t forms;
};

// The published operand forms of each class-5 mnemonic, by base opcode.
constexpr std::array<Legal, 18> legal{{
    {0x04, fm(F_A) | fm(F_RN) | fm(F_IND) | fm(F_DIR) | fm(F_DPTR)},  // INC
    {0x14, fm(F_A) | fm(F_RN) | fm(F_IND) | fm(F_DIR)},               // DEC
    {0x24, ARITH},                                                    // ADD
    {0x34, ARITH},                                                    // ADDC
    {0x94, ARITH},                                                    // SUBB
    {0x44, LOGIC | fm(F_C_BIT) | fm(F_C_NBIT)},                       // ORL
    {0x54, LOGIC | fm(F_C_BIT) | fm(F_C_NBIT)},                       // ANL
    {0x64, LOGIC},                                                    // XRL
    {0xE4, ARITH | fm(F_RN_A) | fm(F_RN_IMM) | fm(F_RN_DIR) | fm(F_IND_A) | fm(F_IND_IMM) |
               fm(F_IND_DIR) | fm(F_C_BIT) | fm(F_DIR_A) | fm(F_DIR_IMM) | fm(F_DIR_RN) |
               fm(F_DIR_IND) | fm(F_DIR_C) | fm(F_DIR_DIR) | fm(F_DPTR_IMM)},  // MOV
    {0x83, fm(F_A_CODE)},                                                    // MOVC
    {0xE0, fm(F_A_IND) | fm(F_A_XDPTR) | fm(F_IND_A) | fm(F_XDPTR_A)},      // MOVX
    {0xB2, fm(F_A) | fm(F_C) | fm(F_DIR)},                                   // CPL
    {0xC2, fm(F_A) | fm(F_C) | fm(F_DIR)},                                   // CLR
    {0xD2, fm(F_C) | fm(F_DIR)},                                             // SETB
    {0xC0, fm(F_A) | fm(F_DIR)},                                             // PUSH
    {0xD0, fm(F_A) | fm(F_DIR)},                                             // POP
    {0xC4, fm(F_A_RN) | fm(F_A_IND) | fm(F_A_DIR)},                          // XCH
    {0xD4, fm(F_A_IND)},                                                     // XCHD
}};

// Every class-5 row has exactly one entry of legal forms.
constexpr bool legal_complete() {
    for (const auto& row : optab) {
        int n = 0;
        for (const auto& l : legal) n += l.base == row.opcode;
        if (row.cls == C_MIXED && n != 1) return false;
    }
    return true;
}
static_assert(legal_complete());

bool is_legal(int base, Form f) {
    for (const auto& l : legal)
        if (l.base == base) return (l.forms & fm(f)) != 0;
    return false;
}

int value = 0;  // kind of the operand opnd read last
int opval = 0;  // full 16-bit value of its expression (kinds 40, 50, 70)

// A keyword ends at white space or a comma; the end of the text does not count.
bool is_sep(int c) { return c == ',' || (c != 0 && is_white(c)); }

bool keyword(std::string_view k) {
    for (std::size_t i = 0; i < k.size(); ++i)
        if (getUchr(static_cast<int>(i)) != k[i]) return false;
    return is_sep(getchr(static_cast<int>(k.size())));
}

bool take_comma() {
    if (getchr(0) != ',') return false;
    ++cptr;
    return true;
}

// Next non-blank character is a comma: an operand follows that was not read.
bool more_operands() {
    whitespace();
    return getchr(0) == ',';
}

// Reads the keyword of one operand into `value`, or the prefix of an
// expression operand; true when its expression follows.
bool operand_head() {
    value = 0;
    whitespace();
    // Each keyword is tried only where its first character stands.
    int c = getUchr(0);
    if (c == 'A' && keyword("A")) {
        cptr += 1;
        value = K_A;
        return false;
    }
    if (c == 'C' && keyword("C")) {
        cptr += 1;
        value = K_C;
        return false;
    }
    if (c == 'D' && keyword("DPTR")) {
        cptr += 4;
        value = K_DPTR;
        return false;
    }
    if (c == '@') {
        ++cptr;
        value = K_IND;
        c = getUchr(0);
    }
    int d = getchr(1);
    if (c == 'R' && d >= '0' && d <= '7' && is_sep(getchr(2))) {
        cptr += 2;
        value += d - '0';
        if (!is_rn(value) && !is_ind(value)) {
            value = 0;
            error |= ERR_REGISTER;
        }
        return false;
    }
    if (c == '#') {
        ++cptr;
        value = K_IMM;
    } else if (c == '/') {
        ++cptr;
        value = K_NBIT;
    } else if (c == 'A' && keyword("A+DPTR")) {
        cptr += 6;
        value = K_ADPTR;
        return false;
    } else if (c == 'A' && keyword("A+PC")) {
        cptr += 4;
        value = K_APC;
        return false;
    } else if (c == 'A' && keyword("AB")) {
        cptr += 2;
        value = K_AB;
        return false;
    } else if (value == K_IND && c == 'D' && keyword("DPTR")) {
        cptr += 4;
        value = K_XDPTR;
        return false;
    } else {
        value = K_DIR;
    }
    return true;
}

// Reads an operand's expression; `wide` skips the byte range check (MOV
// DPTR,#data).
void operand_value(bool wide) {
    opval = expression() & 0xFFFF;
    byte = linked(wide ? opval & 0xFF : check_byte(opval));
}

// Reads one operand.
void opnd(bool wide = false) {
    if (operand_head()) operand_value(wide);
}

// The one operand a class-1 row takes, by opcode.
int inherent_operand(int op) {
    switch (op) {
    case 0x03: case 0x13: case 0x23: case 0x33: case 0xC4: case 0xD4: return K_A;
    case 0x84: case 0xA4: return K_AB;
    default: return K_NONE;
    }
}

void do_inherent_8051() {
    operand_type = FMT_OP;
    int want = inherent_operand(opcode);
    if (want == K_NONE) {
        whitespace();
        if (getchr(0) != 0 && getchr(0) != comment1) error |= ERR_REGISTER;
        return;
    }
    opnd();
    if (value != want) error |= ERR_REGISTER;
}

// Offset of a relative target; `len` is the instruction's length, the
// offset counts from the address behind it.
int relative_offset(int target, int len) { return (target - (ppc + len)) & 0xFFFF; }

bool in_relative_reach(int target, int len) {
    int sign = relative_offset(target, len) & 0xFF80;
    return sign == 0 || sign == 0xFF80;
}

void relative_to(int target, int len) {
    int offset = relative_offset(target, len);
    if (!in_relative_reach(target, len)) {
        error |= ERR_RANGE;
        offset = 0;
    }
    byte = static_cast<std::uint16_t>(offset & 0xFF);
    operand_type = FMT_OPBYTE;
}

void do_relative(int len) { relative_to(pc_relative(expression()), len); }

void long_to(int target) {
    word = linked(target);
    operand_type = FMT_OPWORDHI;
}

void do_word1() { long_to(expression()); }

// AJMP and ACALL reach the 2 KB block of the address behind them.
bool in_block(int target) { return ((ppc + 2) & 0xF800) == (target & 0xF800); }

void absolute_to(int target) {
    opcode = (opcode + ((target & 0x0700) >> 3)) & 0xFF;
    byte = static_cast<std::uint16_t>(target & 0xFF);
    if (!in_block(target)) error |= ERR_RANGE;
    operand_type = FMT_OPBYTE;
}

void do_11rel() { absolute_to(block_target(expression())); }

// JMP and CALL with a target: SJMP, AJMP or LJMP; ACALL or LCALL, the
// shortest that reaches. A target that pass 1 did not know by this line
// takes the long form on both passes. So does every target in a module: its
// statements stand in relocatable segments, where the linker places the
// target, the statement or both. JMP @A+DPTR is the indirect jump; any
// other operand is faulty.
void do_generic() {
    const bool call = opcode == OP_LCALL;
    whitespace();
    const int c = getchr(0);
    const bool bare = c != '@' && c != 0 && c != comment1 && c != ',';
    const bool expr = operand_head();
    if (!(expr && bare && value == K_DIR)) {
        if (expr) operand_value(false);
        operand_type = FMT_OP;
        if (call) long_to(0);
        if (call || value != K_ADPTR) error |= ERR_REGISTER;
        return;
    }
    expr_forward = false;
    const int target = expression();
    if (!expr_forward && outflag != OUT_REL) {
        if (!call && in_relative_reach(target, 2)) {
            opcode = OP_SJMP;
            relative_to(target, 2);
            return;
        }
        if (in_block(target)) {
            opcode = call ? OP_ACALL : OP_AJMP;
            absolute_to(target);
            return;
        }
    }
    opcode = call ? OP_LCALL : OP_LJMP;
    long_to(target);
}

void do_bitjmp() {
    opnd();
    if (value != K_DIR) error |= ERR_REGISTER;
    byte1 = byte;
    if (take_comma()) {
        do_relative(3);
    } else {
        byte = 0;
        error |= ERR_REGISTER;
    }
    operand_type = FMT_OPB1B;
}

void do_djnz() {
    opnd();
    int first = value;
    byte1 = byte;
    operand_type = FMT_OPB1B;
    if (!take_comma()) {
        byte = 0;
        error |= ERR_REGISTER;
        return;
    }
    if (is_rn(first)) {
        opcode = opcode + 4 + first;
        do_relative(2);
        return;
    }
    if (first != K_DIR) error |= ERR_REGISTER;
    opcode = opcode + 1;
    do_relative(3);
    operand_type = FMT_OPB1B;
}

void do_cjne() {
    opnd();
    int first = value;
    if (is_rn(first))
        opcode = opcode + 4 + first;
    else if (is_ind(first))
        opcode = opcode + 2 + (first & 1);
    else if (first != K_A)
        error |= ERR_REGISTER;
    operand_type = FMT_OPB1B;
    if (!take_comma()) {
        error |= ERR_REGISTER;
        return;
    }
    opnd();
    if (value == K_DIR && first == K_A)
        opcode = opcode + 1;
    else if (value != K_IMM)
        error |= ERR_REGISTER;
    byte1 = byte;
    if (!take_comma()) {
        byte = 0;
        error |= ERR_REGISTER;
        return;
    }
    do_relative(3);
    operand_type = FMT_OPB1B;
}

// ---- Class 5 ----

// Operand classes of the class-5 rules: what opnd reported, and the three
// selectors of a rule's second operand.
enum Op : int {
    O_RN, O_IND, O_C, O_A, O_IMM, O_DIR, O_NBIT, O_DPTR, O_XDPTR, O_ADPTR, O_APC, O_AB,
    O_NONE,  // no comma behind the first operand
    O_ANY,   // any operand class, O_NONE among them
    O_SKIP,  // the second operand is not read
};

Op op_class(int kind) {
    if (is_rn(kind)) return O_RN;
    if (is_ind(kind)) return O_IND;
    switch (kind) {
    case K_C: return O_C;
    case K_A: return O_A;
    case K_IMM: return O_IMM;
    case K_DIR: return O_DIR;
    case K_NBIT: return O_NBIT;
    case K_DPTR: return O_DPTR;
    case K_XDPTR: return O_XDPTR;
    case K_ADPTR: return O_ADPTR;
    case K_APC: return O_APC;
    default: return O_AB;
    }
}

// Register number of an Rn or @Ri kind.
int reg_number(int kind) { return is_ind(kind) ? kind - K_IND : kind; }

constexpr int ANY = -1;  // a rule for every class-5 mnemonic

// Register number added to a rule's opcode.
enum Reg : int { R_NONE, R_FIRST, R_SECOND };

// What a rule does beyond the opcode and the format.
enum Then : int {
    T_NONE,
    T_DEST,      // byte = the first operand's address (MOV dir,Rn/@Ri/C)
    T_ACC,       // byte = the accumulator's direct address (PUSH A, POP A)
    T_WORD,      // word = the immediate's 16 bits (DPTR,#data)
    T_VALUE,     // a faulty form: Operand value error
    T_REGISTER,  // a faulty form: Invalid register definition
};

// One operand combination of the class-5 mnemonics. `only` is the base
// opcode of the one mnemonic the rule applies to, and `opcode` then is the
// opcode itself; a rule for ANY mnemonic gives the offset to the base opcode.
// The first rule that fits the mnemonic and both operands applies; one of
// form F_BAD is a combination that no mnemonic has and is always flagged.
struct Rule {
    int only;
    Op first;
    Op second;
    int opcode;
    Reg reg;
    int format;
    Form form;
    Then then;
};

constexpr std::array<Rule, 65> rules{{
    // Rn
    {B_MOV, O_RN, O_A, 0xF8, R_FIRST, FMT_OP, F_RN_A, T_NONE},
    {B_MOV, O_RN, O_IMM, 0x78, R_FIRST, FMT_OPBYTE, F_RN_IMM, T_NONE},
    {B_MOV, O_RN, O_DIR, 0xA8, R_FIRST, FMT_OPBYTE, F_RN_DIR, T_NONE},
    {B_MOV, O_RN, O_NONE, 0xE8, R_FIRST, FMT_OP, F_BAD, T_VALUE},
    {B_MOV, O_RN, O_ANY, 0xE4, R_NONE, FMT_OP, F_BAD, T_NONE},
    {ANY, O_RN, O_SKIP, 4, R_FIRST, FMT_OP, F_RN, T_NONE},
    // @Ri
    {B_MOV, O_IND, O_A, 0xF6, R_FIRST, FMT_OP, F_IND_A, T_NONE},
    {B_MOV, O_IND, O_IMM, 0x76, R_FIRST, FMT_OPBYTE, F_IND_IMM, T_NONE},
    {B_MOV, O_IND, O_DIR, 0xA6, R_FIRST, FMT_OPBYTE, F_IND_DIR, T_NONE},
    {B_MOV, O_IND, O_NONE, 0xE6, R_FIRST, FMT_OP, F_BAD, T_VALUE},
    {B_MOV, O_IND, O_ANY, 0xE4, R_NONE, FMT_OP, F_BAD, T_NONE},
    {B_MOVX, O_IND, O_A, 0xF2, R_FIRST, FMT_OP, F_IND_A, T_NONE},
    {B_MOVX, O_IND, O_IMM, 0x76, R_FIRST, FMT_OPBYTE, F_IND_IMM, T_NONE},
    {B_MOVX, O_IND, O_DIR, 0xA6, R_FIRST, FMT_OPBYTE, F_IND_DIR, T_NONE},
    {B_MOVX, O_IND, O_NONE, 0xE2, R_FIRST, FMT_OP, F_BAD, T_VALUE},
    {B_MOVX, O_IND, O_ANY, 0xE0, R_NONE, FMT_OP, F_BAD, T_NONE},
    {ANY, O_IND, O_SKIP, 2, R_FIRST, FMT_OP, F_IND, T_NONE},
    // C
    {B_MOV, O_C, O_DIR, 0xA2, R_NONE, FMT_OPBYTE, F_C_BIT, T_NONE},
    {ANY, O_C, O_DIR, 0x2E, R_NONE, FMT_OPBYTE, F_C_BIT, T_NONE},
    {B_MOV, O_C, O_NBIT, 0xD0, R_NONE, FMT_OPBYTE, F_C_NBIT, T_NONE},
    {ANY, O_C, O_NBIT, 0x5C, R_NONE, FMT_OPBYTE, F_C_NBIT, T_NONE},
    {ANY, O_C, O_NONE, 1, R_NONE, FMT_OP, F_C, T_NONE},
    {ANY, O_C, O_ANY, 0, R_NONE, FMT_OP, F_BAD, T_NONE},
    // A
    {ANY, O_A, O_RN, 4, R_SECOND, FMT_OP, F_A_RN, T_NONE},
    {ANY, O_A, O_IND, 2, R_SECOND, FMT_OP, F_A_IND, T_NONE},
    {B_MOV, O_A, O_IMM, 0x74, R_NONE, FMT_OPBYTE, F_A_IMM, T_NONE},
    {ANY, O_A, O_IMM, 0, R_NONE, FMT_OPBYTE, F_A_IMM, T_NONE},
    {ANY, O_A, O_DIR, 1, R_NONE, FMT_OPBYTE, F_A_DIR, T_NONE},
    {B_MOVC, O_A, O_ADPTR, 0x93, R_NONE, FMT_OP, F_A_CODE, T_NONE},
    {B_MOVC, O_A, O_APC, 0x83, R_NONE, FMT_OP, F_A_CODE, T_NONE},
    {ANY, O_A, O_ADPTR, 0, R_NONE, FMT_OP, F_BAD, T_VALUE},
    {ANY, O_A, O_APC, 0, R_NONE, FMT_OP, F_BAD, T_VALUE},
    {B_MOVX, O_A, O_XDPTR, 0xE0, R_NONE, FMT_OP, F_A_XDPTR, T_NONE},
    {ANY, O_A, O_XDPTR, 0, R_NONE, FMT_OP, F_BAD, T_VALUE},
    {B_CLR, O_A, O_NONE, 0xE4, R_NONE, FMT_OP, F_A, T_NONE},
    {B_CPL, O_A, O_NONE, 0xF4, R_NONE, FMT_OP, F_A, T_NONE},
    {B_PUSH, O_A, O_NONE, 0xC0, R_NONE, FMT_OPBYTE, F_A, T_ACC},
    {B_POP, O_A, O_NONE, 0xD0, R_NONE, FMT_OPBYTE, F_A, T_ACC},
    {ANY, O_A, O_NONE, 0, R_NONE, FMT_OP, F_A, T_NONE},
    {ANY, O_A, O_ANY, 0, R_NONE, FMT_OP, F_BAD, T_NONE},
    // direct or bit address
    {B_MOV, O_DIR, O_RN, 0x88, R_SECOND, FMT_OPBYTE, F_DIR_RN, T_DEST},
    {B_MOV, O_DIR, O_IND, 0x86, R_SECOND, FMT_OPBYTE, F_DIR_IND, T_DEST},
    {B_MOV, O_DIR, O_C, 0x92, R_NONE, FMT_OPBYTE, F_DIR_C, T_DEST},
    {ANY, O_DIR, O_RN, 0, R_NONE, FMT_OP, F_BAD, T_VALUE},
    {ANY, O_DIR, O_IND, 0, R_NONE, FMT_OP, F_BAD, T_VALUE},
    {ANY, O_DIR, O_C, 0, R_NONE, FMT_OP, F_BAD, T_VALUE},
    {B_MOV, O_DIR, O_A, 0xF5, R_NONE, FMT_OPBYTE, F_DIR_A, T_NONE},
    {ANY, O_DIR, O_A, -2, R_NONE, FMT_OPBYTE, F_DIR_A, T_NONE},
    {B_MOV, O_DIR, O_IMM, 0x75, R_NONE, FMT_OPB1B, F_DIR_IMM, T_NONE},
    {ANY, O_DIR, O_IMM, -1, R_NONE, FMT_OPB1B, F_DIR_IMM, T_NONE},
    {B_MOV, O_DIR, O_DIR, 0x85, R_NONE, FMT_OPBB1, F_DIR_DIR, T_NONE},
    {ANY, O_DIR, O_DIR, 0, R_NONE, FMT_OP, F_BAD, T_VALUE},
    {B_INC, O_DIR, O_NONE, 0x05, R_NONE, FMT_OPBYTE, F_DIR, T_NONE},
    {B_DEC, O_DIR, O_NONE, 0x15, R_NONE, FMT_OPBYTE, F_DIR, T_NONE},
    {ANY, O_DIR, O_NONE, 0, R_NONE, FMT_OPBYTE, F_DIR, T_NONE},
    {ANY, O_DIR, O_ANY, 0, R_NONE, FMT_OP, F_BAD, T_NONE},
    // DPTR
    {B_INC, O_DPTR, O_SKIP, 0xA3, R_NONE, FMT_OP, F_DPTR, T_NONE},
    {B_MOV, O_DPTR, O_IMM, 0x90, R_NONE, FMT_OPWORDHI, F_DPTR_IMM, T_WORD},
    {ANY, O_DPTR, O_IMM, 0, R_NONE, FMT_OPWORDHI, F_DPTR_IMM, T_WORD},
    {ANY, O_DPTR, O_ANY, 0, R_NONE, FMT_OP, F_BAD, T_REGISTER},
    // @DPTR
    {B_MOVX, O_XDPTR, O_A, 0xF0, R_NONE, FMT_OP, F_XDPTR_A, T_NONE},
    {ANY, O_XDPTR, O_ANY, 0, R_NONE, FMT_OP, F_BAD, T_VALUE},
    // any other first operand
    {ANY, O_ANY, O_SKIP, 0, R_NONE, FMT_OP, F_BAD, T_REGISTER},
}};

constexpr bool fits(Op sel, Op op) { return sel == O_ANY || sel == op; }

// The first rule from `from` on for the mnemonic and first operand; with
// `second` other than O_SKIP, the first that also takes that second operand.
constexpr const Rule* find_rule(int base, Op first, Op second, std::size_t from = 0) {
    for (std::size_t i = from; i < rules.size(); ++i) {
        const Rule& r = rules[i];
        if ((r.only != ANY && r.only != base) || !fits(r.first, first)) continue;
        if (second == O_SKIP || (r.second != O_SKIP && fits(r.second, second))) return &r;
    }
    return nullptr;
}

// find_rule of every class-5 row for every pair of operand classes, made at
// compile time: the index of the rule, NO_RULE where none fits. The column
// O_SKIP holds the first rule for the first operand, which tells whether a
// second one is read.
constexpr std::uint8_t NO_RULE = 0xFF;
constexpr int N_FIRST = O_NONE;       // a first operand is O_RN to O_AB
constexpr int N_SECOND = O_SKIP + 1;  // a second one O_RN to O_NONE, or O_SKIP
using RuleIndex = std::array<std::array<std::array<std::uint8_t, N_SECOND>, N_FIRST>, optab.size()>;

constexpr RuleIndex rule_index = [] {
    RuleIndex t{};
    for (std::size_t row = 0; row < optab.size(); ++row)
        for (int f = 0; f < N_FIRST; ++f) {
            t[row][f].fill(NO_RULE);
            if (optab[row].cls != C_MIXED) continue;
            const Rule* first = find_rule(optab[row].opcode, Op(f), O_SKIP);
            if (first == nullptr) continue;
            const auto start = static_cast<std::size_t>(first - rules.data());
            t[row][f][O_SKIP] = static_cast<std::uint8_t>(start);
            if (first->second == O_SKIP) continue;
            for (int s = O_RN; s <= O_NONE; ++s)
                if (const Rule* r = find_rule(optab[row].opcode, Op(f), Op(s), start))
                    t[row][f][static_cast<std::size_t>(s)] = static_cast<std::uint8_t>(r - rules.data());
        }
    return t;
}();

// Every class-5 row finds a rule for each first operand and, where that rule
// reads a second operand, for each second one.
constexpr bool rules_complete() {
    for (std::size_t row = 0; row < optab.size(); ++row) {
        if (optab[row].cls != C_MIXED) continue;
        for (const auto& by_second : rule_index[row]) {
            if (by_second[O_SKIP] == NO_RULE) return false;
            if (rules[by_second[O_SKIP]].second == O_SKIP) continue;
            for (int s = O_RN; s <= O_NONE; ++s)
                if (by_second[static_cast<std::size_t>(s)] == NO_RULE) return false;
        }
    }
    return true;
}
static_assert(rules.size() < NO_RULE && rules_complete());

// Class 5. The rule of the operand classes gives the bytes; a form that the
// mnemonic does not have is flagged after.
void do_mixed(std::size_t row) {
    const int base = opcode;
    const bool mov = base == B_MOV;
    const int before = error;
    opnd();
    const int first = value;
    const auto& by_second = rule_index[row][op_class(first)];
    const Rule* rule = &rules[by_second[O_SKIP]];
    int second = K_NONE;
    if (rule->second != O_SKIP) {
        Op cls = O_NONE;
        if (take_comma()) {
            byte1 = byte;
            opnd(first == K_DPTR);  // DPTR takes a 16-bit immediate
            second = value;
            cls = op_class(second);
        }
        rule = &rules[by_second[cls]];
    }

    opcode = rule->opcode + (rule->only == ANY ? base : 0);
    switch (rule->reg) {
    case R_FIRST: opcode += reg_number(first); break;
    case R_SECOND: opcode += reg_number(second); break;
    case R_NONE: break;
    }
    opcode &= 0xFF;
    operand_type = rule->format;
    switch (rule->then) {
    case T_DEST: byte = byte1; break;
    case T_ACC: byte = ACC_ADDR; break;
    case T_WORD: word = linked(opval); break;
    case T_VALUE: error |= ERR_VALUE; break;
    case T_REGISTER: error |= ERR_REGISTER; break;
    case T_NONE: break;
    }

    if ((error & ~before) & (ERR_VALUE | ERR_REGISTER)) return;  // already flagged
    const bool single = rule->second == O_SKIP || rule->second == O_NONE;
    if (!is_legal(base, rule->form))
        error |= (single && (mov || base == B_MOVX)) ? ERR_VALUE : ERR_REGISTER;
    else if (single && more_operands())
        error |= ERR_REGISTER;
}

}  // namespace

int getopcodex(std::string_view mnemonic) { return table_row(optab, mnemonic); }

void getoperandx(int index) {
    if (index < 0 || index >= static_cast<int>(optab.size())) return;
    const Row& row = optab[static_cast<std::size_t>(index)];
    opcode = row.opcode & 0xFF;
    opflag = row.cls;
    switch (row.cls) {
    case C_INHERENT: do_inherent_8051(); break;
    case C_RELATIVE: do_relative(2); break;
    case C_LONG: do_word1(); break;
    case C_ABS11: do_11rel(); break;
    case C_MIXED: do_mixed(static_cast<std::size_t>(index)); break;
    case C_CJNE: do_cjne(); break;
    case C_BITJMP: do_bitjmp(); break;
    case C_DJNZ: do_djnz(); break;
    case C_GENERIC: do_generic(); break;
    default: break;
    }
    opcode &= 0xFF;
    advance(format_length(operand_type));
}

}  // namespace vorn
