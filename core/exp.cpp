// Expression evaluator: terminals and operators of seven levels, read by
// precedence, on 16-bit unsigned values. In the relocatable form each value
// carries its relocation, and what a statement does with it is checked by
// the helpers at the end.
#include <cctype>

#include "vorn.h"

namespace vorn {

bool expr_forward;
std::string undefined_name;

namespace {

constexpr int MASK16 = 0xFFFF;
constexpr int MAX_NESTING = 200;  // parenthesis depth; deeper sets Operand value error
int depth;

// A value and its relocation, packed into one word (0 is absolute) so that
// both pass between the levels in registers.
struct Val {
    int v = 0;
    std::uint32_t r = 0;
};

constexpr std::uint32_t pack(const Reloc& r) { return r.packed(); }
constexpr Reloc unpack(std::uint32_t p) { return Reloc::unpacked(p); }

// The relocation of the last value expression() returned (packed); whether
// no helper has taken it yet; whether a relocatable value went untaken this
// statement.
std::uint32_t last;
bool pending;
bool lost;

Reloc unlinkable() {
    error |= ERR_SEGMENT;
    return {RelKind::bad};
}

// The relocation of a symbol's value in the relocatable form, and the value:
// an external's is its addend, 0.
Val linked_symbol(const Symbol& s) {
    int v = s.addr & MASK16;
    if (s.flag & SYM_UNDEF) return {v};
    if (s.flag & SYM_EXTERN) {
        if (s.addr < 1 || s.addr > extern_cnt) return {v, pack(unlinkable())};
        return {0, pack({RelKind::ext, RelPart::word, static_cast<std::uint16_t>(s.addr - 1)})};
    }
    if (s.flag & SYM_S) return {v, pack(unlinkable())};
    if (s.flag & SYM_RELOC) return {v, pack({RelKind::seg, RelPart::word, static_cast<std::uint16_t>(s.seg)})};
    return {v};
}

// A word operator: its letters (any case) followed by white space or "(".
bool word_at(std::string_view w) {
    for (std::size_t i = 0; i < w.size(); ++i)
        if (getUchr(static_cast<int>(i)) != w[i]) return false;
    int next = getchr(static_cast<int>(w.size()));
    return is_white(next) || next == '(';
}

// A symbolic comparison followed by white space.
bool sym_at(std::string_view w) {
    for (std::size_t i = 0; i < w.size(); ++i)
        if (getchr(static_cast<int>(i)) != w[i]) return false;
    return is_white(getchr(static_cast<int>(w.size())));
}

bool ishigh() { return word_at("HIGH"); }
bool islow() { return word_at("LOW"); }
bool isnot() { return word_at("NOT"); }

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_alnum(int c) { return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int digit_value(int c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 99;
}

// Whether the character after a number's last one ends it (number() reads
// up to there).
bool ends_number(int e) { return e != currentpc && (e == '\0' || is_white(e) || (e > 0x20 && e < 0x7F && !is_alnum(e))); }

// Reads digits below `base` (skipping "$" separators), then the suffix.
int convert(int base, std::string_view suffixes, bool suffix_required) {
    int v = 0;
    for (;; ++cptr) {
        if (*cptr == currentpc) continue;
        int d = digit_value(static_cast<unsigned char>(*cptr));
        if (d >= base) break;
        v = (v * base + d) & MASK16;
    }
    bool suffix = false;
    for (char c : suffixes) suffix |= *cptr == c;
    if (suffix)
        ++cptr;
    else if (suffix_required)
        error |= ERR_VALUE;
    return v;
}

int ibinary() { return convert(2, "Bb", true); }
int ioctal() { return convert(8, "OoQq", true); }
int idecimal() { return convert(10, "Dd", false); }
int ihexadecimal() { return convert(16, "Hh", true); }

int number() {
    const char* p = cptr;
    const char* last = p;
    while (*p != '\0') {
        unsigned char c = static_cast<unsigned char>(*p);
        // Punctuation: a printing character other than a letter or digit.
        bool punct = c > 0x20 && c < 0x7F && !is_alnum(c);
        if (c != currentpc && (is_white(c) || punct)) break;
        last = p++;
    }
    switch (*last & ~0x20) {  // upper case of a letter
    case 'H': return ihexadecimal();
    case 'B': return ibinary();
    case 'O':
    case 'Q': return ioctal();
    default: return idecimal();
    }
}

// The paths of terminal() that are rare, out of its line so that the
// common ones keep few registers.
[[gnu::noinline]] void note_undefined(std::string_view name) {
    if (undefined_name.empty()) undefined_name = name;
}

// A name that the table does not hold.
[[gnu::noinline]] Val unknown_name(std::string_view name, std::uint32_t hash) {
    if (Symbol* s = enter_sym(name, hash)) {
        s->flag |= SYM_REFER | SYM_UNDEF;
    } else {
        error |= ERR_UNDEFINED;  // pass 2: a name pass 1 never met
        note_undefined(name);
    }
    expr_forward = true;
    return {MASK16};
}

// A defined name's value in the relocatable form.
[[gnu::noinline]] Val relocatable_symbol(const Symbol& s) { return linked_symbol(s); }

// The evaluator comes in two forms: with relocations (Rel, the relocatable
// form) and without, where every value is absolute and none is kept.

// The value of a name just read, with its hash.
template <bool Rel>
Val name_value(std::string_view name, std::uint32_t hash) {
    Symbol* s = find_sym(name, hash);
    if (!s) return unknown_name(name, hash);
    std::uint32_t flag = s->flag | SYM_REFER;
    s->flag = flag;
    if ((flag & SYM_UNDEF) || s->defline > line_sequence()) expr_forward = true;
    rflag |= static_cast<int>(flag & RFLAG_MASK);
    if (flag & SYM_UNDEF) note_undefined(s->name);
    if (rflag & SYM_UNDEF) error |= ERR_UNDEFINED;
    if constexpr (Rel) return relocatable_symbol(*s);
    return {s->addr & MASK16};
}

template <bool Rel>
Val terminal() {
    whitespace();
    int c = static_cast<unsigned char>(*cptr);
    if (c == '(') return {0};
    if (is_symf(c)) {
        std::uint32_t hash;
        std::string_view name = parse_sym(hash);
        return name_value<Rel>(name, hash);
    }
    if (is_digit(c)) {
        // Plain decimal digits before a delimiter: the number's last
        // character is a digit, so it is decimal and these are all of it.
        const char* p = cptr;
        int v = 0;
        while (is_digit(*p)) v = (v * 10 + (*p++ - '0')) & MASK16;
        int e = static_cast<unsigned char>(*p);
        if (ends_number(e)) {
            cptr = p;
            return {v};
        }
        // Hexadecimal digits and the suffix H before a delimiter: these are
        // all of a hexadecimal number.
        int h = 0;
        const char* q = cptr;
        for (int d; (d = digit_value(static_cast<unsigned char>(*q))) < 16; ++q) h = (h * 16 + d) & MASK16;
        if ((*q == 'H' || *q == 'h') && ends_number(static_cast<unsigned char>(q[1]))) {
            cptr = q + 1;
            return {h};
        }
        return {number()};
    }
    if (c == currentpc) {
        ++cptr;
        rflag |= SYM_RELOC;
        if constexpr (Rel)
            return {pc & MASK16, pack({RelKind::seg, RelPart::word, static_cast<std::uint16_t>(segment())})};
        return {pc & MASK16};
    }
    if (c == '\'') {
        ++cptr;
        // A character constant needs its character.
        if (*cptr == '\0' || *cptr == '\n' || *cptr == '\r') {
            error |= ERR_SYNTAX;
            return {0};
        }
        int v = static_cast<signed char>(*cptr++) & MASK16;
        if (*cptr != '\0') ++cptr;
        return {v};
    }
    error |= ERR_VALUE;
    return {0};
}

template <bool Rel>
Val nested_expression();

// Levels of the binary operators, loosest first. Level 3 is that of the
// prefix operators: an operand read at level 3 or looser may begin with one.
constexpr int L_OR = 1, L_AND = 2, L_PREFIX = 3, L_CMP = 4, L_ADD = 5, L_MUL = 6;

enum class Op { none, bor, bxor, band, eq, lt, gt, le, ge, ne, add, sub, mul, div, mod, shl, shr };

struct BinOp {
    Op op = Op::none;
    int level = 0;
    int len = 0;  // characters the operator takes (a comparison: two)
};

// The binary operator at cptr, if any.
[[gnu::always_inline]] inline BinOp binop_at() {
    switch (*cptr) {
    case '|': return {Op::bor, L_OR, 1};
    case 'O':
    case 'o':
        if (word_at("OR")) return {Op::bor, L_OR, 2};
        break;
    case 'X':
    case 'x':
        if (word_at("XOR")) return {Op::bxor, L_OR, 3};
        break;
    case '&': return {Op::band, L_AND, 1};
    case 'A':
    case 'a':
        if (word_at("AND")) return {Op::band, L_AND, 3};
        break;
    case 'E':
    case 'e':
        if (word_at("EQ")) return {Op::eq, L_CMP, 2};
        break;
    case '=':
        if (sym_at("==")) return {Op::eq, L_CMP, 2};
        break;
    case 'L':
    case 'l':
        if (word_at("LT")) return {Op::lt, L_CMP, 2};
        if (word_at("LE")) return {Op::le, L_CMP, 2};
        break;
    case 'G':
    case 'g':
        if (word_at("GT")) return {Op::gt, L_CMP, 2};
        if (word_at("GE")) return {Op::ge, L_CMP, 2};
        break;
    case 'N':
    case 'n':
        if (word_at("NE")) return {Op::ne, L_CMP, 2};
        break;
    case '<':
        if (sym_at("<")) return {Op::lt, L_CMP, 2};
        if (sym_at("<=")) return {Op::le, L_CMP, 2};
        if (sym_at("<>")) return {Op::ne, L_CMP, 2};
        break;
    case '>':
        if (sym_at(">")) return {Op::gt, L_CMP, 2};
        if (sym_at(">=")) return {Op::ge, L_CMP, 2};
        break;
    case '+': return {Op::add, L_ADD, 1};
    case '-': return {Op::sub, L_ADD, 1};
    case '*': return {Op::mul, L_MUL, 1};
    case '/': return {Op::div, L_MUL, 1};
    case 'M':
    case 'm':
        if (word_at("MOD")) return {Op::mod, L_MUL, 3};
        break;
    case 'S':
    case 's':
        if (word_at("SHL")) return {Op::shl, L_MUL, 3};
        if (word_at("SHR")) return {Op::shr, L_MUL, 3};
        break;
    default: break;
    }
    return {};
}

[[gnu::always_inline]] inline int apply(Op op, int v, int r) {
    auto truth = [](bool t) { return t ? MASK16 : 0; };
    switch (op) {
    case Op::bor: return v | r;
    case Op::bxor: return v ^ r;
    case Op::band: return v & r;
    case Op::eq: return truth(v == r);
    case Op::lt: return truth(v < r);
    case Op::gt: return truth(v > r);
    case Op::le: return truth(v <= r);
    case Op::ge: return truth(v >= r);
    case Op::ne: return truth(v != r);
    case Op::add: return (v + r) & MASK16;
    case Op::sub: return (v - r) & MASK16;
    case Op::mul: return static_cast<int>((static_cast<unsigned>(v) * static_cast<unsigned>(r)) & MASK16);
    case Op::div:
    case Op::mod:
        if (r == 0) {
            error |= ERR_VALUE;
            return 0;
        }
        return op == Op::div ? v / r : v % r;
    case Op::shl: return static_cast<int>((static_cast<unsigned>(v) << (static_cast<unsigned>(r) % 32)) & MASK16);
    case Op::shr: return static_cast<int>(static_cast<unsigned>(v) >> (static_cast<unsigned>(r) % 32));
    case Op::none: break;
    }
    return v;
}

// A byte value (HIGH, LOW) with a number added may pass FFH.
Reloc with_addend(Reloc r) {
    r.adjusted = r.part != RelPart::word;
    return r;
}

// The relocation of `a op b` when either is not absolute: a relocatable
// value plus or minus an absolute one keeps its relocation, two offsets of
// one segment subtracted are absolute; the linker forms nothing else.
Reloc combine(Op op, const Reloc& a, const Reloc& b) {
    if (a.kind == RelKind::bad || b.kind == RelKind::bad) return {RelKind::bad};
    if (op == Op::add || op == Op::sub) {
        if (b.kind == RelKind::abs) return with_addend(a);
        if (op == Op::add && a.kind == RelKind::abs) return with_addend(b);
        if (op == Op::sub && a.kind == RelKind::seg && b.kind == RelKind::seg && a.target == b.target &&
            a.part == RelPart::word && b.part == RelPart::word)
            return {};
    }
    return unlinkable();
}

// A prefix operator on a value: only an absolute one.
Reloc unary(const Reloc& r) { return r.linked() ? unlinkable() : r; }

// HIGH or LOW of a value. The high byte of an external plus an addend with
// a low byte misses the carry that the linker does not add.
Reloc part_of(const Reloc& r, RelPart part, int v) {
    if (!r.linked()) return r;
    if (r.part != RelPart::word || (part == RelPart::high && r.kind == RelKind::ext && (v & 0xFF) != 0))
        return unlinkable();
    return byte_of(r, part);
}

// A terminal, or a parenthesised expression in its place: what follows the
// terminal v.
template <bool Rel>
Val primary_after(Val v) {
    if (*cptr == '(') {
        ++cptr;
        v = nested_expression<Rel>();
        if (*cptr == ')')
            ++cptr;
        else
            error |= ERR_VALUE;
    }
    whitespace();
    return v;
}

template <bool Rel>
Val primary() {
    return primary_after<Rel>(terminal<Rel>());
}

template <bool Rel>
Val binary(int level);

// The operators of `level` and tighter after their first operand v.
template <bool Rel>
Val binary_after(Val v, int level) {
    for (;;) {
        BinOp b = binop_at();
        if (b.op == Op::none || b.level < level) return v;
        cptr += b.len;
        Val r = binary<Rel>(b.level + 1);
        if (Rel && (v.r | r.r)) v.r = pack(combine(b.op, unpack(v.r), unpack(r.r)));
        v.v = apply(b.op, v.v, r.v);
    }
}

// The operators of `level` and tighter, left to right within a level. A
// prefix operator stands at the operand's first character (no white space
// is passed before it) and applies to all that follows at the comparison
// level and tighter.
template <bool Rel>
Val binary(int level) {
    Val v;
    if (level <= L_PREFIX && (*cptr == '~' || ((*cptr == 'N' || *cptr == 'n') && isnot()))) {
        cptr += *cptr == '~' ? 1 : 3;
        v = binary<Rel>(L_CMP);
        v = {~v.v & MASK16, Rel && v.r ? pack(unary(unpack(v.r))) : 0};
    } else if (level <= L_PREFIX && *cptr == '-') {
        ++cptr;
        v = binary<Rel>(L_CMP);
        v = {-v.v & MASK16, Rel && v.r ? pack(unary(unpack(v.r))) : 0};
    } else {
        v = primary<Rel>();
    }
    return binary_after<Rel>(v, level);
}

// True when only white space stands between p and the end of an operand:
// no operator can follow a terminal there.
bool operand_ends(const char* p) {
    while (is_white(*p)) ++p;
    return *p == '\0' || *p == ',' || *p == comment1 || *p == ')';
}

// An expression whose first character starts a terminal (a name other
// than a prefix operator, a number, "$", a character constant): that
// terminal is read first, and a lone one (the common operand) needs no
// descent through the levels. False, and nothing read, for any other.
template <bool Rel>
bool terminal_first(Val& v) {
    char c = *cptr;
    if (is_symf(static_cast<unsigned char>(c))) {
        switch (c & ~0x20) {  // upper case of a letter
        case 'N':
        case 'H':
        case 'L':
            if (isnot() || ishigh() || islow()) return false;  // prefix operators
            break;
        default:
            break;
        }
        std::uint32_t hash;
        std::string_view name = parse_sym(hash);
        v = name_value<Rel>(name, hash);
    } else if (is_digit(c) || c == currentpc || c == '\'') {
        v = terminal<Rel>();
    } else {
        return false;
    }
    if (operand_ends(cptr)) {
        whitespace();
        return true;
    }
    // The rest of the lowest level, after its first operand.
    v = binary_after<Rel>(primary_after<Rel>(v), L_OR);
    whitespace();
    if (is_alnum(static_cast<unsigned char>(*cptr))) error |= ERR_SYNTAX;
    return true;
}

template <bool Rel>
Val value_expression() {
    whitespace();
    if (*cptr == '\0' || *cptr == comment1) {
        error |= ERR_VALUE;
        return {0};
    }
    Val v;
    char c = *cptr;
    if (terminal_first<Rel>(v)) return v;
    if ((c == 'H' || c == 'h') && ishigh()) {
        cptr += 4;
        v = binary<Rel>(L_OR);
        v = {(v.v >> 8) & 0xFF, Rel && v.r ? pack(part_of(unpack(v.r), RelPart::high, v.v)) : 0};
    } else if ((c == 'L' || c == 'l') && islow()) {
        cptr += 3;
        v = binary<Rel>(L_OR);
        v = {v.v & 0xFF, Rel && v.r ? pack(part_of(unpack(v.r), RelPart::low, v.v)) : 0};
    } else {
        v = binary<Rel>(L_OR);
    }
    whitespace();
    if (is_alnum(static_cast<unsigned char>(*cptr))) error |= ERR_SYNTAX;
    return v;
}

template <bool Rel>
Val nested_expression() {
    if (depth >= MAX_NESTING) {
        error |= ERR_VALUE;
        return {0};
    }
    ++depth;
    Val v = value_expression<Rel>();
    --depth;
    return v;
}

// The last value's relocation, marked as taken.
Reloc take() {
    pending = false;
    return unpack(last);
}

// A relocatable value in the current segment, as an offset.
bool in_current_segment(const Reloc& r) {
    return r.kind == RelKind::seg && r.part == RelPart::word && r.target == segment();
}

// After an expression of the relocatable form: the value's relocation is
// the last one.
void keep_reloc(std::uint32_t r) {
    if (pending) lost = true;
    last = r;
    pending = unpack(r).linked();
}

// The binary operators at cptr and their operands, after the value v.
template <bool Rel>
Val operators_after(Val v) {
    for (BinOp b; (b = binop_at()).op != Op::none;) {
        cptr += b.len;
        Val r = binary<Rel>(b.level + 1);
        if (Rel && (v.r | r.r)) v.r = pack(combine(b.op, unpack(v.r), unpack(r.r)));
        v.v = apply(b.op, v.v, r.v);
    }
    whitespace();
    if (is_alnum(static_cast<unsigned char>(*cptr))) error |= ERR_SYNTAX;
    return v;
}

}  // namespace

int expression() {
    if (outflag != OUT_REL) return value_expression<false>().v;
    Val v = value_expression<true>();
    keep_reloc(v.r);
    return v.v;
}

int expression_after(int left) {
    if (outflag != OUT_REL) return operators_after<false>({left & MASK16}).v;
    Val v = operators_after<true>({left & MASK16});
    keep_reloc(v.r);
    return v.v;
}

std::uint32_t take_reloc() {
    Reloc r = take();
    return r.linked() ? last : 0;
}

int absolute(int v) {
    if (take().linked()) error |= ERR_SEGMENT;
    return v;
}

int segment_offset(int v) {
    Reloc r = take();
    if (r.linked() && !in_current_segment(r)) error |= ERR_SEGMENT;
    return v;
}

int pc_relative(int v) {
    Reloc r = take();
    // An undefined target is reported as such.
    if (outflag == OUT_REL && r.kind != RelKind::bad && !(error & ERR_UNDEFINED) && !in_current_segment(r))
        error |= ERR_SEGMENT;
    return v;
}

int page_target(int v) {
    int err = error;
    pc_relative(v);
    // The low byte of an offset stays what it is when the segment starts
    // on a page.
    if (outflag == OUT_REL && !((error & ~err) & ERR_SEGMENT) && unpack(last).kind != RelKind::bad)
        r_need_page(segment());
    return v;
}

int block_target(int v) {
    Reloc r = take();
    if (outflag == OUT_REL && r.kind != RelKind::bad) error |= ERR_SEGMENT;
    return v;
}

bool relocation_lost() {
    bool l = lost || pending;
    lost = pending = false;
    last = 0;
    return l;
}

void define_reloc(const std::string& name, Reloc r) {
    Symbol* s = find_sym(name);
    if (!s || outflag != OUT_REL) return;
    s->flag &= ~(SYM_RELOC | SYM_S);
    if (r.kind == RelKind::seg && r.part == RelPart::word) {
        s->flag |= SYM_RELOC;
        s->seg = r.target;
    } else if (r.kind != RelKind::abs) {
        // No symbol stands for an external plus an addend or for a byte of
        // a relocatable value: its uses are Segment errors too.
        s->flag |= SYM_S;
        error |= ERR_SEGMENT;
    }
}

}  // namespace vorn
