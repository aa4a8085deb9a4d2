// The statement record, the statement formats (listing layout and emitted
// bytes), listing pages, error letters and message lines.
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

char error_letter() {
    for (const auto& k : error_kinds)
        if (error & k.bit) return k.letter;
    return ' ';
}

void page_header(Stream& s) {
    s.put("Tessik Assembler\t");
    s.rjust(title, 50);
    s.put("\tPage ");
    s.ljust(std::to_string(page), 3);
    s.put("\n Line  Addr Object Code\tSource Code\n\n");
    ++page;
    line = 3;
}

// A listing line's columns before the source text, put together in place
// and written in one piece.
class Columns {
public:
    void put(char c) {
        if (n_ < b_.size()) b_[n_++] = c;
    }
    void put(std::string_view s) {
        for (char c : s) put(c);
    }
    void hex(std::uint32_t v, int width) {
        if (b_.size() - n_ >= 16) n_ += format_hex(b_.data() + n_, v, width);
    }
    void dec0(long v, int width) {
        if (b_.size() - n_ >= 20 && v >= 0 && width <= 20) n_ += format_dec(b_.data() + n_, static_cast<unsigned long>(v), width);
    }
    std::string_view view() const { return {b_.data(), n_}; }

private:
    std::array<char, 128> b_;  // the longest row is some 40 characters
    std::size_t n_ = 0;
};

// Prints the listing line of the current statement.
void print_line(Stream& out, char letter, std::string_view text) {
    const StatementFormat* f = format_of(operand_type);
    if (!f || !f->listed) return;
    Columns s;
    s.put(letter);
    s.dec0(linenum, 5);
    auto b2 = [&s](int v) {
        s.put(' ');
        s.hex(static_cast<std::uint32_t>(v), 2);
    };
    for (char c : f->layout) {
        switch (c) {
        case 'a': s.put(' '), s.hex(static_cast<std::uint32_t>(ppc), 4); break;
        case 'o': b2(opcode & 0xFF); break;
        case 'p': b2(prebyte); break;
        case 'q': b2(prebyte1); break;
        case 'b': b2(byte); break;
        case 'c': b2(byte1); break;
        case 'w': s.put(' '), s.hex(word, 4); break;
        case 'W': s.hex(word, 4); break;
        case 't': s.put(tflag()); break;
        case 'd':
            for (int i = 0; i < 4; ++i) {
                if (i < strptr) {
                    s.hex(string[static_cast<std::size_t>(i)], 2);
                    s.put(' ');
                } else {
                    s.put("   ");
                }
            }
            break;
        case 'e':
            for (int i = 0; i < 2; ++i) {
                if (i < dwptr) {
                    s.hex(dwlist[static_cast<std::size_t>(i)], 4);
                    s.put(' ');
                } else {
                    s.put("     ");
                }
            }
            break;
        default: s.put(c); break;
        }
    }
    out.put(s.view());
    out.put(text);
}

// Hands the statement's bytes to the object output.
void emit() {
    const StatementFormat* f = format_of(operand_type);
    if (!f) return;
    for (char c : f->bytes) {
        switch (c) {
        case 'o': bytout(opcode); break;
        case 'p': bytout(prebyte); break;
        case 'q': bytout(prebyte1); break;
        case 'b': fixout(byte.reloc), bytout(byte); break;
        case 'c': fixout(byte1.reloc), bytout(byte1); break;
        case 'w': fixout(word.reloc), wrdout(word); break;
        case 'h':
            fixout(high_byte_of(word.reloc)), bytout(word >> 8);
            fixout(low_byte_of(word.reloc)), bytout(word);
            break;
        case '|': brkout(); break;
        case 'd':
            for (int i = 0; i < strptr; ++i) {
                const Field& f = string[static_cast<std::size_t>(i)];
                fixout(f.reloc), bytout(f);
            }
            break;
        case 'e':
            for (int i = 0; i < dwptr; ++i) {
                const Field& f = dwlist[static_cast<std::size_t>(i)];
                fixout(f.reloc), wrdout(f);
            }
            break;
        default: break;
        }
    }
}

}  // namespace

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
    line = 100;
    linemax = DEFAULT_LINEMAX;
    page = 1;
    linenum = 1;
    title.clear();
}

void list(std::string_view text, Stream* s) {
    bool console = s == &con_err;
    bool printing = s != nullptr && pass == 2;
    if (!console) settle_statement();
    if (printing && !console && linemax != 0 && line > linemax) page_header(*s);
    if (printing) print_line(*s, error_letter(), text);
    if (!console) emit();
    if (printing && !console && format_of(operand_type) && format_of(operand_type)->listed) ++line;
    if (printing && vrbflag && error != 0) {
        s->put("\t\t\t");
        const char* start = buf.data();
        for (const char* p = start; p < cptr; ++p) s->put(' ');
        s->put("^\n");
        for (const auto& k : error_kinds) {
            if (!(error & k.bit)) continue;
            s->put(k.message);
            if (!console) ++line;
        }
    }
}

}  // namespace vorn
