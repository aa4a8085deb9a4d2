// The statement record, the statement formats (listing layout and emitted
// bytes), listing pages, error letters and message lines.
#include <utility>

#include "vorn.h"

namespace vorn {

int operand_type;
int opcode;
std::uint8_t prebyte, prebyte1;
Field byte, byte1, word;
int ppc;
std::array<Field, DB_MAX> string;
int strptr;
std::array<Field, DW_MAX> dwlist;
int dwptr;
int error;
int rflag;
int opflag;
std::vector<std::uint8_t> file_bytes;
std::string note;

int line, linemax, page, linenum;
std::string title;

namespace {

constexpr int DEFAULT_LINEMAX = 56;

struct ErrorKind {
    int bit;
    char letter;
    std::string_view message;
};

// Highest bit first: the letter shown is the first set bit of this table.
constexpr std::array<ErrorKind, 10> error_kinds = {{
    {ERR_SEGMENT, 'S', "  *** Segment error\n"},
    {ERR_MULTIPLE, 'M', "  *** Multidefined Label\n"},
    {ERR_UNDEFINED, 'U', "  *** Undefined Label\n"},
    {ERR_REGISTER, 'R', "  *** Invalid register definition\n"},
    {ERR_RANGE, 'A', "  *** Address out of range\n"},
    {ERR_MNEMONIC, 'I', "  *** Illegal Mnemonic\n"},
    {ERR_VALUE, 'V', "  *** Operand value error\n"},
    {ERR_BYTE, 'O', "  *** Byte overflow error\n"},
    {ERR_LENGTH, 'L', "  *** List length error\n"},
    {ERR_SYNTAX, 'X', "  *** Operand syntax error\n"},
}};
constexpr std::string_view MESSAGE_LEAD = "  *** ";
static_assert([] {
    for (const auto& k : error_kinds)
        if (!k.message.starts_with(MESSAGE_LEAD) || !k.message.ends_with('\n')) return false;
    return true;
}(), "every message has the lead and a line end");

char error_letter() {
    if (error == 0) return ' ';
    for (const auto& k : error_kinds)
        if (error & k.bit) return k.letter;
    return ' ';
}

void page_header(Stream& s) {
    page_title(s);
    s.put(" Line  Addr Object Code\tSource Code\n\n");
}

// The most characters a field of a listing layout (see statement_formats)
// writes: a number is a blank and at most HEX_MAX digits.
constexpr std::size_t HEX_MAX = 16;  // format_hex writes no more
constexpr std::size_t DEC_MAX = 20;  // nor format_dec
constexpr std::size_t field_room(char c) {
    switch (c) {
    case 'a':
    case 'o':
    case 'p':
    case 'q':
    case 'b':
    case 'c':
    case 'w': return 1 + HEX_MAX;
    case 'W': return HEX_MAX;
    case 'd': return 4 * (HEX_MAX + 1);
    case 'e': return 2 * (HEX_MAX + 1);
    default: return 1;
    }
}

// The longest row: the error letter, the line number and the expansion
// mark before the widest layout.
constexpr std::size_t COLUMNS_MAX = [] {
    std::size_t most = 0;
    for (const StatementFormat& f : statement_formats) {
        std::size_t n = 1 + DEC_MAX + 1;
        for (char c : f.layout) n += field_room(c);
        most = n > most ? n : most;
    }
    return most;
}();

// A listing line's columns before the source text, put together in place
// and written in one piece. The buffer holds the longest row, so no write
// needs a check.
class Columns {
public:
    Columns() = default;
    Columns(const Columns&) = delete;
    Columns& operator=(const Columns&) = delete;
    void put(char c) { *p_++ = c; }
    void put(std::string_view s) {
        for (char c : s) put(c);
    }
    void hex(std::uint32_t v, int width) { p_ += format_hex(p_, v, width); }
    void dec0(long v, int width) {
        if (v >= 0 && width <= static_cast<int>(DEC_MAX)) p_ += format_dec(p_, static_cast<unsigned long>(v), width);
    }
    std::string_view view() const { return {b_.data(), size()}; }
    std::size_t size() const { return static_cast<std::size_t>(p_ - b_.data()); }
    void set(std::size_t i, char c) {
        if (i < size()) b_[i] = c;
    }

    // A write position of the row: a row's fields are written through a
    // copy that stays in a register, then the row takes its end.
    struct Cursor {
        char* p;
        void put(char c) { *p++ = c; }
        void put(std::string_view s) {
            for (char c : s) put(c);
        }
        void hex(std::uint32_t v, int width) { p += format_hex(p, v, width); }
    };
    Cursor cursor() const { return {p_}; }
    void take(const Cursor& c) { p_ = c.p; }

private:
    std::array<char, COLUMNS_MAX> b_;
    char* p_ = b_.data();
};

// One field of a listing layout (see statement_formats).
template <char C>
[[gnu::always_inline]] inline void put_field(Columns::Cursor& s) {
    auto b2 = [&s](int v) {
        s.put(' ');
        s.hex(static_cast<std::uint32_t>(v), 2);
    };
    if constexpr (C == 'a') {
        s.put(' '), s.hex(static_cast<std::uint32_t>(ppc), 4);
    } else if constexpr (C == 'o') {
        b2(opcode & 0xFF);
    } else if constexpr (C == 'p') {
        b2(prebyte);
    } else if constexpr (C == 'q') {
        b2(prebyte1);
    } else if constexpr (C == 'b') {
        b2(byte);
    } else if constexpr (C == 'c') {
        b2(byte1);
    } else if constexpr (C == 'w') {
        s.put(' '), s.hex(word, 4);
    } else if constexpr (C == 'W') {
        s.hex(word, 4);
    } else if constexpr (C == 't') {
        s.put(tflag());
    } else if constexpr (C == 'd') {
        for (int i = 0; i < 4; ++i) {
            if (i < strptr) {
                s.hex(string[static_cast<std::size_t>(i)], 2);
                s.put(' ');
            } else {
                s.put("   ");
            }
        }
    } else if constexpr (C == 'e') {
        for (int i = 0; i < 2; ++i) {
            if (i < dwptr) {
                s.hex(dwlist[static_cast<std::size_t>(i)], 4);
                s.put(' ');
            } else {
                s.put("     ");
            }
        }
    } else {
        s.put(C);
    }
}

// One field of an emission (see statement_formats).
template <char C>
void emit_field() {
    if constexpr (C == 'o') {
        bytout(opcode);
    } else if constexpr (C == 'p') {
        bytout(prebyte);
    } else if constexpr (C == 'q') {
        bytout(prebyte1);
    } else if constexpr (C == 'b') {
        fixout(byte.reloc), bytout(byte);
    } else if constexpr (C == 'c') {
        fixout(byte1.reloc), bytout(byte1);
    } else if constexpr (C == 'w') {
        fixout(word.reloc), wrdout(word);
    } else if constexpr (C == 'h') {
        if (outflag == OUT_REL) r_fixout(high_byte_of(word.reloc));
        bytout(word >> 8);
        if (outflag == OUT_REL) r_fixout(low_byte_of(word.reloc));
        bytout(word);
    } else if constexpr (C == '|') {
        brkout();
    } else if constexpr (C == 'i') {
        for (std::uint8_t b : file_bytes) bytout(b);
    } else if constexpr (C == 'd') {
        for (int i = 0; i < strptr; ++i) {
            const Field& f = string[static_cast<std::size_t>(i)];
            fixout(f.reloc), bytout(f);
        }
    } else if constexpr (C == 'e') {
        for (int i = 0; i < dwptr; ++i) {
            const Field& f = dwlist[static_cast<std::size_t>(i)];
            fixout(f.reloc), wrdout(f);
        }
    }
}

// Each row's layout and emission, expanded field by field when compiled.
template <std::size_t Row>
void put_columns(Columns& columns) {
    Columns::Cursor s = columns.cursor();
    [&s]<std::size_t... K>(std::index_sequence<K...>) {
        (put_field<statement_formats[Row].layout[K]>(s), ...);
    }(std::make_index_sequence<statement_formats[Row].layout.size()>{});
    columns.take(s);
}

template <std::size_t Row>
void emit_row() {
    []<std::size_t... K>(std::index_sequence<K...>) {
        (emit_field<statement_formats[Row].bytes[K]>(), ...);
    }(std::make_index_sequence<statement_formats[Row].bytes.size()>{});
}

struct RowCode {
    void (*columns)(Columns&);
    void (*emit)();
};

constexpr auto row_code = []<std::size_t... R>(std::index_sequence<R...>) {
    return std::array<RowCode, sizeof...(R)>{{{put_columns<R>, emit_row<R>}...}};
}(std::make_index_sequence<statement_formats.size()>{});

// Prints the listing line of the current statement. (Out of line: the
// statements of pass 1 and of runs without a listing need none.)
[[gnu::noinline]] void print_line(Stream& out, char letter, std::string_view text) {
    int row = format_index(operand_type);
    if (row < 0 || !statement_formats[static_cast<std::size_t>(row)].listed) return;
    Columns s;
    s.put(letter);
    s.dec0(linenum, 5);
    // An expansion line: "+" in the blank before the address, or before a
    // leading tab (the tab still reaches the same column).
    std::size_t mark = s.size();
    bool expanded = expanded_line();
    std::string_view layout = statement_formats[static_cast<std::size_t>(row)].layout;
    if (expanded && (layout.empty() || layout.front() == '\t')) {
        s.put('+');
        expanded = false;
    }
    row_code[static_cast<std::size_t>(row)].columns(s);
    if (expanded) s.set(mark, '+');
    out.put(s.view());
    out.put(text);
    // A last line without its line end still ends its listing line.
    if (text.empty() || (text.back() != '\n' && text.back() != '\r')) out.put('\n');
}

// Hands the statement's bytes to the object output.
void emit() {
    int row = format_index(operand_type);
    if (row >= 0) row_code[static_cast<std::size_t>(row)].emit();
}

}  // namespace

int bytes_emitted() {
    switch (operand_type) {
    case FMT_DB: return strptr;
    case FMT_DW: return 2 * dwptr;
    case FMT_INCBIN: return static_cast<int>(file_bytes.size());
    default: return format_length(operand_type);
    }
}

void page_title(Stream& s) {
    s.put("Tessik Assembler\t");
    s.rjust(title, 50);
    s.put("\tPage ");
    s.ljust(std::to_string(page), 3);
    s.put('\n');
    ++page;
    line = PAGE_HEADER_LINES;
}

void reset_listing() {
    operand_type = opcode = 0;
    prebyte = prebyte1 = 0;
    byte = byte1 = word = 0;
    ppc = 0;
    string.fill(0);
    strptr = 0;
    dwlist.fill(0);
    dwptr = 0;
    error = rflag = opflag = 0;
    file_bytes.clear();
    note.clear();
    line = NEW_PAGE;
    linemax = DEFAULT_LINEMAX;
    page = 1;
    linenum = 1;
    title.clear();
}

std::string_view error_text(int bit) {
    for (const auto& k : error_kinds) {
        if (k.bit != bit) continue;
        std::string_view m = k.message;
        m.remove_prefix(MESSAGE_LEAD.size());
        m.remove_suffix(1);
        return m;
    }
    return {};
}

void list(std::string_view text, Stream* s) {
    bool console = s == &con_err;
    bool printing = s != nullptr && pass == 2;
    if (!console && outflag == OUT_REL) settle_statement();
    if (printing && !console && linemax != 0 && line > linemax) page_header(*s);
    if (printing) print_line(*s, error_letter(), text);
    // Pass 1 emits for the relocatable form alone, which measures its
    // segments; the other writers start anew at pass 2.
    if (!console) emit();
    if (printing && !console) {
        int row = format_index(operand_type);
        if (row >= 0 && statement_formats[static_cast<std::size_t>(row)].listed) ++line;
    }
    if (printing && vrbflag && error != 0) {
        s->put("\t\t\t");
        const char* start = buf.data();
        // Tabs kept, so that the caret stands under its character.
        for (const char* p = start; p < cptr; ++p) s->put(*p == '\t' ? '\t' : ' ');
        s->put("^\n");
        for (const auto& k : error_kinds) {
            if (!(error & k.bit)) continue;
            s->put(k.message);
            if (!console) ++line;
        }
        if (!note.empty()) {
            s->put("  *** ");
            s->put(note);
            s->put('\n');
            if (!console) ++line;
        }
    }
}

}  // namespace vorn
