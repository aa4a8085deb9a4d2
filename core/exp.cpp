// Expression evaluator: a recursive descent over seven levels of operators
// on 16-bit unsigned values.
#include <cctype>

#include "vorn.h"

namespace vorn {

namespace {

constexpr int MASK16 = 0xFFFF;
constexpr int MAX_NESTING = 200;  // parenthesis depth; deeper sets Operand value error
int depth;

int level1();

int upper_at(int n) { return getUchr(n); }

// A word operator: its letters (any case) followed by white space.
bool word_at(std::string_view w) {
    for (std::size_t i = 0; i < w.size(); ++i)
        if (upper_at(static_cast<int>(i)) != w[i]) return false;
    return is_white(getchr(static_cast<int>(w.size())));
}

// A symbolic comparison followed by white space.
bool sym_at(std::string_view w) {
    for (std::size_t i = 0; i < w.size(); ++i)
        if (getchr(static_cast<int>(i)) != w[i]) return false;
    return is_white(getchr(static_cast<int>(w.size())));
}

bool ishigh() { return word_at("HIGH"); }
bool islow() { return word_at("LOW"); }
bool isor() { return word_at("OR"); }
bool isxor() { return word_at("XOR"); }
bool isand() { return word_at("AND"); }
bool isnot() { return word_at("NOT"); }
bool ismod() { return word_at("MOD"); }
bool isshl() { return word_at("SHL"); }
bool isshr() { return word_at("SHR"); }
bool iseq() { return word_at("EQ") || sym_at("=="); }
bool islt() { return word_at("LT") || sym_at("<"); }
bool isgt() { return word_at("GT") || sym_at(">"); }
bool isle() { return word_at("LE") || sym_at("<="); }
bool isge() { return word_at("GE") || sym_at(">="); }
bool isne() { return word_at("NE") || sym_at("<>"); }

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_alnum(int c) { return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

int digit_value(int c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 99;
}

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

int terminal() {
    whitespace();
    int c = static_cast<unsigned char>(*cptr);
    if (c == '(') return 0;
    if (is_symf(c)) {
        std::string_view name = parse_sym();
        if (Symbol* s = find_sym(name)) {
            s->flag |= SYM_REFER;
            rflag |= static_cast<int>(s->flag & RFLAG_MASK);
            if (rflag & SYM_UNDEF) error |= ERR_UNDEFINED;
            // A module's relocations are relative to the segment they stand
            // in: a relocatable value of the other segment would link wrong.
            if (outflag == OUT_REL && (s->flag & (SYM_RELOC | SYM_EXTERN | SYM_UNDEF)) == SYM_RELOC &&
                s->seg != segment())
                error |= ERR_SEGMENT;
            return s->addr & MASK16;
        }
        if (Symbol* s = enter_sym(name)) s->flag |= SYM_REFER | SYM_UNDEF;
        return MASK16;
    }
    if (is_digit(c)) {
        // Plain decimal digits before a delimiter: the number's last
        // character is a digit, so it is decimal and these are all of it.
        const char* p = cptr;
        int v = 0;
        while (is_digit(*p)) v = (v * 10 + (*p++ - '0')) & MASK16;
        int e = static_cast<unsigned char>(*p);
        if (e != currentpc && (e == '\0' || is_white(e) || (e > 0x20 && e < 0x7F && !is_alnum(e)))) {
            cptr = p;
            return v;
        }
        return number();
    }
    if (c == currentpc) {
        ++cptr;
        rflag |= SYM_RELOC;
        return pc & MASK16;
    }
    if (c == '\'') {
        ++cptr;
        if (*cptr == '\0') return 0;
        int v = static_cast<signed char>(*cptr++) & MASK16;
        if (*cptr != '\0') ++cptr;
        return v;
    }
    error |= ERR_VALUE;
    return 0;
}

int nested_expression();

int level7() {
    int v = terminal();
    if (*cptr == '(') {
        ++cptr;
        v = nested_expression();
        if (*cptr == ')')
            ++cptr;
        else
            error |= ERR_VALUE;
    }
    whitespace();
    return v;
}

// Characters that can begin an operator of a level.
template <std::size_t N>
bool starts(const char (&set)[N]) {
    char c = *cptr;
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (c == set[i]) return true;
    return false;
}

int level6() {
    int v = level7();
    while (starts("*/MmSs")) {
        if (*cptr == '*') {
            ++cptr;
            v = static_cast<int>((static_cast<unsigned>(v) * static_cast<unsigned>(level7())) & MASK16);
        } else if (*cptr == '/' || ismod()) {
            bool div = *cptr == '/';
            cptr += div ? 1 : 3;
            int r = level7();
            if (r == 0) {
                error |= ERR_VALUE;
                v = 0;
            } else {
                v = div ? v / r : v % r;
            }
        } else if (isshl()) {
            cptr += 3;
            unsigned r = static_cast<unsigned>(level7()) % 32;
            v = static_cast<int>((static_cast<unsigned>(v) << r) & MASK16);
        } else if (isshr()) {
            cptr += 3;
            unsigned r = static_cast<unsigned>(level7()) % 32;
            v = static_cast<int>(static_cast<unsigned>(v) >> r);
        } else {
            break;
        }
    }
    whitespace();
    return v;
}

int level5() {
    int v = level6();
    while (*cptr == '+' || *cptr == '-') {
        if (*cptr == '+') {
            ++cptr;
            v = (v + level6()) & MASK16;
        } else if (*cptr == '-') {
            ++cptr;
            v = (v - level6()) & MASK16;
        } else {
            break;
        }
    }
    whitespace();
    return v;
}

int level4() {
    int v = level5();
    while (starts("EeLlGgNn=<>")) {
        int op;
        if (iseq()) op = 0;
        else if (islt()) op = 1;
        else if (isgt()) op = 2;
        else if (isle()) op = 3;
        else if (isge()) op = 4;
        else if (isne()) op = 5;
        else break;
        cptr += 2;
        int r = level5();
        bool t = false;
        switch (op) {
        case 0: t = v == r; break;
        case 1: t = v < r; break;
        case 2: t = v > r; break;
        case 3: t = v <= r; break;
        case 4: t = v >= r; break;
        default: t = v != r; break;
        }
        v = t ? MASK16 : 0;
    }
    whitespace();
    return v;
}

int level3() {
    int v;
    if (*cptr == '~' || ((*cptr == 'N' || *cptr == 'n') && isnot())) {
        cptr += *cptr == '~' ? 1 : 3;
        v = ~level4() & MASK16;
    } else if (*cptr == '-') {
        ++cptr;
        v = -level4() & MASK16;
    } else {
        v = level4();
    }
    whitespace();
    return v;
}

int level2() {
    int v = level3();
    while (starts("&Aa")) {
        if (*cptr == '&') {
            ++cptr;
            v &= level3();
        } else if (isand()) {
            cptr += 3;
            v &= level3();
        } else {
            break;
        }
    }
    whitespace();
    return v;
}

int level1() {
    int v = level2();
    while (starts("|OoXx")) {
        if (*cptr == '|') {
            ++cptr;
            v |= level2();
        } else if (isor()) {
            cptr += 2;
            v |= level2();
        } else if (isxor()) {
            cptr += 3;
            v ^= level2();
        } else {
            break;
        }
    }
    whitespace();
    return v;
}

// True when only white space stands between p and the end of an operand:
// no operator can follow a terminal there.
bool operand_ends(const char* p) {
    while (is_white(*p)) ++p;
    return *p == '\0' || *p == ',' || *p == comment1 || *p == ')';
}

// The common operand that is a single terminal, evaluated without the
// descent through the levels; false (and nothing changed) for any other.
bool lone_terminal(int& v) {
    char c = *cptr;
    if (is_symf(static_cast<unsigned char>(c))) {
        if (isnot() || ishigh() || islow()) return false;  // prefix operators
        const char* p = cptr;
        while (is_sym(static_cast<unsigned char>(*p))) ++p;
        if (!operand_ends(p)) return false;
        v = terminal();
        return true;
    }
    if (is_digit(c) || c == currentpc || c == '\'') {
        const char* start = cptr;
        int saved_error = error, saved_rflag = rflag;
        v = terminal();
        if (operand_ends(cptr)) return true;
        cptr = start, error = saved_error, rflag = saved_rflag;
    }
    return false;
}

int nested_expression() {
    if (depth >= MAX_NESTING) {
        error |= ERR_VALUE;
        return 0;
    }
    ++depth;
    int v = expression();
    --depth;
    return v;
}

}  // namespace

int expression() {
    whitespace();
    if (*cptr == '\0' || *cptr == comment1) {
        error |= ERR_VALUE;
        return 0;
    }
    int v;
    char c = *cptr;
    if (lone_terminal(v)) {
        whitespace();
        return v;
    }
    if ((c == 'H' || c == 'h') && ishigh()) {
        cptr += 4;
        v = (level1() >> 8) & 0xFF;
    } else if ((c == 'L' || c == 'l') && islow()) {
        cptr += 3;
        v = level1() & 0xFF;
    } else {
        v = level1();
    }
    whitespace();
    if (is_alnum(static_cast<unsigned char>(*cptr))) error |= ERR_SYNTAX;
    return v;
}

int check_byte(int value) {
    int v = value & MASK16;
    if (v > 0xFF && v < 0xFF80) error |= ERR_BYTE;
    return v & 0xFF;
}

}  // namespace vorn
