// vorn48 back end: the MCS-48 mnemonic table and the instruction encoders.
//
// Operands are recognised by their first letters, as the handlers expect
// them; an operand that only starts like the expected keyword, a register or
// port that does not exist, or a combination the processor lacks still gets
// the bytes the letter rules give, and is flagged Invalid register.  An
// operand a handler does not take at all emits nothing and takes no room.
#include <array>
#include <cstdint>
#include <string_view>

#include "vorn.h"

namespace vorn {
namespace {

// Class words: which handler encodes the row.
constexpr int C_INHERENT = 1;  // whole instruction in the opcode
constexpr int C_REL = 2;       // conditional jump within the page
constexpr int C_REG1 = 3;      // ADD ADDC ANL MOV ORL XCH XRL
constexpr int C_REG2 = 4;      // INC DEC
constexpr int C_REG3 = 5;      // CLR CPL
constexpr int C_ADR11 = 6;     // JMP CALL
constexpr int C_DJNZ = 7;
constexpr int C_SEL = 8;
constexpr int C_EN = 9;        // EN DIS
constexpr int C_STRT = 10;
constexpr int C_REG4 = 11;     // ANLD MOVD ORLD
constexpr int C_REG5 = 12;     // MOVX XCHD
constexpr int C_REG6 = 13;     // OUTL
constexpr int C_REG7 = 14;     // IN

struct Op {
    std::string_view name;
    int opcode;
    int cls;
    std::string_view text;  // the operand text of a class-1 row
};

constexpr std::array<Op, 60> optab{{
    {"ADD", 0x60, C_REG1, ""},      {"ADDC", 0x70, C_REG1, ""},
    {"ANL", 0x50, C_REG1, ""},      {"ANLD", 0x98, C_REG4, ""},
    {"CALL", 0x14, C_ADR11, ""},    {"CLR", 0x27, C_REG3, ""},
    {"CPL", 0x37, C_REG3, ""},      {"DA", 0x57, C_INHERENT, "A"},
    {"DEC", 0xC0, C_REG2, ""},      {"DIS", 0x15, C_EN, ""},
    {"DJNZ", 0xE8, C_DJNZ, ""},     {"EN", 0x05, C_EN, ""},
    {"ENT0", 0x75, C_INHERENT, "CLK"},
    {"IN", 0x08, C_REG7, ""},       {"INC", 0x10, C_REG2, ""},
    {"INS", 0x08, C_INHERENT, "A,BUS"},
    {"JB0", 0x12, C_REL, ""},       {"JB1", 0x32, C_REL, ""},
    {"JB2", 0x52, C_REL, ""},       {"JB3", 0x72, C_REL, ""},
    {"JB4", 0x92, C_REL, ""},       {"JB5", 0xB2, C_REL, ""},
    {"JB6", 0xD2, C_REL, ""},       {"JB7", 0xF2, C_REL, ""},
    {"JC", 0xF6, C_REL, ""},        {"JF0", 0xB6, C_REL, ""},
    {"JF1", 0x76, C_REL, ""},       {"JMP", 0x04, C_ADR11, ""},
    {"JMPP", 0xB3, C_INHERENT, "@A"},
    {"JNC", 0xE6, C_REL, ""},       {"JNI", 0x86, C_REL, ""},
    {"JNT0", 0x26, C_REL, ""},      {"JNT1", 0x46, C_REL, ""},
    {"JNZ", 0x96, C_REL, ""},       {"JT0", 0x36, C_REL, ""},
    {"JT1", 0x56, C_REL, ""},       {"JTF", 0x16, C_REL, ""},
    {"JZ", 0xC6, C_REL, ""},        {"MOV", 0xF0, C_REG1, ""},
    {"MOVD", 0x38, C_REG4, ""},
    {"MOVP", 0xA3, C_INHERENT, "A,@A"},
    {"MOVP3", 0xE3, C_INHERENT, "A,@A"},
    {"MOVX", 0x80, C_REG5, ""},     {"NOP", 0x00, C_INHERENT, ""},
    {"ORL", 0x40, C_REG1, ""},      {"ORLD", 0x88, C_REG4, ""},
    {"OUTL", 0x38, C_REG6, ""},     {"RET", 0x83, C_INHERENT, ""},
    {"RETR", 0x93, C_INHERENT, ""}, {"RL", 0xE7, C_INHERENT, "A"},
    {"RLC", 0xF7, C_INHERENT, "A"}, {"RR", 0x77, C_INHERENT, "A"},
    {"RRC", 0x67, C_INHERENT, "A"}, {"SEL", 0xC5, C_SEL, ""},
    {"STOP", 0x65, C_INHERENT, "TCNT"},
    {"STRT", 0x45, C_STRT, ""},     {"SWAP", 0x47, C_INHERENT, "A"},
    {"XCH", 0x20, C_REG1, ""},      {"XCHD", 0x30, C_REG5, ""},
    {"XRL", 0xD0, C_REG1, ""},
}};

// ---- Results: the statement's bytes and its length always agree ----

void emit1(int op) {
    opcode = op & 0xFF;
    operand_type = FMT_OP;
    advance(format_length(FMT_OP));
}

void emit2(int op, Field b) {
    opcode = op & 0xFF;
    byte = Field(b & 0xFF, b.reloc);
    operand_type = FMT_OPBYTE;
    advance(format_length(FMT_OPBYTE));
}

// An operand the handler does not take: nothing emitted, pc unchanged.
void reject() {
    error |= ERR_REGISTER;
    operand_type = FMT_TEXT;
}

void bad() { error |= ERR_REGISTER; }

// ---- Scanning ----

int at(int n) { return getchr(n); }

void skip(int n) {
    while (n-- > 0 && *cptr != '\0') ++cptr;
}

// True when the name ends n characters ahead.
bool ends(int n) { return !is_sym(static_cast<unsigned char>(at(n))); }

bool word(std::string_view kw) {
    for (std::size_t i = 0; i < kw.size(); ++i)
        if (getUchr(static_cast<int>(i)) != kw[i]) return false;
    return ends(static_cast<int>(kw.size()));
}

// A keyword recognised by its first `tested` letters: the whole keyword is
// passed when it is written out exactly, else only the tested letters, and
// the operand is flagged.
void keyword(std::string_view kw, int tested) {
    if (word(kw)) {
        skip(static_cast<int>(kw.size()));
    } else {
        bad();
        skip(tested);
    }
}

bool digit_in(int c, char lo, char hi) { return c >= lo && c <= hi; }

bool is_a() { return getUchr(0) == 'A'; }
bool is_reg() { return getUchr(0) == 'R'; }
bool is_ind() { return at(0) == '@' && getUchr(1) == 'R'; }
bool is_port() { return getUchr(0) == 'P'; }
bool is_bus() { return getUchr(0) == 'B' && getUchr(1) == 'U'; }
bool is_psw() { return getUchr(0) == 'P' && getUchr(1) == 'S'; }

// A register or port number: the digit at `pos`, within lo to hi, ending the
// operand; yields its low bits under `mask`.
int numbered(int pos, char lo, char hi, int mask) {
    int c = at(pos);
    if (!digit_in(c, lo, hi) || !ends(pos + 1)) bad();
    skip(pos + 1);
    return c & mask;
}

// Rr: the low 3 bits of the character after "R".
int reg() { return numbered(1, '0', '7', 7); }
// @Rr: the low bit of the character after "@R".
int ind() { return numbered(2, '0', '1', 1); }
// Pp of IN, OUTL, ANL, ORL: the low 2 bits; only P1 and P2 exist.
int port12() { return numbered(1, '1', '2', 3); }
// Pp of MOVD, ANLD, ORLD: the low 3 bits; only P4 to P7 exist.
int port47() { return numbered(1, '4', '7', 7); }

// The accumulator as second operand of a form whose bytes the first one
// decides (OUTL P1,A, MOVD P4,A, MOVX @R0,A, MOV PSW,A ...).
void expect_a() {
    whitespacec();
    if (is_a())
        keyword("A", 1);
    else
        bad();
}

// #data: the low 8 bits, with the byte range check.
Field data() {
    skip(1);
    return linked(check_byte(expression()));
}

// Conditional jumps and DJNZ reach the page of their address byte, which is
// the next page for an instruction that starts at the last byte of a page.
int in_page(int target) {
    page_target(target);
    if (((pc + 1) & 0xFF00) != (target & 0xFF00)) error |= ERR_RANGE;
    return target & 0xFF;
}

// ---- Handlers, one per class ----

void do_inherent_8048(const Op& row) {
    whitespace();
    if (row.text.empty()) {
        if (*cptr != '\0' && *cptr != comment1) bad();
    } else {
        std::string_view rest = row.text;
        for (bool first = true; !rest.empty(); first = false) {
            std::size_t comma = rest.find(',');
            std::string_view kw = rest.substr(0, comma);
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            if (!first) whitespacec();
            if (!word(kw)) {
                bad();
                break;
            }
            skip(static_cast<int>(kw.size()));
        }
    }
    emit1(row.opcode);
}

void do_rel(const Op& row) { emit2(row.opcode, in_page(expression())); }

void do_adr11(const Op& row) {
    int target = absolute(expression());
    if (target > 0x0FFF) error |= ERR_RANGE;
    emit2(row.opcode | ((target & 0x0700) >> 3), target & 0xFF);
}

void do_djnz1(const Op& row) {
    whitespace();
    if (!is_reg()) {
        reject();
        return;
    }
    int op = row.opcode | reg();
    whitespacec();
    emit2(op, in_page(expression()));
}

void do_reg1(const Op& row) {
    const int base = row.opcode;
    const bool mov = row.name == "MOV";
    whitespace();
    if (is_a()) {
        keyword("A", 1);
        whitespacec();
        if (is_reg()) {
            emit1(base | 0x08 | reg());
        } else if (is_ind()) {
            emit1(base | ind());
        } else if (at(0) == '#') {
            int op = base + 3;
            if (row.name == "ADD" || row.name == "ADDC") op = base - 0x60 + 3;
            if (mov) op = base - 0xD0 + 3;
            if (row.name == "XCH") bad();  // would be MOV A,#data
            emit2(op, data());
        } else if (is_psw()) {
            if (!mov) bad();
            keyword("PSW", 2);
            emit1(0xC7);
        } else if (getUchr(0) == 'T') {
            if (!mov) bad();
            keyword("T", 1);
            emit1(0x42);
        } else {
            reject();
        }
        return;
    }
    if (mov) {
        if (is_reg() || is_ind()) {
            int op = is_reg() ? 0xA8 | reg() : 0xA0 | ind();
            whitespacec();
            if (at(0) == '#') {
                emit2(op + 0x10, data());
            } else {
                if (is_a())
                    keyword("A", 1);
                else
                    bad();  // MOV Rr,Rr and the like: the ,A form
                emit1(op);
            }
        } else if (is_psw()) {
            keyword("PSW", 2);
            expect_a();
            emit1(0xD7);
        } else if (getUchr(0) == 'T') {
            keyword("T", 1);
            expect_a();
            emit1(0x62);
        } else {
            reject();
        }
        return;
    }
    if (row.name == "ANL" || row.name == "ORL") {
        int op = base + 0x48;
        if (is_bus()) {
            keyword("BUS", 3);
        } else if (is_port()) {
            op |= port12();
        } else {
            reject();
            return;
        }
        whitespacec();
        Field b = 0;
        if (at(0) == '#')
            b = data();
        else
            error |= ERR_VALUE;
        emit2(op, b);
        return;
    }
    reject();
}

void do_reg2(const Op& row) {
    const bool dec = row.name == "DEC";
    whitespace();
    if (is_reg()) {
        emit1(row.opcode | 0x08 | reg());
    } else if (is_ind()) {
        if (dec) bad();  // no DEC @Rr
        emit1(row.opcode | ind());
    } else if (is_a()) {
        keyword("A", 1);
        emit1((dec ? 0 : row.opcode) + 7);
    } else {
        reject();
    }
}

void do_reg3(const Op& row) {
    whitespace();
    if (is_a()) {
        keyword("A", 1);
        emit1(row.opcode);
    } else if (getUchr(0) == 'C') {
        keyword("C", 1);
        emit1(row.opcode + 0x70);
    } else if (getUchr(0) == 'F' && digit_in(at(1), '0', '1')) {
        bool f1 = at(1) == '1';
        keyword(f1 ? "F1" : "F0", 2);
        emit1(row.opcode + (f1 ? 0x7E : 0x5E));
    } else {
        reject();
    }
}

void do_sel(const Op& row) {
    whitespace();
    if (getUchr(0) != 'R' && getUchr(0) != 'M') {
        reject();
        return;
    }
    int op = row.opcode | ((at(2) & 1) << 4);
    if (getUchr(0) == 'M') op |= 0x20;
    if (getUchr(1) != 'B' || !digit_in(at(2), '0', '1') || !ends(3)) bad();
    skip(3);
    emit1(op);
}

void do_en(const Op& row) {
    whitespace();
    if (getUchr(0) == 'I') {
        keyword("I", 1);
        emit1(row.opcode);
    } else if (getUchr(0) == 'T' && getUchr(1) == 'C') {
        keyword("TCNTI", 2);
        emit1(row.opcode + 0x20);
    } else {
        reject();
    }
}

void do_strt(const Op& row) {
    whitespace();
    if (getUchr(0) == 'T') {
        keyword("T", 1);
        emit1(row.opcode + 0x10);
    } else if (getUchr(0) == 'C' && getUchr(1) == 'N') {
        keyword("CNT", 2);
        emit1(row.opcode);
    } else {
        reject();
    }
}

void do_reg4(const Op& row) {
    whitespace();
    if (is_a()) {
        keyword("A", 1);
        whitespacec();
        if (!is_port()) {
            reject();
            return;
        }
        if (row.name != "MOVD") bad();  // no ANLD A,Pp or ORLD A,Pp
        emit1(0x08 + port47());
    } else if (is_port()) {
        int p = port47();
        expect_a();
        emit1(row.opcode + p);
    } else {
        reject();
    }
}

void do_reg5(const Op& row) {
    whitespace();
    if (is_a()) {
        keyword("A", 1);
        whitespacec();
        if (is_ind())
            emit1(row.opcode + ind());
        else
            reject();
    } else if (is_ind()) {
        if (row.name == "XCHD") bad();  // no XCHD @Rr,A
        int r = ind();
        expect_a();
        emit1(row.opcode + 0x10 + r);
    } else {
        reject();
    }
}

void do_reg6(const Op& row) {
    whitespace();
    if (is_port()) {
        int p = port12();
        expect_a();
        emit1(row.opcode + p);
    } else if (is_bus()) {
        keyword("BUS", 3);
        expect_a();
        emit1(0x02);
    } else {
        reject();
    }
}

void do_reg7(const Op& row) {
    whitespace();
    if (!is_a()) {
        reject();
        return;
    }
    keyword("A", 1);
    whitespacec();
    if (!is_port()) {
        reject();
        return;
    }
    emit1(row.opcode + port12());
}

}  // namespace

int getopcodex(std::string_view mnemonic) { return table_row(optab, mnemonic); }

void getoperandx(int index) {
    if (index < 0 || index >= static_cast<int>(optab.size())) return;
    const Op& row = optab[static_cast<std::size_t>(index)];
    opcode = row.opcode & 0xFF;
    opflag = row.cls;
    switch (row.cls) {
        case C_INHERENT: do_inherent_8048(row); break;
        case C_REL: do_rel(row); break;
        case C_REG1: do_reg1(row); break;
        case C_REG2: do_reg2(row); break;
        case C_REG3: do_reg3(row); break;
        case C_ADR11: do_adr11(row); break;
        case C_DJNZ: do_djnz1(row); break;
        case C_SEL: do_sel(row); break;
        case C_EN: do_en(row); break;
        case C_STRT: do_strt(row); break;
        case C_REG4: do_reg4(row); break;
        case C_REG5: do_reg5(row); break;
        case C_REG6: do_reg6(row); break;
        case C_REG7: do_reg7(row); break;
        default: break;
    }
}

}  // namespace vorn
