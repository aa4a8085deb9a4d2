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

struct Row {
    std::string_view name;
    int opcode;
    int cls;
};

constexpr std::array<Row, 44> optab{{
    {"NOP", 0x00, C_INHERENT},  {"AJMP", 0x01, C_ABS11},    {"LJMP", 0x02, C_LONG},
    {"RR", 0x03, C_INHERENT},   {"INC", 0x04, C_MIXED},     {"JBC", 0x10, C_BITJMP},
    {"ACALL", 0x11, C_ABS11},   {"LCALL", 0x12, C_LONG},    {"RRC", 0x13, C_INHERENT},
    {"DEC", 0x14, C_MIXED},     {"JB", 0x20, C_BITJMP},     {"RET", 0x22, C_INHERENT},
    {"RL", 0x23, C_INHERENT},   {"ADD", 0x24, C_MIXED},     {"JNB", 0x30, C_BITJMP},
    {"RETI", 0x32, C_INHERENT}, {"RLC", 0x33, C_INHERENT},  {"ADDC", 0x34, C_MIXED},
    {"JC", 0x40, C_RELATIVE},   {"ORL", 0x44, C_MIXED},     {"JNC", 0x50, C_RELATIVE},
    {"ANL", 0x54, C_MIXED},     {"JZ", 0x60, C_RELATIVE},   {"XRL", 0x64, C_MIXED},
    {"JNZ", 0x70, C_RELATIVE},  {"JMP", 0x73, C_INHERENT},  {"MOV", 0xE4, C_MIXED},
    {"SJMP", 0x80, C_RELATIVE}, {"MOVC", 0x83, C_MIXED},    {"DIV", 0x84, C_INHERENT},
    {"SUBB", 0x94, C_MIXED},    {"MUL", 0xA4, C_INHERENT},  {"CPL", 0xB2, C_MIXED},
    {"CJNE", 0xB4, C_CJNE},     {"PUSH", 0xC0, C_MIXED},    {"CLR", 0xC2, C_MIXED},
    {"SWAP", 0xC4, C_INHERENT}, {"XCH", 0xC4, C_MIXED},     {"POP", 0xD0, C_MIXED},
    {"SETB", 0xD2, C_MIXED},    {"DA", 0xD4, C_INHERENT},   {"XCHD", 0xD4, C_MIXED},
    {"DJNZ", 0xD4, C_DJNZ},     {"MOVX", 0xE0, C_MIXED},
}};

// Base opcodes of the class-5 rows that the encoder names.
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

// Reads one operand; `wide` skips the byte range check (MOV DPTR,#data).
void opnd(bool wide = false) {
    value = 0;
    whitespace();
    if (keyword("A")) {
        cptr += 1;
        value = K_A;
        return;
    }
    if (keyword("C")) {
        cptr += 1;
        value = K_C;
        return;
    }
    if (keyword("DPTR")) {
        cptr += 4;
        value = K_DPTR;
        return;
    }
    if (getchr(0) == '@') {
        ++cptr;
        value = K_IND;
    }
    int d = getchr(1);
    if (getUchr(0) == 'R' && d >= '0' && d <= '7' && is_sep(getchr(2))) {
        cptr += 2;
        value += d - '0';
        if (!is_rn(value) && !is_ind(value)) {
            value = 0;
            error |= ERR_REGISTER;
        }
        return;
    }
    if (getchr(0) == '#') {
        ++cptr;
        value = K_IMM;
    } else if (getchr(0) == '/') {
        ++cptr;
        value = K_NBIT;
    } else if (keyword("A+DPTR")) {
        cptr += 6;
        value = K_ADPTR;
        return;
    } else if (keyword("A+PC")) {
        cptr += 4;
        value = K_APC;
        return;
    } else if (keyword("AB")) {
        cptr += 2;
        value = K_AB;
        return;
    } else if (value == K_IND && keyword("DPTR")) {
        cptr += 4;
        value = K_XDPTR;
        return;
    } else {
        value = K_DIR;
    }
    opval = expression() & 0xFFFF;
    byte = linked(wide ? opval & 0xFF : check_byte(opval));
}

// The one operand a class-1 row takes, by opcode.
int inherent_operand(int op) {
    switch (op) {
    case 0x03: case 0x13: case 0x23: case 0x33: case 0xC4: case 0xD4: return K_A;
    case 0x84: case 0xA4: return K_AB;
    case 0x73: return K_ADPTR;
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

// Relative target; `len` is the instruction's length, the offset counts from
// the address behind it.
void do_relative(int len) {
    int target = pc_relative(expression());
    int offset = (target - (ppc + len)) & 0xFFFF;
    int sign = offset & 0xFF80;
    if (sign != 0 && sign != 0xFF80) {
        error |= ERR_RANGE;
        offset = 0;
    }
    byte = static_cast<std::uint16_t>(offset & 0xFF);
    operand_type = FMT_OPBYTE;
}

void do_word1() {
    word = linked(expression());
    operand_type = FMT_OPWORDHI;
}

void do_11rel() {
    int target = block_target(expression());
    opcode = (opcode + ((target & 0x0700) >> 3)) & 0xFF;
    byte = static_cast<std::uint16_t>(target & 0xFF);
    if (((ppc + 2) & 0xF800) != (target & 0xF800)) error |= ERR_RANGE;
    operand_type = FMT_OPBYTE;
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

// Class 5. Computes the bytes from the operand kinds, then flags a form that
// the mnemonic does not have.
void do_mixed() {
    const int base = opcode;
    const bool mov = base == B_MOV;
    const int before = error;
    operand_type = FMT_OP;
    opnd();
    const int first = value;
    Form form = F_BAD;
    bool single = false;  // the form has one operand; the field is not read further

    if (is_rn(first)) {
        const int n = first;
        if (mov) {
            if (take_comma()) {
                opnd();
                if (value == K_A) {
                    opcode = 0xF8 + n;
                    form = F_RN_A;
                } else if (value == K_IMM) {
                    opcode = 0x78 + n;
                    operand_type = FMT_OPBYTE;
                    form = F_RN_IMM;
                } else if (value == K_DIR) {
                    opcode = 0xA8 + n;
                    operand_type = FMT_OPBYTE;
                    form = F_RN_DIR;
                }
            } else {
                opcode = base + 4 + n;
                error |= ERR_VALUE;
            }
        } else {
            opcode = base + 4 + n;
            form = F_RN;
            single = true;
        }
    } else if (is_ind(first)) {
        const int i = first & 1;
        if (mov || base == B_MOVX) {
            if (take_comma()) {
                opnd();
                if (value == K_A) {
                    opcode = (mov ? 0xF6 : 0xF2) + i;
                    form = F_IND_A;
                } else if (value == K_IMM) {
                    opcode = 0x76 + i;
                    operand_type = FMT_OPBYTE;
                    form = F_IND_IMM;
                } else if (value == K_DIR) {
                    opcode = 0xA6 + i;
                    operand_type = FMT_OPBYTE;
                    form = F_IND_DIR;
                }
            } else {
                opcode = base + 2 + i;
                error |= ERR_VALUE;
            }
        } else {
            opcode = base + 2 + i;
            form = F_IND;
            single = true;
        }
    } else if (first == K_C) {
        if (take_comma()) {
            const int b = mov ? 0x74 : base;
            opnd();
            if (value == K_DIR) {
                opcode = b + 0x2E;
                operand_type = FMT_OPBYTE;
                form = F_C_BIT;
            } else if (value == K_NBIT) {
                opcode = b + 0x5C;
                operand_type = FMT_OPBYTE;
                form = F_C_NBIT;
            }
        } else {
            opcode = base + 1;
            form = F_C;
            single = true;
        }
    } else if (first == K_A) {
        if (take_comma()) {
            opnd();
            const int second = value;
            if (is_rn(second)) {
                opcode = base + 4 + second;
                form = F_A_RN;
            } else if (is_ind(second)) {
                opcode = base + 2 + (second & 1);
                form = F_A_IND;
            } else if (second == K_IMM) {
                opcode = mov ? 0x74 : base;
                operand_type = FMT_OPBYTE;
                form = F_A_IMM;
            } else if (second == K_DIR) {
                opcode = base + 1;
                operand_type = FMT_OPBYTE;
                form = F_A_DIR;
            } else if (second == K_ADPTR || second == K_APC) {
                if (base == B_MOVC) {
                    opcode = second == K_ADPTR ? 0x93 : base;
                    form = F_A_CODE;
                } else {
                    error |= ERR_VALUE;
                }
            } else if (second == K_XDPTR) {
                if (base == B_MOVX)
                    form = F_A_XDPTR;
                else
                    error |= ERR_VALUE;
            }
        } else {
            if (base == B_CLR) {
                opcode = base + 0x22;
            } else if (base == B_CPL) {
                opcode = base + 0x42;
            } else if (base == B_PUSH || base == B_POP) {
                byte = ACC_ADDR;
                operand_type = FMT_OPBYTE;
            }
            form = F_A;
            single = true;
        }
    } else if (first == K_DIR) {
        if (take_comma()) {
            byte1 = byte;
            opnd();
            const int second = value;
            if (is_rn(second) || is_ind(second) || second == K_C) {
                if (mov) {
                    opcode = is_rn(second) ? 0x88 + second
                             : is_ind(second) ? 0x86 + (second & 1)
                                              : 0x92;
                    byte = byte1;
                    operand_type = FMT_OPBYTE;
                    form = is_rn(second) ? F_DIR_RN : is_ind(second) ? F_DIR_IND : F_DIR_C;
                } else {
                    error |= ERR_VALUE;
                }
            } else if (second == K_A) {
                opcode = mov ? 0xF5 : base - 2;
                operand_type = FMT_OPBYTE;
                form = F_DIR_A;
            } else if (second == K_IMM) {
                opcode = mov ? 0x75 : base - 1;
                operand_type = FMT_OPB1B;
                form = F_DIR_IMM;
            } else if (second == K_DIR) {
                if (mov) {
                    opcode = 0x85;
                    operand_type = FMT_OPBB1;
                    form = F_DIR_DIR;
                } else {
                    error |= ERR_VALUE;
                }
            }
        } else {
            opcode = (base == B_INC || base == B_DEC) ? base + 1 : base;
            operand_type = FMT_OPBYTE;
            form = F_DIR;
            single = true;
        }
    } else if (first == K_DPTR) {
        if (base == B_INC) {
            opcode = 0xA3;
            form = F_DPTR;
            single = true;
        } else if (take_comma()) {
            opnd(true);
            if (value == K_IMM) {
                opcode = mov ? 0x90 : base;
                word = linked(opval);
                operand_type = FMT_OPWORDHI;
                form = F_DPTR_IMM;
            } else {
                error |= ERR_REGISTER;
            }
        } else {
            error |= ERR_REGISTER;
        }
    } else if (first == K_XDPTR) {
        if (take_comma()) {
            opnd();
            if (base == B_MOVX && value == K_A) {
                opcode = 0xF0;
                form = F_XDPTR_A;
            } else {
                error |= ERR_VALUE;
            }
        } else {
            error |= ERR_VALUE;
        }
    } else {
        error |= ERR_REGISTER;
    }

    opcode &= 0xFF;
    if ((error & ~before) & (ERR_VALUE | ERR_REGISTER)) return;  // already flagged
    if (!is_legal(base, form))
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
    case C_MIXED: do_mixed(); break;
    case C_CJNE: do_cjne(); break;
    case C_BITJMP: do_bitjmp(); break;
    case C_DJNZ: do_djnz(); break;
    default: break;
    }
    opcode &= 0xFF;
    advance(format_length(operand_type));
}

}  // namespace vorn
