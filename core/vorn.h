// Shared declarations of the vorn assembler core: the state that more than
// one module reads, the statement record, and the operations between modules.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// ---- Error word bits (one per kind of statement fault) ----
inline constexpr int ERR_SYNTAX = 0x001;     // X Operand syntax error
inline constexpr int ERR_LENGTH = 0x002;     // L List length error
inline constexpr int ERR_BYTE = 0x004;       // O Byte overflow error
inline constexpr int ERR_VALUE = 0x008;      // V Operand value error
inline constexpr int ERR_MNEMONIC = 0x010;   // I Illegal Mnemonic
inline constexpr int ERR_RANGE = 0x020;      // A Address out of range
inline constexpr int ERR_REGISTER = 0x040;   // R Invalid register definition
inline constexpr int ERR_UNDEFINED = 0x080;  // U Undefined Label
inline constexpr int ERR_MULTIPLE = 0x100;   // M Multidefined Label
inline constexpr int ERR_SEGMENT = 0x200;    // S Segment error

// ---- Symbol flags ----
inline constexpr std::uint32_t SYM_REDEF = 0x0001;
inline constexpr std::uint32_t SYM_UNDEF = 0x0080;
inline constexpr std::uint32_t SYM_REFER = 0x0100;
inline constexpr std::uint32_t SYM_S = 0x0200;
inline constexpr std::uint32_t SYM_RELOC = 0x2000;
inline constexpr std::uint32_t SYM_EXTERN = 0x4000;
inline constexpr std::uint32_t SYM_PUBLIC = 0x8000;
inline constexpr int RFLAG_MASK = 0x6080;  // bits a reference copies into rflag

// ---- Statement formats (values of operand_type) ----
inline constexpr int FMT_TEXT = 0;        // listed as text, nothing emitted
inline constexpr int FMT_OP = 1;          // opcode
inline constexpr int FMT_OPBYTE = 2;      // opcode, byte
inline constexpr int FMT_OPWORD = 3;      // opcode, word low byte first
inline constexpr int FMT_ORG = 4;         // ORG, PAGE
inline constexpr int FMT_ENDSTART = 5;    // END with start address
inline constexpr int FMT_END = 6;         // END without start address
inline constexpr int FMT_VALUE = 10;      // EQU, SET
inline constexpr int FMT_DS = 11;         // DS
inline constexpr int FMT_OPB1B = 12;      // opcode, byte1, byte
inline constexpr int FMT_OPBB1 = 13;      // opcode, byte, byte1
inline constexpr int FMT_OPWORDHI = 14;   // opcode, word high byte first
inline constexpr int FMT_PRE = 21;        // prebyte, opcode
inline constexpr int FMT_PREBYTE = 22;    // prebyte, opcode, byte
inline constexpr int FMT_PREWORD = 23;    // prebyte, opcode, word
inline constexpr int FMT_PRE2DISP = 30;   // prebyte, prebyte1, byte, opcode
inline constexpr int FMT_PREDISPIMM = 31; // prebyte, opcode, byte, byte1
inline constexpr int FMT_DB = 33;         // DB list
inline constexpr int FMT_DW = 34;         // DW list
inline constexpr int FMT_SKIP = 35;       // line skipped by conditional assembly
inline constexpr int FMT_INCBIN = 36;     // INCBIN: the bytes of a file
inline constexpr int FMT_SPC = 99;        // SPC: no listing line
inline constexpr int FMT_LIMIT = 100;     // every format code is below this

// What a statement format lists and emits, as strings of field codes.
// Listing columns (between the line number and the source text): 'a' the
// address, 'o' opcode, 'p' prebyte, 'q' prebyte1, 'b' byte, 'c' byte1 (each
// a blank and two digits), 'w' a blank and the word in four digits, 'W' the
// word without the blank, 't' the relocation mark, 'd' the first four DB
// bytes, 'e' the first two DW words; any other character stands as itself.
// Emission: 'o' 'p' 'q' 'b' 'c' one byte each, 'w' the word low byte first,
// 'h' the word high byte first, 'd' the DB list, 'e' the DW list, 'i' the
// bytes of a file, '|' a break.
struct StatementFormat {
    int code;
    bool listed;              // prints a listing line
    std::string_view layout;  // listing columns
    std::string_view bytes;   // emission
};

inline constexpr std::array<StatementFormat, 22> statement_formats = {{
    {FMT_TEXT, true, "\t\t\t", ""},
    {FMT_OP, true, "ao\t\t", "o"},
    {FMT_OPBYTE, true, "aob\t", "ob"},
    {FMT_OPWORD, true, "aowt\t", "ow"},
    {FMT_ORG, true, "      W\t", "|"},
    {FMT_ENDSTART, true, "awt\t", ""},
    {FMT_END, true, "a\t\t", "|"},
    {FMT_VALUE, true, "      Wt\t", ""},
    {FMT_DS, true, "aw\t", "|"},
    {FMT_OPB1B, true, "aocb\t", "ocb"},
    {FMT_OPBB1, true, "aobc\t", "obc"},
    {FMT_OPWORDHI, true, "aowt\t", "oh"},
    {FMT_PRE, true, "apo\t", "po"},
    {FMT_PREBYTE, true, "apob\t", "pob"},
    {FMT_PREWORD, true, "apowt\t", "pow"},
    {FMT_PRE2DISP, true, "apqbo\t", "pqbo"},
    {FMT_PREDISPIMM, true, "apobc\t", "pobc"},
    {FMT_DB, true, "a d", "d"},
    {FMT_DW, true, "a e  ", "e"},
    {FMT_SKIP, true, "a~\t\t", "|"},
    {FMT_INCBIN, true, "a d", "i"},
    {FMT_SPC, false, "", ""},
}};

// Row of each format code in statement_formats; -1 for codes without one.
inline constexpr std::array<signed char, FMT_LIMIT> format_row = [] {
    std::array<signed char, FMT_LIMIT> t{};
    t.fill(-1);
    for (std::size_t i = 0; i < statement_formats.size(); ++i)
        t[static_cast<std::size_t>(statement_formats[i].code)] = static_cast<signed char>(i);
    return t;
}();

// The format's row in statement_formats, or -1 for a code that is no format.
constexpr int format_index(int code) {
    return code < 0 || code >= FMT_LIMIT ? -1 : format_row[static_cast<std::size_t>(code)];
}

// The format's row, or nullptr for a code that is no format.
inline const StatementFormat* format_of(int code) {
    int i = format_index(code);
    return i < 0 ? nullptr : &statement_formats[static_cast<std::size_t>(i)];
}

// The format's emission codes; none for a code that is no format. (Read
// by index: a compiler that checks pointers at run time does not take a
// pointer comparison as a constant.)
constexpr std::string_view format_bytes(int code) {
    if (code < 0 || code >= FMT_LIMIT || format_row[static_cast<std::size_t>(code)] < 0) return {};
    return statement_formats[static_cast<std::size_t>(format_row[static_cast<std::size_t>(code)])].bytes;
}

// Bytes each format code emits when its length is fixed (0 for lists,
// breaks, text and codes without a format).
inline constexpr std::array<signed char, FMT_LIMIT> format_lengths = [] {
    std::array<signed char, FMT_LIMIT> t{};
    for (const StatementFormat& f : statement_formats) {
        int n = 0;
        for (char c : f.bytes) n += (c == 'w' || c == 'h') ? 2 : (c == 'd' || c == 'e' || c == 'i' || c == '|') ? 0 : 1;
        t[static_cast<std::size_t>(f.code)] = static_cast<signed char>(n);
    }
    return t;
}();

// Bytes a fixed-length format emits (0 for lists, breaks and text).
constexpr int format_length(int code) {
    return code < 0 || code >= FMT_LIMIT ? 0 : format_lengths[static_cast<std::size_t>(code)];
}

// A format that emits a break (the location counter may move).
constexpr bool format_breaks(int code) {
    int i = format_index(code);
    return i >= 0 && statement_formats[static_cast<std::size_t>(i)].bytes == "|";
}

static_assert(format_length(FMT_OP) == 1 && format_length(FMT_OPWORDHI) == 3 && format_length(FMT_PREWORD) == 4);
static_assert(format_breaks(FMT_DS) && !format_breaks(FMT_DB) && format_index(7) == -1);
static_assert([] {
    for (std::size_t i = 0; i < statement_formats.size(); ++i)
        for (std::size_t j = i + 1; j < statement_formats.size(); ++j)
            if (statement_formats[i].code == statement_formats[j].code) return false;
    return true;
}(), "one row per format code");

// ---- Object forms ----
inline constexpr int OUT_HEX = 0;
inline constexpr int OUT_BIN = 1;
inline constexpr int OUT_REL = 2;

inline constexpr char comment1 = ';';
inline constexpr char currentpc = '$';

// The location counter counts modulo 2^24: far beyond any 16-bit address, and
// never near the limits of its type.
inline constexpr int PC_MASK = 0xFFFFFF;
inline constexpr int ADDRESS_MAX = 0xFFFF;  // the highest address a byte is emitted at

inline constexpr std::size_t DB_MAX = 128;
inline constexpr std::size_t DW_MAX = 20;
inline constexpr std::size_t SYMBOL_MAX = 50;

// ---- Number formats and the buffered output stream ----
// The two upper-case hexadecimal digits of each byte value; the two decimal
// digits of 0 to 99.
inline constexpr std::array<std::array<char, 2>, 256> hex_pairs = [] {
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::array<std::array<char, 2>, 256> t{};
    for (std::size_t v = 0; v < t.size(); ++v) t[v] = {digits[v >> 4], digits[v & 0xF]};
    return t;
}();
inline constexpr std::array<std::array<char, 2>, 100> dec_pairs = [] {
    std::array<std::array<char, 2>, 100> t{};
    for (std::size_t v = 0; v < t.size(); ++v) t[v] = {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
    return t;
}();

// Upper-case hexadecimal, at least `width` digits (at most 16); returns the
// count written, at most 16.
inline std::size_t format_hex(char* out, std::uint32_t v, int width) {
    static constexpr std::string_view digits = "0123456789ABCDEF";
    if (width == 2 && v <= 0xFF) {  // the listing's bytes and words
        std::memcpy(out, hex_pairs[v].data(), 2);
        return 2;
    }
    if (width == 4 && v <= 0xFFFF) {
        std::memcpy(out, hex_pairs[v >> 8].data(), 2);
        std::memcpy(out + 2, hex_pairs[v & 0xFF].data(), 2);
        return 4;
    }
    int n = 1;
    for (std::uint32_t t = v >> 4; t != 0; t >>= 4) ++n;
    if (n < width) n = width < 16 ? width : 16;
    for (int i = n; i > 0; --i, v >>= 4) out[i - 1] = digits[v & 0xF];
    return static_cast<std::size_t>(n);
}

// Decimal, zero-padded to `width` digits (at most 20); returns the count
// written, at most 20.
inline std::size_t format_dec(char* out, unsigned long v, int width) {
    if (width == 5 && v <= 99999) {  // the listing's line numbers
        auto t = static_cast<unsigned>(v);
        out[0] = static_cast<char>('0' + t / 10000);
        t %= 10000;
        std::memcpy(out + 1, dec_pairs[t / 100].data(), 2);
        std::memcpy(out + 3, dec_pairs[t % 100].data(), 2);
        return 5;
    }
    int n = 1;
    for (unsigned long t = v / 10; t != 0; t /= 10) ++n;
    if (n < width) n = width < 20 ? width : 20;
    for (int i = n; i > 0; --i, v /= 10) out[i - 1] = static_cast<char>('0' + v % 10);
    return static_cast<std::size_t>(n);
}

// A write error ends the run.
class Stream {
public:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream();

    // Opens a file for writing; false when it cannot be created.
    bool create(const std::string& path, bool binary);
    // Attaches an already open stream (stdout, stderr); not closed by close().
    void attach(std::FILE* f, std::string name, bool check_errors);
    bool is_open() const { return file_ != nullptr; }
    void put(char c) {
        if (len_ == FLUSH_AT) flush();
        buf_[len_++] = c;
    }
    void put(std::string_view s) {
        if (s.size() > FLUSH_AT - len_) return put_long(s);
        std::memcpy(buf_.get() + len_, s.data(), s.size());
        len_ += s.size();
    }
    void hex(std::uint32_t v, int width);  // upper-case, at least width digits
    void dec(long v);                      // plain decimal
    void dec0(long v, int width);          // zero-padded decimal
    void rjust(std::string_view s, int width);
    void ljust(std::string_view s, int width);
    void fill(char c, std::size_t n);      // n copies of c
    void overwrite(long offset, std::string_view s);  // rewrite bytes already written
    void flush();
    void close();

private:
    static constexpr std::size_t FLUSH_AT = 1 << 16;  // the buffer's size
    // Room for n characters (at most FLUSH_AT) at the end of the buffer.
    char* room(std::size_t n) {
        if (n > FLUSH_AT - len_) flush();
        return buf_.get() + len_;
    }
    void put_long(std::string_view s);
    std::FILE* file_ = nullptr;
    bool owned_ = false;
    bool check_ = true;
    std::string name_;
    std::unique_ptr<char[]> buf_{new char[FLUSH_AT]};
    std::size_t len_ = 0;
    long size_ = 0;        // bytes written to the file
    bool reused_ = false;  // an existing file written over: cut at close
};

// ---- Driver (vorn.cpp) ----
extern int outflag, lstflag, symflag, vrbflag;
extern int pass;
extern int pc;      // location counter
extern int errflag;
extern std::string modnam;
extern Stream oout, lout, sout;
extern Stream con_out;  // standard output
extern Stream con_err;  // standard error: fatal messages, console repeat

// One whole assembly, as the program's command line gives it (argv[0] is the
// program name). Returns the exit status; never calls exit.
int run(int argc, const char* const* argv);

// Ends the run: "VORN: <msg><name>" on standard error, status 1.
[[noreturn]] void fatal(std::string_view msg, std::string_view name);

// Moves the location counter forward by n (modulo 2^24; passing the limit
// sets Address out of range).
void advance_checked();  // the location counter left 0000-FFFFH: its checks
inline void advance(int n) {
    pc += n;
    if (static_cast<unsigned>(pc) > static_cast<unsigned>(ADDRESS_MAX)) advance_checked();
}

// ---- Source reader and scanner (vorn.cpp) ----
extern std::string_view buf;  // the current line with its line end, NUL behind it
extern const char* cptr;    // scan position in buf (NUL-terminated)
extern std::string label;   // last label read by getlabel
inline constexpr int MAX_INCLUDE = 2;  // include files open at once below the main source

// The reader's stack of line sources: the main source, include files, lines
// held in memory, and macro expansions.
enum class SourceKind { file, lines, expansion };
// Where a line was written: a file and a line of it.
struct LineOrigin {
    std::string_view file;  // kept for the run by the macro store
    long line = 0;
};
struct SourceInfo {
    SourceKind kind = SourceKind::file;
    std::string_view name;  // the file as opened; the name given to held lines;
                            // the macro of an expansion (REPT, IRP, IRPC for a block)
    long line = 0;          // number of the last line read from it
    LineOrigin origin;      // an expansion: where its last line stands in the definition
};

bool getline();                 // next line into buf; false at end of source
int getlabel();                 // 0 when the rest of the line is a comment
// Pushes the include file found for an INCL name (see find_include).
void include_file(std::string_view written, std::string_view upper);
// The file an INCL name stands for: the name as written (relative to the
// working directory, then to the folder of the including file), then the
// older upper-case form; empty when none is a readable file.
std::string find_include(std::string_view written, std::string_view upper);
void push_file(std::string name);     // push a file (opened when first read)
void push_lines(std::string name, std::vector<std::string> lines);  // each with its line end
// Lines made by next_expansion_line; the name stays valid while they are read.
void push_expansion(std::string_view name);
void pop_source();                    // drop the source on top
void end_sources(std::size_t from);   // sources from index `from` up end before the next line
bool expanded_line();                 // the current line came from an expansion
std::size_t source_depth();           // sources on the stack
SourceInfo source_info(std::size_t i);  // 0: the main source

// Where the current line stands in a file: the file on the stack nearest the
// top and its line (for held lines, the line that pushed them).
struct SourcePos {
    std::string file;
    long line = 0;
};
SourcePos current_pos();

// Sources on the stack when the current line was read: those its statement
// pushed (INCL, a macro call) stand above them.
std::size_t line_depth();

// An error of the run itself (a block left open at the end of the source):
// reported after pass 2 on the console error stream and at the end of the
// listing, counted with the faulty lines.
void run_error(std::string_view message, const SourcePos& where);
void label_not_redefined();   // SET/DEFL of a redefinable name: no M
extern long lineseq;          // lines read in this pass (the driver's count)
inline long line_sequence() { return lineseq; }  // number of the current line within this pass

inline bool is_white(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
// The character n places after cptr; 0 when the text ends before it.
inline int getchr(int n) {
    for (int i = 0; i < n; ++i)
        if (cptr[i] == '\0') return 0;
    return static_cast<signed char>(cptr[n]);
}
inline int getUchr(int n) {
    int c = getchr(n);
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}
inline void whitespace() {
    while (is_white(*cptr)) ++cptr;
}
// Passes white space and commas.
inline void whitespacec() {
    while (is_white(*cptr) || *cptr == ',') ++cptr;
}

// ---- Symbol table (symbol.cpp) ----
struct Symbol {
    std::string_view name;  // stored by the symbol table for the whole run
    std::int32_t addr = 0;
    std::uint32_t flag = 0;
    int seg = 0;
    int val2 = 0;
    int val3 = 0;
    std::int32_t defline = 0;  // pass-1 line number of its first definition
};
extern int symmaxlen;

// Character classes of names, by character code.
inline constexpr unsigned char NAME_START = 1, NAME_CONT = 2;
inline constexpr std::array<unsigned char, 256> name_class = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (alpha || c == '_' || c == '?' || c == '.' || c == '@') t[c] |= NAME_START | NAME_CONT;
        if ((c >= '0' && c <= '9') || c == '$') t[c] |= NAME_CONT;
    }
    return t;
}();
// Can c start a name; can c continue one. (c is a character, signed or
// not: the codes from 80H up are no name characters either way.)
inline bool is_symf(int c) { return name_class[static_cast<unsigned char>(c)] & NAME_START; }
inline bool is_sym(int c) { return name_class[static_cast<unsigned char>(c)] & NAME_CONT; }
// Reads a name at cptr ("$" dropped, 50 kept); the view is valid until the
// next call or the next line.
std::string_view parse_sym();
// The same, with the name's hash for the lookups below.
std::string_view parse_sym(std::uint32_t& hash);
std::uint32_t name_hash(std::string_view name);
Symbol* enter_sym(std::string_view name);   // pass 1 only; nullptr on pass 2
Symbol* find_sym(std::string_view name);
// With the name's hash (name_hash) already known.
Symbol* enter_sym(std::string_view name, std::uint32_t hash);
Symbol* find_sym(std::string_view name, std::uint32_t hash);
void set_addr(const std::string& name, int value);
void set_flag(const std::string& name, std::uint32_t value, int mode);
std::uint32_t get_flag(const std::string& name);
void dump_sym(Stream& s);
char disp(std::uint32_t flag);
char dispm(std::uint32_t flag);

// ---- Relocation of values (relocatable form) ----
// What the linker adds to a value: nothing (absolute), the base of one of
// the module's segments, or the address of an external. `bad` is a value
// that no fixup can form; its Segment error is already set.
enum class RelKind : std::uint8_t { abs, seg, ext, bad };
// The part of the linked value that a field keeps: all of it, or its low
// or high byte (HIGH and LOW).
enum class RelPart : std::uint8_t { word, low, high };
struct Reloc {
    RelKind kind = RelKind::abs;
    RelPart part = RelPart::word;
    std::uint16_t target = 0;  // segment number, or the external's 0-based index
    bool adjusted = false;     // a byte with a number added: it may pass FFH
    // Always 0: a field (value and relocation) fills eight bytes without
    // padding, so that clearing one is a single store.
    std::uint8_t spare = 0;
    constexpr bool linked() const { return kind == RelKind::seg || kind == RelKind::ext; }
    constexpr bool operator==(const Reloc&) const = default;
    // The relocation in one word, 0 when absolute: passed in a register.
    constexpr std::uint32_t packed() const {
        return static_cast<std::uint32_t>(kind) | static_cast<std::uint32_t>(part) << 2 |
               static_cast<std::uint32_t>(adjusted) << 4 | static_cast<std::uint32_t>(target) << 16;
    }
    static constexpr Reloc unpacked(std::uint32_t p) {
        return {static_cast<RelKind>(p & 3), static_cast<RelPart>((p >> 2) & 3), static_cast<std::uint16_t>(p >> 16),
                ((p >> 4) & 1) != 0};
    }
};
static_assert(Reloc{}.packed() == 0);
static_assert(Reloc::unpacked(Reloc{RelKind::bad, RelPart::high, 0xFFFF, true}.packed()) ==
              Reloc{RelKind::bad, RelPart::high, 0xFFFF, true});

// The same relocation for one byte of a word: its low or high byte.
constexpr Reloc byte_of(Reloc r, RelPart part) {
    if (r.linked()) r.part = part;
    return r;
}

// The relocations of the two bytes of a word stored high byte first: its
// high and its low byte; a byte value (HIGH, LOW) is the low byte alone.
constexpr Reloc high_byte_of(Reloc r) { return r.part == RelPart::word ? byte_of(r, RelPart::high) : Reloc{}; }
constexpr Reloc low_byte_of(Reloc r) { return r.part == RelPart::word ? byte_of(r, RelPart::low) : r; }

// A statement field: its value and the relocation the linker applies to
// it. A plain number is absolute, so a field that is given a number loses
// any relocation it held; copying a field keeps it.
struct Field {
    std::uint16_t value = 0;
    Reloc reloc{};
    constexpr Field() = default;
    constexpr Field(int v) : value(static_cast<std::uint16_t>(v)) {}
    constexpr Field(int v, Reloc r) : value(static_cast<std::uint16_t>(v)), reloc(r) {}
    constexpr operator std::uint16_t() const { return value; }
};
static_assert(sizeof(Field) == 8, "a field fills eight bytes");

// ---- Expression evaluator (exp.cpp) ----
extern std::string undefined_name;  // the first undefined name of the line
int expression();
// The rest of an expression whose first operand, already read, has the value
// `left`: the binary operators at cptr and their operands ("-1+2" after 0 is 1).
int expression_after(int left);
// Set by expression when it reads a symbol that pass 1 had not defined by
// the current line; the evaluator never clears it.
extern bool expr_forward;
// Byte operand range: 0000-00FF and FF80-FFFF fit, anything else sets
// Byte overflow error. Returns the low 8 bits.
inline int check_byte(int value);  // (defined with the statement record)

// What a statement makes of the value that expression() returned last.
// Each takes that value (or one computed from it) and marks its relocation
// as used; a relocatable value that none of them took, or that the next
// expression replaced first, is a Segment error at the end of the
// statement. Without -r every value is absolute and none of them reports.
std::uint32_t take_reloc();  // the last value's relocation (packed), marked as taken
// Into a field of the statement: the fixup follows it. (Only the
// relocatable form has values that are not absolute.)
inline Field linked(int v) {
    if (outflag != OUT_REL) return Field(v);
    return {v, Reloc::unpacked(take_reloc())};
}
int absolute(int v);         // opcode bits, counts, conditions: must be absolute
int segment_offset(int v);   // ORG: absolute or an offset of the current segment
int pc_relative(int v);      // a jump target stored as its distance: the current segment only
int page_target(int v);      // a jump within the page of the instruction (8048)
int block_target(int v);     // a jump within the 2 KiB block of the instruction (8051): no fixup
bool relocation_lost();      // a relocatable value was not taken; resets for the next statement
// EQU, SET: the symbol takes the value's relocation (-r only).
void define_reloc(const std::string& name, Reloc r);

// ---- Statement record (list.cpp) ----
extern int operand_type;
extern int opcode;
extern std::uint8_t prebyte, prebyte1;
extern Field byte, byte1, word;
extern int ppc;
extern std::array<Field, DB_MAX> string;
extern int strptr;
extern std::array<Field, DW_MAX> dwlist;
extern int dwptr;
extern int error;
extern int rflag;
extern int opflag;
extern std::vector<std::uint8_t> file_bytes;  // INCBIN's bytes
extern std::string note;  // a line's own message (ASSERT), shown in verbose mode

inline int check_byte(int value) {
    int v = value & 0xFFFF;
    if (v > 0xFF && v < 0xFF80) error |= ERR_BYTE;
    return v & 0xFF;
}

// ---- Listing (list.cpp) ----
extern int line, linemax, page, linenum;
extern std::string title;
// The line count a listing starts with: above the default page length, so
// that the first line starts a page.
inline constexpr int NEW_PAGE = 100;
inline constexpr int PAGE_HEADER_LINES = 3;  // title line, column heading, blank line
// The first line of a page (title and page number); counts the page.
void page_title(Stream& s);
void list(std::string_view text, Stream* s);
// The message of an error bit as -v prints it, without the "  *** " lead and
// the line end; empty for a value that is no error bit.
std::string_view error_text(int bit);
int bytes_emitted();  // by the current statement

// ---- Statement dispatch (operand.cpp) ----
extern std::string_view mnemonic_text;  // the mnemonic getopcode read last, as written
void getopcode();
// A mnemonic of the back end or a pseudo-operation (any case, "." before a
// pseudo-operation allowed).
bool is_statement_name(std::string_view name);
int getpcode(std::string_view name);
// Leftover check after the last operand a statement reads: anything but
// white space or a ";" comment sets Operand syntax error.
void endstmt();
void rest_ignored();  // the statement stopped reading on purpose: no leftover check

// ---- Pseudo-operations (pseudo.cpp) ----
extern int condflag, ifdepth;
extern int aseg, cseg, dseg, sseg, mseg;
// Segments by number: 0 absolute, 1 code, 2 data, 3 stack, 4 memory.
inline constexpr int SEGMENT_COUNT = 5;
extern int extern_cnt;

inline constexpr unsigned PSEUDO_WHEN_OFF = 0x1;   // carried out while assembly is off
inline constexpr unsigned PSEUDO_FREE_TEXT = 0x2;  // takes free text: no leftover check
inline constexpr unsigned PSEUDO_BODY = 0x4;       // opens or closes a body: runs in a skipped body
struct PseudoOp {
    std::string_view name;
    void (*handler)();
    unsigned flags;
};
// The pseudo-operation of a code (1-based slot of the table); nullptr for none.
const PseudoOp* pseudo_op(int code);
int segment();
bool label_takes_value();  // the current line's statement gave its label a value
void start_pass();         // per-pass state of conditionals and segments
void end_of_source();      // after the last line of pass 2: blocks left open
bool after_end();          // an END came before the current line in this pass
void close_if_levels(int depth);  // drop the IF levels above `depth`

// ---- Macros and repeat blocks (macro.cpp) ----
extern bool macro_body_open;  // a body is being read: its lines go to it
// Before the label scanner: takes a line of a body being read and the line
// that opens a macro definition; true when it took the line.
bool macro_takes_line();
// A call of a defined macro whose name starts at `name`: the expansion is
// pushed; false when no macro has the name.
bool call_macro(const char* name);
// The next line of the innermost expansion; false at its end (it is dropped).
// `nul` tells whether the line holds a NUL byte.
bool next_expansion_line(std::string& text, LineOrigin& origin, bool& nul);
bool macro_skipping();     // inside a body in a block that assembly skips
// Bounds of the expansion of one pass (lines, characters; 0: the standard
// ones), lower for the fuzz targets.
void set_macro_limits(long lines, std::size_t bytes);
void macro_start_pass();   // definitions, expansions and counters anew
void macro_end_of_source();  // after the last line of pass 2: a body left open
void do_macro();
void do_endm();
void do_local();
void do_exitm();
void do_rept();
void do_irp();
void do_irpc();

// ---- Object output dispatcher and writers (out.cpp, outhex.cpp, outbin.cpp, outrel.cpp) ----
extern int opc;
void r_fixout(const Reloc& r);
// Every emitted byte and word passes here (the fuzz target watches them).
void bytout(int b);
void wrdout(int w);
// The relocation of the next byte or word emitted (relocatable form only).
inline void fixout(const Reloc& r) {
    if (outflag == OUT_REL) r_fixout(r);
}
void brkout();
void endrcd(int kind, Field addr);
void preamble(const std::string& name);
char tflag();
void settle_statement();  // before a statement is listed: what its fields can be linked as
void close_object();  // after pass 2: final records, then close the file

void h_bytout(int b);
void h_wrdout(int w);
void h_brkout();
void h_endrcd(int kind, int addr);
void h_preamble();
void h_close();

void b_bytout(int b);
void b_wrdout(int w);
void b_brkout();
void b_endrcd();
void b_preamble();

void r_bytout(int b);
void r_wrdout(int w);
void r_brkout();
void r_endrcd(int kind, Field addr);
void r_preamble(const std::string& name);
char r_tflag();
void r_settle();
void r_need_page(int seg);  // the segment's base must be page aligned
void r_close();
void r_segment_change(int from, int to);  // CSEG/DSEG: flush the segment left
void extdef(const std::string& name);     // pass 1: the next external's name
void pubdef(const std::string& name, int seg, int addr);
extern int f1c, f2c, f3c;
void reset_relocatable();

// ---- Diagnostics and the switches -e, -i, -d, -m (diag.cpp) ----
extern int diagflag;  // -e: messages in file:line form replace the console repeat
extern int depflag;   // -m: a make rule of the files read
// The value of a switch that takes one (-i, -d); false for a bad definition.
void add_include_dir(std::string dir);
bool add_definition(std::string text);
// The folders after the working directory and the including file's:
// those of -i in order, then the program's own include directory.
std::vector<std::string> include_dirs();
// The program's own include directory; empty when none is found.
const std::string& own_include_dir();
void print_help(Stream& s, std::string_view version);
// Before the first line of each pass: the definitions of -d.
void predefine();
// The faulty pass-2 line's errors, one line per bit, on the console error stream.
void report_errors();
// The checks that print warnings for the pass-2 line just assembled;
// `statement` tells whether a statement field followed the label.
void check_line(bool statement);
// One message line: "FILE:LINE: KIND: MESSAGE" on the console error stream.
void put_diag(const SourcePos& at, std::string_view kind, std::string_view message);
// A warning of the current line (-e only; not counted).
void warn(std::string_view message);
void warn_at(const SourcePos& at, std::string_view message);
// Where the current line stands, and the notes of the expansions it came
// from, innermost first.
SourcePos line_pos();
std::vector<std::string> expansion_notes();
void note_dependency(const std::string& path);  // a file INCL opened (-m)
// After pass 2 with -m: NAME.d with `target` and its prerequisites.
void write_depfile(const std::string& name, const std::string& target, const std::string& source);
void reset_diag();

// ---- Reset of every module's state at the start of a run ----
void reset_symbols();
void reset_listing();
void reset_pseudo();
void reset_output();

// ---- Back end (targets/<cpu>): one per program ----
// The 1-based row of a mnemonic table whose rows have a `name`, searched from
// the first row to the last; 0 when no row has the name.
template <typename Table>
int table_row(const Table& table, std::string_view name) {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].name == name) return static_cast<int>(i) + 1;
    return 0;
}

int getopcodex(std::string_view mnemonic);  // 1-based row, or 0
void getoperandx(int index);                // 0-based row

}  // namespace vorn
