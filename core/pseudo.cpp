// Pseudo-operations: data and location, conditional assembly and include
// files, segments and linkage.
#include <algorithm>
#include <cstdio>

#include "vorn.h"

namespace vorn {

int condflag, ifdepth;
int aseg, cseg, dseg, sseg, mseg;
int extern_cnt;

namespace {

constexpr int MAX_IF = 8;
constexpr int SPC_MAX = 0xFFFF;
std::array<int, MAX_IF> ifnest;
std::array<SourcePos, MAX_IF> ifpos;  // where each open level was opened
std::array<int, SEGMENT_COUNT> seg_pc;   // saved location counter per segment (relocatable form)
long value_line = -1;        // line whose statement gave its label a value
int value_pass;
bool end_seen;               // an END was read in this pass

bool is_line_end(char c) { return c == '\0' || c == '\n' || c == '\r'; }

// EQU, SET, DEFL: the label is relocatable when its expression was.
void set_relocation() {
    if (rflag & SYM_RELOC) {
        rflag = SYM_RELOC;
        set_flag(label, SYM_RELOC, 1);
    } else {
        set_flag(label, ~SYM_RELOC, 2);
    }
}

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
    if (outflag == OUT_REL)
        define_reloc(label, word.reloc);
    else
        set_relocation();
    mark_value_line();
    operand_type = FMT_VALUE;
}

void do_set() {
    if (label.empty()) {
        error |= ERR_MNEMONIC;
        return;
    }
    std::uint32_t flag = get_flag(label);
    // A name already defined and not redefinable keeps its value: the line
    // shows M only.
    if ((error & ERR_MULTIPLE) && !(flag & SYM_REDEF)) return;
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
    // In a module the symbol links as its value does (the other forms keep
    // the flags as they were).
    define_reloc(label, word.reloc);
    mark_value_line();
    operand_type = FMT_VALUE;
}

// The end record's kind when END names a start address.
constexpr int END_WITH_START = 0xC0;

void do_end() {
    end_seen = true;
    whitespace();
    word = 0;
    operand_type = FMT_END;
    char c = *cptr;
    if (is_sym(static_cast<unsigned char>(c)) || c == currentpc) {
        word = linked(expression());
        operand_type = FMT_ENDSTART;
        endrcd(END_WITH_START, word);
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
    ifpos[static_cast<std::size_t>(ifdepth)] = current_pos();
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

// Text in quotes ("..." or '...') at cptr, taken exactly; false when no
// quote stands there. A missing closing quote sets Operand syntax error.
bool quoted_text(std::string& out) {
    char q = *cptr;
    if (q != '"' && q != '\'') return false;
    ++cptr;
    while (*cptr != q && !is_line_end(*cptr)) out.push_back(*cptr++);
    if (*cptr == q)
        ++cptr;
    else
        error |= ERR_SYNTAX;
    return true;
}

// An include name: in quotes exactly, else up to a blank, ";", the line end
// or (with `comma`) a comma. Sets Operand syntax error for a missing closing
// quote.
std::string include_name(bool comma) {
    whitespace();
    std::string name;
    if (quoted_text(name)) return name;
    while (!is_line_end(*cptr) && !is_white(*cptr) && *cptr != comment1 && !(comma && *cptr == ','))
        name.push_back(*cptr++);
    return name;
}

// The name as the older rule reads it: upper case, up to the first
// character other than a letter, digit, "\" or ".".
std::string upper_case_name(std::string_view written) {
    std::string name;
    for (char c : written) {
        if (c >= 'a' && c <= 'z')
            name.push_back(static_cast<char>(c - 'a' + 'A'));
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\\' || c == '.')
            name.push_back(c);
        else
            break;
    }
    return name;
}

void do_include() {
    whitespace();
    std::string_view at = cptr;  // the older rule reads from here too
    std::string written = include_name(false);
    include_file(written, upper_case_name(at));
}

// INCBIN name[,offset[,length]]: the bytes of a file as data.
void do_incbin() {
    whitespace();
    std::string_view at = cptr;
    std::string written = include_name(true);
    // Found as an INCL name is, the upper-case form included.
    std::string path = find_include(written, upper_case_name(at));
    if (path.empty()) fatal("File not found - ", written);
    long offset = 0, length = -1;
    whitespace();
    if (*cptr == ',') {
        ++cptr;
        offset = expression();
        if (*cptr == ',') {
            ++cptr;
            length = expression();
        }
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) fatal("File not found - ", written);
    if (depflag) note_dependency(path);
    long size = 0;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size < 0) size = 0;
    if (offset > size) {
        error |= ERR_VALUE;
        offset = size;
    }
    if (length < 0) length = size - offset;
    if (length > size - offset) {
        error |= ERR_VALUE;
        length = size - offset;
    }
    // More bytes than the address space holds cannot all have an address.
    if (length > ADDRESS_MAX + 1) {
        error |= ERR_RANGE;
        length = ADDRESS_MAX + 1;
    }
    file_bytes.assign(static_cast<std::size_t>(length), 0);
    bool ok = std::fseek(f, offset, SEEK_SET) == 0 &&
              std::fread(file_bytes.data(), 1, file_bytes.size(), f) == file_bytes.size();
    std::fclose(f);
    if (!ok) fatal("Unable to read file ", path);
    strptr = static_cast<int>(std::min<std::size_t>(file_bytes.size(), 4));
    for (int i = 0; i < strptr; ++i) string[static_cast<std::size_t>(i)] = file_bytes[static_cast<std::size_t>(i)];
    advance(static_cast<int>(length));
    operand_type = FMT_INCBIN;
}

// ASSERT expression[,"message"]: on pass 2 a false expression (bit 0 clear)
// is an Operand value error, with the message shown under the line.
void do_assert() {
    int v = expression();
    std::string message;
    if (*cptr == ',') {
        ++cptr;
        whitespace();
        if (!quoted_text(message)) error |= ERR_SYNTAX;
    }
    if (pass == 2 && !(v & 1)) {
        error |= ERR_VALUE;
        note = message;
    }
    operand_type = FMT_TEXT;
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
    // Trace lines of the names read, in verbose mode only.
    if (vrbflag) {
        con_out.put("do_extern1: cptr=");
        std::string_view rest = cptr;
        con_out.put(rest);
        // The blank skip may have passed the line end, and the last line of a
        // file may have none: the trace line still ends.
        if (rest.empty() || (rest.back() != '\n' && rest.back() != '\r')) con_out.put('\n');
    }
    if (!is_symf(static_cast<unsigned char>(*cptr))) return;
    std::string name(parse_sym());
    if (vrbflag) {
        con_out.put("do_extern1: label=");
        con_out.put(name);
        con_out.put('\n');
    }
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
        if (undefined_name.empty()) undefined_name = name;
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
    end_seen = false;
}

void start_pass() {
    seg_pc.fill(0);
    end_seen = false;
}

bool after_end() { return end_seen; }

void close_if_levels(int depth) {
    if (depth < 0 || depth >= ifdepth) return;
    ifdepth = depth;
    recompute();
}

void end_of_source() {
    // The outermost level left open is reported where it was opened.
    if (ifdepth > 0) run_error("Missing ENDIF", ifpos[0]);
}

bool label_takes_value() { return value_line == line_sequence() && value_pass == pass; }

int segment() {
    if (aseg) return 0;
    if (cseg) return 1;
    if (dseg) return 2;
    if (sseg) return 3;
    if (mseg) return 4;
    return 0;
}

namespace {

// The pseudo-operations by code: the code of a row is its 1-based slot
// (slots 1 to 30 as the dialect has always had them, extensions after:
// the macro language, then the forms of other assemblers).
constexpr std::array<PseudoOp, 40> pseudo_ops = {{
    {"IF", do_if, PSEUDO_WHEN_OFF},
    {"ELSE", do_else, PSEUDO_WHEN_OFF},
    {"ENDIF", do_endif, PSEUDO_WHEN_OFF},
    {"COND", do_if, PSEUDO_WHEN_OFF},
    {"ENDC", do_endif, PSEUDO_WHEN_OFF},
    {"CMT", do_comment, PSEUDO_FREE_TEXT},
    {"DB", do_db_defb, 0},
    {"DEFB", do_db_defb, 0},
    {"DEFS", do_ds_defs, 0},
    {"DEFW", do_dw_defw, 0},
    {"DW", do_dw_defw, 0},
    {"DS", do_ds_defs, 0},
    {"END", do_end, 0},
    {"EQU", do_equate, 0},
    {"EXTERN", do_extern, 0},
    {"INCL", do_include, 0},
    {"ORG", do_origin, 0},
    {"PAGE", do_page, 0},
    {"PUBLIC", do_public, 0},
    {"SET", do_set, 0},
    {"SPC", do_space, 0},
    {"TITLE", do_title, PSEUDO_FREE_TEXT},
    {"DEFL", do_set, 0},
    {"DEFM", do_define, PSEUDO_FREE_TEXT},
    {"DEFINE", do_db_defb, 0},
    {"IFDEF", do_ifdef, PSEUDO_WHEN_OFF},
    {"ASEG", do_aseg, 0},
    {"CSEG", do_cseg, 0},
    {"DSEG", do_dseg, 0},
    {"TEXT", do_db_defb, 0},
    {"MACRO", do_macro, PSEUDO_WHEN_OFF | PSEUDO_BODY},
    {"ENDM", do_endm, PSEUDO_WHEN_OFF | PSEUDO_BODY},
    {"LOCAL", do_local, PSEUDO_FREE_TEXT},
    {"EXITM", do_exitm, 0},
    {"REPT", do_rept, PSEUDO_WHEN_OFF | PSEUDO_BODY},
    {"IRP", do_irp, PSEUDO_WHEN_OFF | PSEUDO_BODY},
    {"IRPC", do_irpc, PSEUDO_WHEN_OFF | PSEUDO_BODY},
    {"EXTRN", do_extern, 0},
    {"INCBIN", do_incbin, 0},
    {"ASSERT", do_assert, 0},
}};

constexpr int code_of(std::string_view name) {
    for (std::size_t i = 0; i < pseudo_ops.size(); ++i)
        if (pseudo_ops[i].name == name) return static_cast<int>(i) + 1;
    return 0;
}

static_assert(code_of("IF") == 1 && code_of("ENDC") == 5 && code_of("CMT") == 6 && code_of("EQU") == 14 &&
                  code_of("TITLE") == 22 && code_of("DEFM") == 24 && code_of("IFDEF") == 26 &&
                  code_of("TEXT") == 30 && code_of("MACRO") == 31,
              "codes are the slots of the table");
static_assert([] {
    for (std::size_t i = 0; i < pseudo_ops.size(); ++i)
        for (std::size_t j = i + 1; j < pseudo_ops.size(); ++j)
            if (pseudo_ops[i].name == pseudo_ops[j].name) return false;
    return true;
}(), "one row a name");  // (handlers of other files are no constants to compare)

}  // namespace

int getpcode(std::string_view name) { return code_of(name); }

const PseudoOp* pseudo_op(int code) {
    if (code < 1 || code > static_cast<int>(pseudo_ops.size())) return nullptr;
    return &pseudo_ops[static_cast<std::size_t>(code - 1)];
}

}  // namespace vorn
