// Pseudo-operations: data and location, conditional assembly and include
// files, segments and linkage.
#include "vorn.h"

namespace vorn {

int condflag, ifdepth;
int aseg, cseg, dseg, sseg, mseg;
int extern_cnt;

namespace {

constexpr int MAX_IF = 8;
constexpr int SPC_MAX = 0xFFFF;
std::array<int, MAX_IF> ifnest;
std::array<int, 5> seg_pc;   // saved location counter per segment (relocatable form)
long value_line = -1;        // line whose statement gave its label a value
int value_pass;

enum PseudoCode {
    PS_IF = 1, PS_ELSE, PS_ENDIF, PS_COND, PS_ENDC, PS_CMT, PS_DB, PS_DEFB, PS_DEFS, PS_DEFW,
    PS_DW, PS_DS, PS_END, PS_EQU, PS_EXTERN, PS_INCL, PS_ORG, PS_PAGE, PS_PUBLIC, PS_SET,
    PS_SPC, PS_TITLE, PS_DEFL, PS_DEFM, PS_DEFINE, PS_IFDEF, PS_ASEG, PS_CSEG, PS_DSEG, PS_TEXT
};

bool is_line_end(char c) { return c == '\0' || c == '\n' || c == '\r'; }

void mark_value_line() {
    value_line = line_sequence();
    value_pass = pass;
}

// ---- Data and location ----

void do_db_defb() {
    strptr = 0;
    for (;;) {
        whitespace();
        char q = *cptr;
        if (q == '"' || q == '\'') {
            ++cptr;
            while (*cptr != q) {
                if (is_line_end(*cptr)) {
                    error |= ERR_SYNTAX;  // no closing quote
                    break;
                }
                if (strptr == static_cast<int>(DB_MAX)) {
                    error |= ERR_LENGTH;
                    operand_type = FMT_DB;
                    rest_ignored();
                    return;
                }
                string[strptr++] = static_cast<std::uint8_t>(*cptr++);
                advance(1);
            }
            if (*cptr == q) ++cptr;
        } else {
            if (strptr == static_cast<int>(DB_MAX)) {
                error |= ERR_LENGTH;
                operand_type = FMT_DB;
                rest_ignored();
                return;
            }
            string[strptr++] = linked(check_byte(expression()));
            advance(1);
        }
        if (*cptr != ',') break;
        ++cptr;
    }
    operand_type = FMT_DB;
}

void do_dw_defw() {
    word = linked(expression());
    dwlist[0] = word;
    dwptr = 1;
    advance(2);
    operand_type = FMT_DW;
    while (*cptr == ',') {
        if (dwptr == static_cast<int>(DW_MAX)) {
            error |= ERR_LENGTH;
            rest_ignored();
            return;
        }
        rflag = 0;
        ++cptr;
        dwlist[dwptr] = linked(expression());
        ++dwptr;
        advance(2);
    }
}

void do_ds_defs() {
    word = static_cast<std::uint16_t>(absolute(expression()));
    advance(word);
    brkout();
    operand_type = FMT_DS;
}

void do_origin() {
    word = static_cast<std::uint16_t>(segment_offset(expression()));
    pc = word;
    operand_type = FMT_ORG;
}

void do_equate() {
    if (label.empty()) {
        error |= ERR_MNEMONIC;
        return;
    }
    int v = expression();
    word = linked(v);
    set_addr(label, v);
    if (outflag == OUT_REL) {
        define_reloc(label, word.reloc);
    } else if (rflag & SYM_RELOC) {
        rflag = SYM_RELOC;
        set_flag(label, SYM_RELOC, 1);
    } else {
        set_flag(label, ~SYM_RELOC, 2);
    }
    mark_value_line();
    operand_type = FMT_VALUE;
}

void do_set() {
    if (label.empty()) {
        error |= ERR_MNEMONIC;
        return;
    }
    std::uint32_t flag = get_flag(label);
    if (pass == 1) {
        if (flag & SYM_REDEF) label_not_redefined();
        set_flag(label, SYM_REDEF, 1);
    } else if (!(flag & SYM_REDEF)) {
        error |= ERR_MNEMONIC;
        return;
    }
    int v = expression();
    word = linked(v);
    set_addr(label, v);
    define_reloc(label, word.reloc);
    mark_value_line();
    operand_type = FMT_VALUE;
}

void do_end() {
    whitespace();
    word = 0;
    operand_type = FMT_END;
    char c = *cptr;
    if (is_sym(static_cast<unsigned char>(c)) || c == currentpc) {
        word = linked(expression());
        operand_type = FMT_ENDSTART;
        endrcd(0xC0, word);
    } else {
        endrcd(0, 0);
    }
}

void do_page() {
    word = static_cast<std::uint16_t>(absolute(expression()));
    linemax = word;
    operand_type = FMT_ORG;
}

void do_space() {
    whitespace();
    int n = 0;
    while (*cptr >= '0' && *cptr <= '9') {
        n = std::min(n * 10 + (*cptr - '0'), SPC_MAX);
        ++cptr;
    }
    if (pass == 2 && lstflag && n > 1) lout.fill('\n', static_cast<std::size_t>(n - 1));
    operand_type = FMT_SPC;
}

void do_title() {
    whitespace();
    title.clear();
    while (*cptr >= 0x20 && *cptr < 0x7F) title.push_back(*cptr++);
    operand_type = FMT_TEXT;
}

void do_comment() {
    if (pass != 1) return;
    for (int i = 0; i < 2; ++i) {
        whitespacec();
        if (*cptr == '\0' || *cptr == comment1) break;
        expression();
    }
}

void do_define() { error |= ERR_MNEMONIC; }

// ---- Conditional assembly and include files ----

void recompute() {
    condflag = 1;
    for (int i = 0; i < ifdepth; ++i) condflag &= ifnest[i] & 1;
}

void open_level(int value) {
    if (ifdepth == MAX_IF) fatal("IF statements nested too deeply", "");
    ifnest[ifdepth++] = value;
    recompute();
}

void do_if() { open_level(absolute(expression())); }

void do_else() {
    if (ifdepth == 0) {
        error |= ERR_MNEMONIC;
        condflag = 1;
        return;
    }
    ifnest[ifdepth - 1] ^= 1;
    recompute();
}

void do_endif() {
    if (ifdepth == 0) {
        error |= ERR_MNEMONIC;
        return;
    }
    --ifdepth;
    recompute();
}

void do_ifdef() {
    whitespace();
    int value = 0;
    if (is_symf(static_cast<unsigned char>(*cptr))) {
        std::string name(parse_sym());
        const Symbol* s = find_sym(name);
        value = s && !(s->flag & SYM_UNDEF) && s->defline < line_sequence() ? 1 : 0;
    }
    open_level(value);
}

void do_include() {
    whitespace();
    std::string name;
    for (;; ++cptr) {
        char c = *cptr;
        if (c >= 'a' && c <= 'z')
            name.push_back(static_cast<char>(c - 'a' + 'A'));
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\\' || c == '.')
            name.push_back(c);
        else
            break;
    }
    include_file(std::move(name));
}

// ---- Segments and linkage ----

void select_segment(int to) {
    int from = segment();
    if (from != to) {
        seg_pc[from] = pc;
        r_segment_change(from, to);
        pc = seg_pc[to];
    }
    aseg = cseg = dseg = sseg = mseg = 0;
    (to == 1 ? cseg : dseg) = 1;
    if (from != to) r_brkout();
}

void do_aseg() {
    if (outflag == OUT_REL) {
        error |= ERR_SEGMENT;
        return;
    }
    aseg = 1;
    cseg = dseg = sseg = mseg = 0;
}

void do_cseg() {
    if (outflag != OUT_REL) {
        error |= ERR_SEGMENT;
        return;
    }
    select_segment(1);
}

void do_dseg() {
    if (outflag != OUT_REL) {
        error |= ERR_SEGMENT;
        return;
    }
    select_segment(2);
}

void do_extern1() {
    whitespace();
    con_out.put("do_extern1: cptr=");
    std::string_view rest = cptr;
    con_out.put(rest);
    // The blank skip may have passed the line end, and the last line of a
    // file may have none: the trace line still ends.
    if (rest.empty() || (rest.back() != '\n' && rest.back() != '\r')) con_out.put('\n');
    if (!is_symf(static_cast<unsigned char>(*cptr))) return;
    std::string name(parse_sym());
    con_out.put("do_extern1: label=");
    con_out.put(name);
    con_out.put('\n');
    if (pass == 1) {
        Symbol* s = find_sym(name);
        if (!s) s = enter_sym(name);
        s->flag |= SYM_EXTERN;
        ++extern_cnt;
        s->addr = extern_cnt;
        s->flag &= ~SYM_UNDEF;
        s->seg = segment();
        s->defline = line_sequence();
        if (outflag == OUT_REL) extdef(name);
    }
}

void do_extern() {
    do_extern1();
    while (*cptr == ',') {
        ++cptr;
        do_extern1();
    }
}

void do_public1() {
    if (pass == 1) return;
    whitespace();
    if (!is_symf(static_cast<unsigned char>(*cptr))) return;
    std::string name(parse_sym());
    Symbol* s = find_sym(name);
    // An external is not defined here either.
    if (!s || (s->flag & (SYM_UNDEF | SYM_EXTERN))) {
        error |= ERR_UNDEFINED;
        return;
    }
    s->flag |= SYM_PUBLIC;
    if (s->flag & SYM_S) error |= ERR_SEGMENT;  // no value the linker can take
    // A value without the relocatable flag (EQU of a constant) is absolute.
    if (outflag == OUT_REL) pubdef(name, (s->flag & SYM_RELOC) ? s->seg : 0, s->addr);
}

void do_public() {
    if (pass == 1) {
        rest_ignored();
        return;
    }
    do_public1();
    while (*cptr == ',') {
        ++cptr;
        do_public1();
    }
}

}  // namespace

void reset_pseudo() {
    condflag = 1;
    ifdepth = 0;
    ifnest.fill(0);
    aseg = cseg = dseg = sseg = mseg = 0;
    extern_cnt = 0;
    seg_pc.fill(0);
    value_line = -1;
    value_pass = 0;
}

void start_pass() { seg_pc.fill(0); }

bool label_takes_value() { return value_line == line_sequence() && value_pass == pass; }

int segment() {
    if (aseg) return 0;
    if (cseg) return 1;
    if (dseg) return 2;
    if (sseg) return 3;
    if (mseg) return 4;
    return 0;
}

void do_pseudo(int code) {
    switch (code) {
    case PS_IF:
    case PS_COND: do_if(); break;
    case PS_ELSE: do_else(); break;
    case PS_ENDIF:
    case PS_ENDC: do_endif(); break;
    case PS_CMT: do_comment(); break;
    case PS_DB:
    case PS_DEFB:
    case PS_DEFINE:
    case PS_TEXT: do_db_defb(); break;
    case PS_DEFS:
    case PS_DS: do_ds_defs(); break;
    case PS_DEFW:
    case PS_DW: do_dw_defw(); break;
    case PS_END: do_end(); break;
    case PS_EQU: do_equate(); break;
    case PS_EXTERN: do_extern(); break;
    case PS_INCL: do_include(); break;
    case PS_ORG: do_origin(); break;
    case PS_PAGE: do_page(); break;
    case PS_PUBLIC: do_public(); break;
    case PS_SET:
    case PS_DEFL: do_set(); break;
    case PS_SPC: do_space(); break;
    case PS_TITLE: do_title(); break;
    case PS_DEFM: do_define(); break;
    case PS_IFDEF: do_ifdef(); break;
    case PS_ASEG: do_aseg(); break;
    case PS_CSEG: do_cseg(); break;
    case PS_DSEG: do_dseg(); break;
    default: break;
    }
}

}  // namespace vorn
