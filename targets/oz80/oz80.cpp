// Zilog Z80 back end: operand recognisers, mnemonic table and encoders.
#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include "vorn.h"

namespace vorn {

namespace {

// ---- Class word ----
constexpr std::uint32_t C_LEN = 0x0003;   // length without prefix bytes
constexpr std::uint32_t C_CB = 0x0004;    // CB prefix
constexpr std::uint32_t C_JUMP = 0x0008;  // jump, call, return with condition
constexpr std::uint32_t C_REL = 0x0010;   // relative jump
constexpr std::uint32_t C_ONE8 = 0x0020;  // 8-bit operand or immediate byte
constexpr std::uint32_t C_JR = 0x0100;    // marks only
constexpr std::uint32_t C_JP = 0x0200;
constexpr std::uint32_t C_BIT = 0x0400;   // bit number
constexpr std::uint32_t C_RST = 0x0800;   // restart address
constexpr std::uint32_t C_ED = 0x1000;    // ED prefix (IM: mode operand)
constexpr std::uint32_t C_TWO = 0x2000;   // two operands
constexpr std::uint32_t C_ONE = 0x4000;   // one 8-bit or 16-bit operand

constexpr std::uint32_t K_NONE = 0x0001;
constexpr std::uint32_t K_RET = C_JUMP | 1;
constexpr std::uint32_t K_DJNZ = C_REL | 2;
constexpr std::uint32_t K_ALU = C_ONE8 | 1;
constexpr std::uint32_t K_ROT = C_ONE8 | C_CB | 1;
constexpr std::uint32_t K_JR = C_JR | C_JUMP | 2;
constexpr std::uint32_t K_JPCALL = C_JP | C_JR | C_JUMP | 3;
constexpr std::uint32_t K_BITOP = C_BIT | C_ONE8 | C_CB | 1;
constexpr std::uint32_t K_RST = C_RST | 1;
constexpr std::uint32_t K_ED = C_ED | 1;
constexpr std::uint32_t K_TWO = C_TWO | 1;
constexpr std::uint32_t K_IO = C_TWO | 2;
constexpr std::uint32_t K_ONE = C_ONE | 1;

struct Row {
    std::string_view name;
    std::uint8_t opcode;
    std::uint32_t cls;
};

constexpr std::array<Row, 69> optab{{
    {"CCF", 0x3F, K_NONE},   {"CPL", 0x2F, K_NONE},   {"DAA", 0x27, K_NONE},
    {"DI", 0xF3, K_NONE},    {"EI", 0xFB, K_NONE},    {"EXX", 0xD9, K_NONE},
    {"HALT", 0x76, K_NONE},  {"NOP", 0x00, K_NONE},   {"RLA", 0x17, K_NONE},
    {"RLCA", 0x07, K_NONE},  {"RRA", 0x1F, K_NONE},   {"RRCA", 0x0F, K_NONE},
    {"SCF", 0x37, K_NONE},   {"RET", 0xC0, K_RET},    {"DJNZ", 0x10, K_DJNZ},
    {"AND", 0xA0, K_ALU},    {"CP", 0xB8, K_ALU},     {"OR", 0xB0, K_ALU},
    {"SUB", 0x90, K_ALU},    {"XOR", 0xA8, K_ALU},    {"RL", 0x10, K_ROT},
    {"RLC", 0x00, K_ROT},    {"RR", 0x18, K_ROT},     {"RRC", 0x08, K_ROT},
    {"SLA", 0x20, K_ROT},    {"SRA", 0x28, K_ROT},    {"SRL", 0x38, K_ROT},
    {"SLL", 0x30, K_ROT},    {"SL1", 0x30, K_ROT},
    {"JR", 0x18, K_JR},      {"CALL", 0xC4, K_JPCALL}, {"JP", 0xC2, K_JPCALL},
    {"BIT", 0x40, K_BITOP},  {"RES", 0x80, K_BITOP},  {"SET", 0xC0, K_BITOP},
    {"RST", 0xC7, K_RST},    {"CPD", 0xA9, K_ED},     {"CPDR", 0xB9, K_ED},
    {"CPI", 0xA1, K_ED},     {"CPIR", 0xB1, K_ED},    {"IM", 0x46, K_ED},
    {"IND", 0xAA, K_ED},     {"INDR", 0xBA, K_ED},    {"INI", 0xA2, K_ED},
    {"INIR", 0xB2, K_ED},    {"LDD", 0xA8, K_ED},     {"LDDR", 0xB8, K_ED},
    {"LDI", 0xA0, K_ED},     {"LDIR", 0xB0, K_ED},    {"NEG", 0x44, K_ED},
    {"OTDR", 0xBB, K_ED},    {"OTIR", 0xB3, K_ED},    {"OUTD", 0xAB, K_ED},
    {"OUTI", 0xA3, K_ED},    {"RETI", 0x4D, K_ED},    {"RETN", 0x45, K_ED},
    {"RLD", 0x6F, K_ED},     {"RRD", 0x67, K_ED},     {"ADC", 0x88, K_TWO},
    {"ADD", 0x80, K_TWO},    {"EX", 0xE3, K_TWO},     {"LD", 0x40, K_TWO},
    {"SBC", 0x98, K_TWO},    {"IN", 0xDB, K_IO},      {"OUT", 0xD3, K_IO},
    {"DEC", 0x05, K_ONE},    {"INC", 0x04, K_ONE},    {"POP", 0xC1, K_ONE},
    {"PUSH", 0xC5, K_ONE},
}};

// Base opcodes the encoders branch on.
constexpr int OP_LD = 0x40, OP_ADD = 0x80, OP_ADC = 0x88, OP_EX = 0xE3, OP_IN = 0xDB, OP_OUT = 0xD3;
constexpr int OP_JR = 0x18, OP_JP = 0xC2, OP_CALL = 0xC4, OP_IM = 0x46;
constexpr int OP_INC = 0x04, OP_DEC = 0x05;
constexpr int OP_IN_F = 0x70, OP_OUT_0 = 0x71;  // IN F,(C) and OUT (C),0 behind ED

constexpr int NOREG = 8;  // bytreg, wrdreg: nothing recognised
constexpr int NOCOND = 8;

// ---- Operand names ----

// What the last bytreg read: a register (codes 0-7, (HL) 6), an index
// register half, an indexed operand, (C), or one of the names that imply a
// whole LD instruction.
enum class K8 { none, reg, half, index, cind, i, r, bcind, deind, i_a, r_a, bc_a, de_a };

struct Name8 {
    std::string_view name;
    int code;
    K8 kind;
};

// An index half is H or L (code 4 or 5) behind the index register's prefix:
// 0x1n for IX, 0x2n for IY, as the indexed operands.
constexpr std::array<Name8, 23> reg8{{
    {"B", 0, K8::reg},       {"C", 1, K8::reg},       {"D", 2, K8::reg},
    {"E", 3, K8::reg},       {"H", 4, K8::reg},       {"L", 5, K8::reg},
    {"(HL)", 6, K8::reg},    {"(IX", 0x16, K8::index}, {"(IY", 0x26, K8::index},
    {"A", 7, K8::reg},       {"I,A", 0, K8::i_a},     {"I", 0, K8::i},
    {"R,A", 0, K8::r_a},     {"R", 0, K8::r},         {"(BC),A", 0, K8::bc_a},
    {"(BC)", 0, K8::bcind},  {"(DE),A", 0, K8::de_a}, {"(DE)", 0, K8::deind},
    {"(C)", 9, K8::cind},    {"IXH", 0x14, K8::half}, {"IXL", 0x15, K8::half},
    {"IYH", 0x24, K8::half}, {"IYL", 0x25, K8::half},
}};

enum class K16 { none, bc, de, hl, sp, af, ix, iy, spind };

struct Name16 {
    std::string_view name;
    int code;
    K16 kind;
};

constexpr std::array<Name16, 8> reg16{{
    {"BC", 0, K16::bc}, {"DE", 1, K16::de}, {"HL", 2, K16::hl},     {"SP", 3, K16::sp},
    {"AF", 3, K16::af}, {"IX", 0x12, K16::ix}, {"IY", 0x22, K16::iy}, {"(SP)", 9, K16::spind},
}};

constexpr std::array<std::string_view, 19> size1{"B",    "C",    "D",   "E",   "H",   "L",   "I",
                                                 "R",    "(HL)", "(IX", "(IY", "(BC)", "(DE)", "A",
                                                 "(C)",  "IXH",  "IXL", "IYH", "IYL"};
constexpr std::array<std::string_view, 8> size2{"BC", "DE", "HL", "SP", "AF", "IX", "IY", "(SP)"};
constexpr std::array<std::string_view, 8> conds{"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"};

// The rows of a name table by the first character of their names: bit i
// stands for row i. A lookup tries only the rows its character can begin.
constexpr std::string_view name_of(std::string_view n) { return n; }
constexpr std::string_view name_of(const Name8& n) { return n.name; }
constexpr std::string_view name_of(const Name16& n) { return n.name; }

template <typename Table>
constexpr std::array<std::uint32_t, 256> rows_by_initial(const Table& table) {
    static_assert(std::tuple_size_v<Table> <= 32);
    std::array<std::uint32_t, 256> rows{};
    for (std::size_t i = 0; i < table.size(); ++i)
        rows[static_cast<unsigned char>(name_of(table[i])[0])] |= std::uint32_t{1} << i;
    return rows;
}

constexpr auto reg8_rows = rows_by_initial(reg8);
constexpr auto reg16_rows = rows_by_initial(reg16);
constexpr auto size1_rows = rows_by_initial(size1);
constexpr auto size2_rows = rows_by_initial(size2);
constexpr auto cond_rows = rows_by_initial(conds);

// The rows of the table whose names may stand at cptr (any case).
template <std::size_t N>
std::uint32_t candidates(const std::array<std::uint32_t, N>& rows) {
    return rows[static_cast<unsigned char>(getUchr(0))];
}

// The lowest row of a set of rows.
std::size_t first_row(std::uint32_t rows) { return static_cast<std::size_t>(std::countr_zero(rows)); }

// Operand size classes of getsize.
constexpr int SZ_ADDR = 0, SZ_8 = 1, SZ_16 = 2, SZ_VALUE = 3;

int base = 0;        // the row's base opcode
K8 k8 = K8::none;    // kind of the last 8-bit operand read
K16 k16 = K16::none; // kind of the last 16-bit operand read

void setlen(int n) { opflag = (opflag & ~static_cast<int>(C_LEN)) | n; }
void addlen(int n) { setlen((opflag + n) & static_cast<int>(C_LEN)); }
void bad() { error |= ERR_REGISTER; }
bool hl_like(int code) { return code != NOREG && (code & 3) == 2; }

bool is_term(int c) { return c == ',' || c == '+' || c == ')' || (c != 0 && is_white(c)); }

bool is_index_name(std::string_view name) { return name == "(IX" || name == "(IY"; }

// The name at cptr, followed by a terminator (for an indexed operand also
// "-", the sign of its displacement); cptr does not move.
bool nmatch(std::string_view name) {
    const char* p = cptr;
    for (char c : name) {
        char u = (*p >= 'a' && *p <= 'z') ? static_cast<char>(*p - 'a' + 'A') : *p;
        if (u != c) return false;  // also at the end of the text: no name holds a NUL
        ++p;
    }
    int next = static_cast<signed char>(*p);
    return is_term(next) || (next == '-' && is_index_name(name));
}

// The same test; on success cptr passes the name.
bool match(std::string_view name) {
    if (!nmatch(name)) return false;
    cptr += name.size();
    return true;
}

int getsize() {
    whitespacec();
    for (std::uint32_t rows = candidates(size1_rows); rows != 0; rows &= rows - 1)
        if (nmatch(size1[first_row(rows)])) return SZ_8;
    for (std::uint32_t rows = candidates(size2_rows); rows != 0; rows &= rows - 1)
        if (nmatch(size2[first_row(rows)])) return SZ_16;
    return getchr(0) == '(' ? SZ_ADDR : SZ_VALUE;
}

// The closing parenthesis of an address or indexed operand.
void close_paren() {
    if (getchr(0) == ')')
        ++cptr;
    else
        error |= ERR_SYNTAX;
}

// The prefix of an indexed operand or index half by its code (0x1n IX, 0x2n IY).
std::uint8_t index_prefix(int code) { return (code & 0xF0) == 0x10 ? 0xDD : 0xFD; }

// After "(IX" or "(IY": prefix, displacement, format, length.
int indexed(std::uint8_t prefix, int code) {
    if (prebyte == 0xCB) {
        prebyte1 = 0xCB;
        operand_type = FMT_PRE2DISP;
        addlen(1);
    } else {
        operand_type = FMT_PREBYTE;
    }
    prebyte = prefix;
    whitespace();
    byte = 0;
    int sign = getchr(0);
    if (sign == '+' || sign == '-') {
        int d;
        if (sign == '+') {
            ++cptr;
            d = expression();
        } else {
            d = expression_after(0);  // all that follows the register: (IX-1+2) is (IX+1)
        }
        if (d > 0x7F && d < 0xFF80) error |= ERR_BYTE;
        byte = linked(d & 0xFF);
    }
    whitespace();
    addlen(1);
    close_paren();
    return code;
}

// One 8-bit operand; NOREG (and no error) when none stands here.
int bytreg_try() {
    whitespacec();
    for (std::uint32_t rows = candidates(reg8_rows); rows != 0; rows &= rows - 1) {
        const Name8& n = reg8[first_row(rows)];
        if (!match(n.name)) continue;
        k8 = n.kind;
        switch (n.kind) {
        case K8::index:
            return indexed(index_prefix(n.code), n.code);
        case K8::half:
            // After a prefix of its own (CB, ED) or of the first operand the
            // prefix stands: the encoder flags the combination.
            if (prebyte == 0) {
                prebyte = index_prefix(n.code);
                operand_type = FMT_PRE;
            }
            break;
        case K8::i_a:
        case K8::i:
        case K8::r_a:
        case K8::r:
            prebyte = 0xED;
            operand_type = FMT_PRE;
            opcode = n.kind == K8::i_a ? 0x47 : n.kind == K8::i ? 0x57 : n.kind == K8::r_a ? 0x4F : 0x5F;
            if (n.kind == K8::i_a || n.kind == K8::r_a) setlen(1);
            break;
        case K8::bc_a:
            opcode = 0x02;
            setlen(1);
            break;
        case K8::bcind:
            opcode = 0x0A;
            break;
        case K8::de_a:
            opcode = 0x12;
            setlen(1);
            break;
        case K8::deind:
            opcode = 0x1A;
            break;
        default:
            break;
        }
        return n.code;
    }
    k8 = K8::none;
    return NOREG;
}

int bytreg() {
    int r = bytreg_try();
    if (r == NOREG) bad();
    return r;
}

int wrdreg_try() {
    whitespacec();
    for (std::uint32_t rows = candidates(reg16_rows); rows != 0; rows &= rows - 1) {
        const Name16& n = reg16[first_row(rows)];
        if (!match(n.name)) continue;
        k16 = n.kind;
        if (n.kind == K16::ix || n.kind == K16::iy) {
            prebyte = n.kind == K16::ix ? 0xDD : 0xFD;
            operand_type = FMT_PRE;
        }
        return n.code;
    }
    k16 = K16::none;
    return NOREG;
}

int wrdreg() {
    int r = wrdreg_try();
    if (r == NOREG) bad();
    return r;
}

int condition_code() {
    whitespace();
    for (std::uint32_t rows = candidates(cond_rows); rows != 0; rows &= rows - 1)
        if (match(conds[first_row(rows)])) return static_cast<int>(first_row(rows));
    return NOCOND;
}

// True when the operand at cptr is one expression wholly in parentheses:
// Z80 syntax for memory, not a value.
bool parenthesised() {
    int i = 0;
    while (is_white(getchr(i))) ++i;
    if (getchr(i) != '(') return false;
    for (int depth = 0;; ++i) {
        int c = getchr(i);
        if (c == 0) return false;
        if (c == '\'') {
            i += 2;  // character constant: the character and its closing apostrophe
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            break;
        }
    }
    ++i;
    while (is_white(getchr(i))) ++i;
    int c = getchr(i);
    return c == 0 || c == comment1;
}

// A value operand (immediate, jump target): memory syntax is flagged.
int value() {
    if (parenthesised()) bad();
    return expression();
}

// A byte operand: an over-range value (O) keeps all its digits for the
// listing; the object output takes its low byte.
int byte_operand(int v) {
    v &= 0xFFFF;
    int low = check_byte(v);
    return v > 0xFF && v < 0xFF80 ? v : low;
}

int immediate() { return byte_operand(value()); }

// IN or OUT outside the instruction set: the two-byte port form.
void port_form(Field port) {
    opcode = base;
    prebyte = 0;
    prebyte1 = 0;
    byte = Field(byte_operand(port), port.reloc);
    operand_type = FMT_OPBYTE;
    setlen(2);
}

// Whether the second 8-bit operand goes with the first: an index half only
// with B, C, D, E, A or a half of the same index register. Behind the prefix
// H, L and (HL) would be read as the half, and a half beside memory as H or L.
bool halves_fit(int r1, K8 k1, int r2, K8 k2) {
    auto plain = [](int r, K8 k) { return k == K8::reg && (r < 4 || r == 7); };
    if (k1 == K8::half) return k2 == K8::half ? (r1 & 0xF0) == (r2 & 0xF0) : plain(r2, k2);
    if (k2 == K8::half) return plain(r1, k1);
    return true;
}

// ---- One-operand handlers ----

void reladdr() {
    whitespacec();
    int d = (pc_relative(value()) - ppc - 2) & 0xFFFF;
    if (d > 0x7F && d < 0xFF80) error |= ERR_VALUE;
    byte = static_cast<std::uint16_t>(d & 0xFF);
    operand_type += 1;
}

void calljump() {
    int cc = condition_code();
    whitespacec();
    if (base == OP_JR) {
        if (cc < 4)
            opcode = 0x20 | cc << 3;
        else if (cc != NOCOND)
            error |= ERR_VALUE;
        reladdr();
        return;
    }
    if (base == OP_JP) {
        opcode |= cc != NOCOND ? cc << 3 : 1;
        if (getchr(0) == '(') {
            opcode = 0xE9;
            if (match("(IX)")) {
                prebyte = 0xDD;
                operand_type = FMT_PRE;
            } else if (match("(IY)")) {
                prebyte = 0xFD;
                operand_type = FMT_PRE;
            } else if (!match("(HL)")) {
                bad();
            }
            if (cc != NOCOND) bad();  // JP cc,(HL) does not exist
            setlen(1);
        } else {
            word = linked(value());
            operand_type += 2;
        }
        return;
    }
    if (base == OP_CALL) {
        word = linked(value());
        operand_type += 2;
    }
    opcode |= cc != NOCOND ? cc << 3 : 9;
}

void onebytereg() {
    whitespacec();
    const bool cb = prebyte == 0xCB;  // no index half under the CB prefix
    int r = bytreg_try();
    opcode |= r & 7;
    if (r == NOREG) {
        if (prebyte == 0xCB) {
            // A rotate, shift or bit operation given a value: its (HL) form.
            bad();
            expression();
            opcode |= 6;
            setlen(1);
            return;
        }
        byte = linked(immediate());
        opcode |= 0x46;
        addlen(1);
        operand_type = FMT_OPBYTE;
        return;
    }
    if (k8 != K8::reg && k8 != K8::index && (k8 != K8::half || cb)) bad();
}

void onereg() {
    bool incdec = base == OP_INC || base == OP_DEC;
    switch (getsize()) {
    case SZ_8: {
        int r = bytreg();
        opcode |= (r & 7) << 3;
        if (!incdec || (k8 != K8::reg && k8 != K8::index && k8 != K8::half)) bad();
        break;
    }
    case SZ_16: {
        if (base == OP_INC) opcode = 0x03;
        if (base == OP_DEC) opcode = 0x0B;
        int r = wrdreg();
        opcode |= (r & 3) << 4;
        bool ok = k16 == K16::bc || k16 == K16::de || k16 == K16::hl || k16 == K16::ix ||
                  k16 == K16::iy || k16 == (incdec ? K16::sp : K16::af);
        if (!ok) bad();
        break;
    }
    default:
        bad();  // a value or an address: nothing read
        break;
    }
}

// ---- Two-operand encoder ----

// First operand an address in parentheses: LD (nn),x and OUT (n),A.
void to_address() {
    ++cptr;
    word = linked(expression());
    addlen(2);
    close_paren();
    int size = getsize();
    if (base == OP_IN || base == OP_OUT) {
        if (base == OP_IN || !match("A")) bad();
        port_form(word);
        return;
    }
    if (base != OP_LD) bad();
    if (size == SZ_8) {
        if (!match("A")) bad();
        opcode = 0x32;
    } else {
        int r = wrdreg();
        if (hl_like(r)) {
            opcode = 0x22;
        } else {
            prebyte = 0xED;
            opcode = 0x43 | (r & 3) << 4;
            operand_type = FMT_PRE;
        }
        if (k16 == K16::af || k16 == K16::spind) bad();
    }
    operand_type += 2;
}

void ld_reg8(int r1, K8 k1) {
    if (k1 == K8::index) {
        int r2 = bytreg_try();
        if (r2 == NOREG) {
            operand_type = FMT_PREDISPIMM;
            addlen(1);
            byte1 = linked(immediate());
            opcode = 0x36;
        } else {
            opcode = 0x70 | (r2 & 7);
            if (k8 != K8::reg || r2 == 6) bad();
        }
        return;
    }
    switch (k1) {
    case K8::i_a:
    case K8::r_a:
    case K8::bc_a:
    case K8::de_a:
        return;  // the whole operand list was read
    case K8::i:
    case K8::r:
    case K8::bcind:
    case K8::deind:
        // A store written with a blank after the comma: LD (BC), A.
        if (!match("A")) {
            bad();
            return;
        }
        opcode = k1 == K8::i ? 0x47 : k1 == K8::r ? 0x4F : k1 == K8::bcind ? 0x02 : 0x12;
        return;
    default:
        break;
    }
    opcode |= (r1 & 7) << 3;
    int r2 = bytreg_try();
    opcode |= r2 & 7;
    if (k1 != K8::reg && k1 != K8::half) bad();
    if (r2 == NOREG) {
        if (getchr(0) == '(') {
            ++cptr;
            word = linked(expression());
            close_paren();
            prebyte = 0;  // an index half has no such form either
            opcode = 0x3A;
            operand_type = FMT_OPWORD;
            setlen(3);
            if (r1 != 7) bad();  // only LD A,(nn) exists
        } else {
            byte = linked(byte_operand(expression()));
            opcode = (opcode & 0x38) | 6;
            operand_type = k1 == K8::half ? FMT_PREBYTE : FMT_OPBYTE;
            setlen(2);
        }
        return;
    }
    if (!halves_fit(r1, k1, r2, k8)) bad();
    switch (k8) {
    case K8::reg:
        if (r1 == 6 && r2 == 6) bad();  // would be HALT
        break;
    case K8::half:
        break;
    case K8::index:
        if (r1 == 6) bad();
        break;
    case K8::i:
    case K8::r:
    case K8::bcind:
    case K8::deind:
        if (r1 != 7) bad();  // only LD A,I / A,R / A,(BC) / A,(DE)
        break;
    default:
        bad();
        break;
    }
}

// IN F,(C), also written IN (C): an input that only sets the flags.
void in_flags() {
    opcode = OP_IN_F;
    prebyte = 0xED;
    prebyte1 = 0;
    operand_type = FMT_PRE;
    setlen(1);
}

void in_reg8(int r1, K8 k1) {
    int r2 = bytreg_try();
    if (k1 == K8::reg && r1 == 7 && r2 == NOREG) {
        byte = linked(byte_operand(expression()));
        operand_type = FMT_OPBYTE;
        setlen(2);
        return;
    }
    if (k1 == K8::cind && r2 == NOREG && (getchr(0) == 0 || getchr(0) == comment1)) {
        in_flags();
        return;
    }
    if (k1 != K8::reg || r1 == 6 || k8 != K8::cind) bad();
    opcode = 0x40 | (r1 & 7) << 3;
    prebyte = 0xED;
    prebyte1 = 0;
    operand_type = FMT_PRE;
    setlen(1);
}

void out_reg8(K8 k1) {
    if (k1 != K8::cind) {
        bad();
        port_form(0);
        return;
    }
    prebyte = 0xED;
    int r2 = bytreg_try();
    if (r2 == NOREG) {
        if (value() != 0) error |= ERR_VALUE;  // OUT (C),0 takes no other value
        opcode = OP_OUT_0;
    } else {
        if (k8 != K8::reg || r2 == 6) bad();
        opcode = 0x41 | (r2 & 7) << 3;
    }
    prebyte = 0xED;
    prebyte1 = 0;
    operand_type = FMT_PRE;
    setlen(1);
}

// ADD, ADC, SBC (and EX, which has no 8-bit form) with an 8-bit first operand.
void alu_reg8(int r1, K8 k1) {
    if (base == OP_EX || k1 != K8::reg || r1 != 7) bad();
    if (r1 != 7) return;
    int r2 = bytreg_try();
    opcode |= r2 & 7;
    if (r2 == NOREG) {
        byte = linked(immediate());
        opcode |= 0x46;
        operand_type = FMT_OPBYTE;
        setlen(2);
        return;
    }
    if (k8 != K8::reg && k8 != K8::index && k8 != K8::half) bad();
}

void from_reg8() {
    int r1 = bytreg();
    K8 k1 = k8;
    whitespacec();
    switch (base) {
    case OP_LD:
        ld_reg8(r1, k1);
        break;
    case OP_IN:
        in_reg8(r1, k1);
        break;
    case OP_OUT:
        out_reg8(k1);
        break;
    default:
        alu_reg8(r1, k1);
        break;
    }
}

void ld_pair(int r1, K16 k1) {
    int r2 = wrdreg_try();
    if (r1 == 3 && hl_like(r2)) {
        opcode = 0xF9;
        if (k1 != K16::sp) bad();
        return;
    }
    if (r2 == NOREG) {
        operand_type += 2;
        if (getchr(0) == '(') {
            ++cptr;
            if (hl_like(r1)) {
                opcode = 0x2A;
            } else {
                prebyte = 0xED;
                opcode = 0x4B | (r1 & 3) << 4;
                operand_type = FMT_PREWORD;
            }
            word = linked(expression());
            close_paren();
        } else {
            opcode = 0x01 | (r1 & 3) << 4;
            word = linked(expression());
        }
        setlen(3);
        if (k1 == K16::af || k1 == K16::spind) bad();
        return;
    }
    opcode = 0x40 | (r2 & 3) << 4;
    bad();  // no pair-to-pair load but SP,HL/IX/IY
}

void ex_pair(int r1, K16 k1) {
    if (r1 == 3) {
        opcode = 0x08;
        if (k1 != K16::af || !match("AF'")) bad();
    } else if (r1 == 1) {
        opcode = 0xEB;
        if (!match("HL")) bad();
    } else if (r1 == 9) {
        if (!hl_like(wrdreg())) bad();
    } else {
        bad();
    }
}

// ADD, ADC, SBC with a 16-bit first operand.
void alu_pair(int r1, K16 k1) {
    if (base == OP_ADD) {
        opcode = 0x09;
    } else {
        opcode = base == OP_ADC ? 0x4A : 0x42;
        prebyte = 0xED;
        operand_type = FMT_PRE;
    }
    if (!hl_like(r1)) {
        bad();
        return;
    }
    if (base != OP_ADD && k1 != K16::hl) bad();
    int r2 = wrdreg_try();
    opcode |= (r2 & 3) << 4;
    if (r2 == NOREG) {
        bad();  // ADD HL,nn does not exist
        word = linked(expression());
        operand_type += 2;
        setlen(3);
        return;
    }
    if (k16 != K16::bc && k16 != K16::de && k16 != K16::sp && k16 != k1) bad();
}

void from_pair() {
    int r1 = wrdreg();
    K16 k1 = k16;
    whitespacec();
    switch (base) {
    case OP_LD:
        ld_pair(r1, k1);
        break;
    case OP_EX:
        ex_pair(r1, k1);
        break;
    case OP_IN:
    case OP_OUT:
        bad();
        port_form(0);
        break;
    default:
        alu_pair(r1, k1);
        break;
    }
}

// First operand a value: only OUT n,A.
void from_value() {
    if (base == OP_IN) {
        bad();
        port_form(linked(expression()));
        return;
    }
    if (base != OP_OUT) {
        bad();  // nothing read; the base opcode stands
        return;
    }
    Field port = linked(expression());
    int r = bytreg();
    if (k8 != K8::reg || r != 7) bad();
    port_form(port);
}

void tworeg() {
    whitespacec();
    if (base == OP_IN && match("F")) {
        whitespacec();
        if (!match("(C)")) bad();
        in_flags();
        return;
    }
    switch (getsize()) {
    case SZ_ADDR:
        to_address();
        break;
    case SZ_8:
        from_reg8();
        break;
    case SZ_16:
        from_pair();
        break;
    default:
        from_value();
        break;
    }
}

// Bytes that a statement format emits.
}  // namespace

int getopcodex(std::string_view mnemonic) { return table_row(optab, mnemonic); }

void getoperandx(int index) {
    if (index < 0 || index >= static_cast<int>(optab.size())) return;
    const Row& row = optab[static_cast<std::size_t>(index)];
    base = row.opcode;
    opcode = row.opcode;
    opflag = static_cast<int>(row.cls);
    prebyte = 0;
    prebyte1 = 0;
    operand_type = FMT_OP;
    if (row.cls & C_CB) {
        prebyte = 0xCB;
        operand_type = FMT_PRE;
    }
    if (row.cls & C_ED) {
        prebyte = 0xED;
        operand_type = FMT_PRE;
        if (base == OP_IM) {
            int mode = absolute(expression());
            byte = static_cast<std::uint16_t>(mode & 0xFF);
            if (mode == 1)
                opcode = 0x56;
            else if (mode == 2)
                opcode = 0x5E;
            else if (mode != 0)
                error |= ERR_VALUE;
        }
    }
    if (row.cls & C_JUMP) calljump();
    if (row.cls & C_REL) reladdr();
    if (row.cls & C_BIT) {
        int b = absolute(expression());
        if (b > 7) error |= ERR_VALUE;
        opcode |= (b & 7) << 3;
    }
    if (row.cls & C_RST) {
        int a = absolute(expression());
        if (a > 0x38 || (a & 7) != 0) error |= ERR_VALUE;
        opcode |= a & 0x38;
    }
    if (row.cls & C_ONE8) onebytereg();
    if (row.cls & C_TWO) tworeg();
    if (row.cls & C_ONE) onereg();
    // Every statement advances pc by exactly the bytes its format emits.
    int length = (opflag & static_cast<int>(C_LEN)) + (prebyte != 0 ? 1 : 0);
    int emitted = format_length(operand_type);
    if (length != emitted) {
        bad();
        length = emitted;
    }
    advance(length);
}

}  // namespace vorn
