// Macros and repeat blocks: the reading of bodies (MACRO, REPT, IRP, IRPC up
// to their ENDM), the store of definitions, argument lists, the substitution
// of parameters and LOCAL names, and the stack of expansions that the reader
// takes its lines from.
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "vorn.h"

namespace vorn {

namespace {

constexpr std::size_t MAX_NESTING = 64;               // expansions inside one another
constexpr long MAX_EXPANDED_LINES = 1000000;          // lines expanded in one pass
constexpr std::size_t MAX_EXPANDED_BYTES = 64u << 20;  // characters expanded in one pass
long max_lines = MAX_EXPANDED_LINES;
std::size_t max_bytes = MAX_EXPANDED_BYTES;
constexpr std::size_t WORD_MAX = 7;                   // a statement word as the dispatcher reads it
constexpr std::uint32_t LITERAL = 0xFFFFFFFF;         // a piece of body text, not a slot

// ---- The words of this subsystem in a statement field ----

enum class Word { none, other, macro, endm, local, exitm, rept, irp, irpc };

struct WordRow {
    std::string_view name;
    Word word;
};
constexpr std::array<WordRow, 7> words = {{
    {"MACRO", Word::macro},
    {"ENDM", Word::endm},
    {"LOCAL", Word::local},
    {"EXITM", Word::exitm},
    {"REPT", Word::rept},
    {"IRP", Word::irp},
    {"IRPC", Word::irpc},
}};

bool opens_body(Word w) { return w == Word::macro || w == Word::rept || w == Word::irp || w == Word::irpc; }

bool is_alnum(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_line_end(char c) { return c == '\0' || c == '\n' || c == '\r'; }

// A line's fields as the label scanner and the dispatcher see them.
struct Fields {
    bool label = false;  // a name in the first column
    bool field = false;  // a statement field follows
    Word word = Word::none;
    const char* rest = nullptr;  // behind the statement word
};

// Reads the statement word at p as the dispatcher does (letters, digits
// and dots, upper case, seven kept); p moves behind it.
std::string_view read_word(const char*& p, std::array<char, WORD_MAX>& w) {
    std::size_t n = 0;
    while (is_alnum(*p) || *p == '.') {
        w[n++] = upper(*p++);
        if (n == WORD_MAX) {
            while (is_alnum(*p)) ++p;
            break;
        }
    }
    return {w.data(), n};
}

// In a body (`body`), a label may be joined from parts with "&".
Fields fields_of(const char* p, bool body) {
    Fields f;
    if (*p == comment1 || *p == '*') return f;
    if (is_symf(*p)) {
        f.label = true;
        while (is_sym(*p) || (body && *p == '&')) ++p;
        if (*p == ':') ++p;
    }
    while (is_white(*p)) ++p;
    f.rest = p;
    if (*p == comment1 || *p == '\0') return f;
    f.field = true;
    std::array<char, WORD_MAX> w;
    std::string_view word = read_word(p, w);
    f.rest = p;
    f.word = Word::other;
    std::string_view bare = word;
    if (!bare.empty() && bare.front() == '.') bare.remove_prefix(1);
    for (const auto& row : words) {
        if (row.name != bare) continue;
        // The back end's table comes first in the dispatch.
        if (getopcodex(word) == 0) f.word = row.word;
        break;
    }
    return f;
}

// A name as symbols compare: "$" dropped, SYMBOL_MAX characters kept.
std::string symbol_name(std::string_view text) {
    std::string n;
    for (char c : text)
        if (c != currentpc && n.size() < SYMBOL_MAX) n.push_back(c);
    return n;
}

// ---- Bodies and definitions ----

// Names are short: FNV-1a hashes them in a few steps a character.
constexpr std::uint32_t HASH_START = 2166136261u;
constexpr std::uint32_t hash_step(std::uint32_t h, unsigned char c) { return (h ^ c) * 16777619u; }
std::uint32_t hash_of(std::string_view s) {
    std::uint32_t h = HASH_START;
    for (unsigned char c : s) h = hash_step(h, c);
    return h;
}

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return hash_of(s); }
};

// A body line is a run of pieces: stored text, or the value of a slot (a
// parameter, then the LOCAL names).
struct Piece {
    std::uint32_t slot;  // LITERAL for text
    std::uint32_t at;
    std::uint32_t len;
};
struct BodyLine {
    std::size_t first = 0, count = 0;  // its pieces
    LineOrigin origin;
    // Its text holds a NUL byte. (No value holds one: arguments, items and
    // LOCAL names all end before a NUL.)
    bool nul = false;
};
struct Body {
    std::string name;                // the macro as defined; REPT, IRP, IRPC
    std::vector<std::string> slots;  // parameters, then LOCAL names
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> slot_index;
    std::size_t params = 0;
    std::string text;
    std::vector<Piece> pieces;
    std::vector<BodyLine> lines;
};

int slot_of(const Body& b, std::string_view token) {
    std::string norm;
    if (token.find(currentpc) != std::string_view::npos || token.size() > SYMBOL_MAX) {
        norm = symbol_name(token);
        token = norm;
    }
    auto it = b.slot_index.find(token);
    return it == b.slot_index.end() ? -1 : it->second;
}

bool add_slot(Body& b, std::string name) {
    if (!b.slot_index.emplace(name, static_cast<int>(b.slots.size())).second) return false;
    b.slots.push_back(std::move(name));
    return true;
}

// The quote at p closes on the same line: the position of its partner.
const char* closing_quote(const char* p) {
    for (const char* q = p + 1; !is_line_end(*q); ++q)
        if (*q == *p) return q;
    return nullptr;
}

void add_text(Body& b, std::string_view s) {
    if (s.empty()) return;
    b.pieces.push_back({LITERAL, static_cast<std::uint32_t>(b.text.size()), static_cast<std::uint32_t>(s.size())});
    b.text.append(s);
}

// Stores a body line as pieces. A slot name standing as a whole name is
// replaced outside comments and quotes; inside quotes only when an "&" joins
// it to its neighbours. Each "&" that touches a slot name goes.
void add_line(Body& b, std::string_view line, LineOrigin origin) {
    BodyLine bl;
    bl.first = b.pieces.size();
    bl.origin = origin;
    bl.nul = std::memchr(line.data(), '\0', line.size()) != nullptr;
    const char* s = line.data();
    const char* end = s + line.size();
    const char* lit = s;  // start of the text not yet stored
    if (!b.slots.empty() && !line.empty() && line.front() != '*') {
        const char* p = s;
        const char* quote_end = nullptr;  // inside quotes: the closing quote
        while (p < end) {
            char c = *p;
            if (!quote_end) {
                if (c == comment1) break;
                if (c == '\'' || c == '"') {
                    quote_end = closing_quote(p);
                    ++p;
                    continue;
                }
            } else if (p == quote_end) {
                quote_end = nullptr;
                ++p;
                continue;
            }
            if (is_symf(c)) {
                const char* q = p;
                while (q < end && is_sym(*q)) ++q;
                int slot = slot_of(b, std::string_view(p, static_cast<std::size_t>(q - p)));
                bool amp_before = p > s && p[-1] == '&';
                bool amp_after = q < end && *q == '&';
                if (slot >= 0 && (!quote_end || amp_before || amp_after)) {
                    const char* to = amp_before ? p - 1 : p;
                    if (to > lit) add_text(b, std::string_view(lit, static_cast<std::size_t>(to - lit)));
                    b.pieces.push_back({static_cast<std::uint32_t>(slot), 0, 0});
                    p = amp_after ? q + 1 : q;
                    lit = p;
                    continue;
                }
                p = q;
                continue;
            }
            if (c >= '0' && c <= '9') {  // a number: no name inside it
                while (p < end && is_sym(*p)) ++p;
                continue;
            }
            ++p;
        }
    }
    add_text(b, std::string_view(lit, static_cast<std::size_t>(end - lit)));
    // Every stored line ends with a line end.
    if (line.empty() || (line.back() != '\n' && line.back() != '\r')) add_text(b, "\n");
    bl.count = b.pieces.size() - bl.first;
    b.lines.push_back(bl);
}

// The macros of this pass by name (upper case), in an open-addressing index
// on the name's hash (hash_of).
class MacroTable {
public:
    bool empty() const { return entries_.empty(); }
    void clear() {
        entries_.clear();
        slots_.clear();
    }
    // The definition of the name with hash h; nullptr for none.
    const std::shared_ptr<const Body>* find(std::string_view key, std::uint32_t h) const {
        if (slots_.empty()) return nullptr;
        std::size_t i = slot_of(key, h);
        return slots_[i] == 0 ? nullptr : &entries_[slots_[i] - 1].body;
    }
    void set(std::string key, std::shared_ptr<const Body> body) {
        std::uint32_t h = hash_of(key);
        if (!slots_.empty()) {
            std::size_t i = slot_of(key, h);
            if (slots_[i] != 0) {
                entries_[slots_[i] - 1].body = std::move(body);
                return;
            }
        }
        // At most half the slots in use: every probe ends at an empty one.
        if ((entries_.size() + 1) * 2 > slots_.size()) {
            slots_.assign(slots_.empty() ? 16 : slots_.size() * 2, 0);
            for (std::size_t k = 0; k < entries_.size(); ++k) slots_[empty_slot(entries_[k].hash)] = k + 1;
        }
        entries_.push_back({std::move(key), h, std::move(body)});
        slots_[empty_slot(h)] = entries_.size();
    }

private:
    struct Entry {
        std::string key;
        std::uint32_t hash;
        std::shared_ptr<const Body> body;
    };
    // The slot of the name, or the empty slot that ends its probe.
    std::size_t slot_of(std::string_view key, std::uint32_t h) const {
        std::size_t mask = slots_.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            if (slots_[i] == 0) return i;
            const Entry& e = entries_[slots_[i] - 1];
            if (e.hash != h || e.key.size() != key.size()) continue;
            std::size_t n = 0;
            while (n < key.size() && e.key[n] == key[n]) ++n;
            if (n == key.size()) return i;
        }
    }
    std::size_t empty_slot(std::uint32_t h) const {
        std::size_t mask = slots_.size() - 1;
        std::size_t i = h & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        return i;
    }
    std::vector<Entry> entries_;
    std::vector<std::size_t> slots_;  // entry index + 1, 0 for an empty slot
};
MacroTable definitions;

// File names that body lines point to, kept for the run.
std::set<std::string, std::less<>> file_names;
std::string_view last_file;

std::string_view keep_file(std::string_view name) {
    if (!last_file.empty() && last_file == name) return last_file;
    auto it = file_names.find(name);
    if (it == file_names.end()) it = file_names.emplace(name).first;
    last_file = *it;
    return last_file;
}

// Where the line read last from the sources below `top` on the reader's
// stack was written: the definition line of an expanded line (with
// `definition`), else the file nearest the top and its line.
LineOrigin origin_below(std::size_t top, bool definition) {
    for (std::size_t i = top; i-- > 0;) {
        SourceInfo s = source_info(i);
        if (definition && s.kind == SourceKind::expansion) return s.origin;
        if (s.kind == SourceKind::file) return {keep_file(s.name), s.line};
    }
    return {};
}

// The same for the current line.
LineOrigin origin_now(bool definition) { return origin_below(source_depth(), definition); }

SourcePos pos_of(const LineOrigin& o) { return {std::string(o.file), o.line}; }

// ---- Expansions ----

struct Expansion {
    std::shared_ptr<const Body> body;
    // The value of each slot: a span of `text`, where the arguments stand
    // first (up to `fixed`), then the values of the current round.
    struct Span {
        std::size_t at = 0, len = 0;
    };
    std::vector<Span> values;
    std::string text;
    std::size_t fixed = 0;
    std::vector<std::string> items;   // IRP, IRPC: the parameter's value in each round
    long rounds = 1, round = 0;
    std::size_t next = 0;     // next body line
    int ifdepth = 0;          // IF levels open when it began
    int skip = 0;             // bodies open in a skipped block when it began
    std::size_t source = 0;   // its source on the reader's stack
    long call_seq = 0;        // the line that called it
    // Where the call was written; for a macro call it is found when needed:
    // the calling line, whose sources stay below the expansion's as it is read.
    bool call_known = false;
    LineOrigin call;
};
// The stack of expansions: the first `depth` records; the others are kept
// for reuse.
std::vector<Expansion> expansions;
std::size_t depth;

int skip_depth;  // bodies open in a block that assembly skips
LineOrigin skip_start;

long local_count;      // LOCAL names given in this pass
long expanded_lines;   // in this pass
std::size_t expanded_bytes;

// Calls (by line sequence) whose expansion left an IF level open on pass 1:
// the call line shows it on pass 2. Repeat counts that were undefined on pass 1.
std::unordered_set<long> open_if_calls, undefined_counts;

// The values that change each round: IRP's item and the LOCAL names.
[[gnu::noinline]] void set_round_values(Expansion& e) {
    const Body& b = *e.body;
    e.text.resize(e.fixed);
    auto set = [&e](std::size_t slot, std::string_view v) {
        e.values[slot] = {e.text.size(), v.size()};
        e.text.append(v);
    };
    if (!e.items.empty()) set(0, e.items[static_cast<std::size_t>(e.round)]);
    for (std::size_t i = b.params; i < b.slots.size(); ++i) {
        char name[24] = "??";
        std::size_t n = 2 + format_dec(name + 2, static_cast<unsigned long>(++local_count), 4);
        set(i, std::string_view(name, n));
    }
}

void begin_round(Expansion& e) {
    if (!e.items.empty() || e.body->params != e.body->slots.size()) set_round_values(e);
}

// The record the next expansion fills (its values as the last one left
// them, its items empty).
[[gnu::noinline]] void add_record() { expansions.emplace_back(); }

Expansion& next_record() {
    if (depth == expansions.size()) add_record();
    Expansion& e = expansions[depth];
    if (!e.items.empty()) e.items.clear();
    return e;
}

// Starts the expansion that `e`, the next record, holds; `call` is where it
// was called, nullptr for the current line. The body stays with the record
// until the record is used again: the reader's source of the expansion
// names it until the next line is read.
void expand(Expansion& e, const std::shared_ptr<const Body>& body, long rounds, long call_seq, const LineOrigin* call) {
    if (rounds <= 0 || body->lines.empty()) return;
    if (depth == MAX_NESTING) fatal("Macros nested too deeply", "");
    e.values.resize(body->slots.size());
    if (e.body != body) e.body = body;
    e.rounds = rounds;
    e.round = 0;
    e.next = 0;
    e.ifdepth = ifdepth;
    e.skip = skip_depth;
    e.call_seq = call_seq;
    e.call_known = call != nullptr;
    if (call) e.call = *call;
    begin_round(e);
    e.source = source_depth();
    ++depth;
    push_expansion(e.body->name);
}

// IF levels that an expansion left open are closed.
[[gnu::noinline]] void close_open_levels(const Expansion& e, bool early) {
    close_if_levels(e.ifdepth);
    if (early) return;
    if (pass == 1)
        open_if_calls.insert(e.call_seq);
    else if (!open_if_calls.count(e.call_seq))
        run_error("Missing ENDIF in expansion of " + e.body->name,
                  pos_of(e.call_known ? e.call : origin_below(e.source, false)));
}

// The innermost expansion is over.
void end_expansion(bool early) {
    Expansion& e = expansions[depth - 1];
    if (ifdepth > e.ifdepth) close_open_levels(e, early);
    skip_depth = e.skip;
    --depth;
}

// ---- Argument lists ----

// Arguments separated by commas up to the line end or a comment: blanks
// around each dropped, one in angle brackets taken without them (commas and
// blanks inside), quoted text kept whole with its quotes. `bracketed` tells
// whether the last argument was all in brackets. False for a bracket left open.
// Characters that end or interrupt the plain text of an argument.
constexpr std::array<bool, 256> arg_stop = [] {
    std::array<bool, 256> t{};
    for (char c : {'\0', '\n', '\r', ',', comment1, '\'', '"'}) t[static_cast<unsigned char>(c)] = true;
    return t;
}();

// Each argument goes to add(bracketed, rest): the text in its brackets,
// if any, and the plain text after them.
template <typename Add>
bool parse_args(const char*& at, bool& bracketed, Add add) {
    const char* p = at;  // in a register while the arguments are stored
    bool ok = true;
    bracketed = false;
    while (is_white(*p)) ++p;
    if (*p == '\0' || *p == comment1) {
        at = p;
        return true;
    }
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        bool whole = false;
        std::string_view bracket;
        if (*p == '<') {
            whole = true;
            int depth = 1;
            const char* s = ++p;
            for (; !is_line_end(*p); ++p) {
                if (*p == '<') ++depth;
                if (*p == '>' && --depth == 0) break;
            }
            bracket = std::string_view(s, static_cast<std::size_t>(p - s));
            if (*p == '>')
                ++p;
            else
                ok = false;
        }
        const char* s = p;
        for (;;) {
            while (!arg_stop[static_cast<unsigned char>(*p)]) ++p;
            if (*p != '\'' && *p != '"') break;
            const char* q = closing_quote(p);
            p = q ? q + 1 : p + 1;
        }
        const char* e = p;
        while (e > s && is_white(e[-1])) --e;
        if (e > s) whole = false;
        add(bracket, std::string_view(s, static_cast<std::size_t>(e - s)));
        bracketed = whole;
        if (*p != ',') break;
        ++p;
    }
    at = p;
    return ok;
}

// The arguments as a list of strings.
bool parse_args(const char*& at, std::vector<std::string>& out, bool& bracketed) {
    return parse_args(at, bracketed, [&out](std::string_view bracket, std::string_view rest) {
        out.emplace_back(bracket).append(rest);
    });
}

// Slots named at cptr: names separated by commas up to the line end or a
// comment, each new to the body. False for anything else (no slot added).
bool add_names(Body& b) {
    std::size_t had = b.slots.size();
    auto fail = [&] {
        while (b.slots.size() > had) {
            b.slot_index.erase(b.slots.back());
            b.slots.pop_back();
        }
        return false;
    };
    whitespace();
    if (*cptr == '\0' || *cptr == comment1) return true;
    for (;;) {
        whitespace();
        if (!is_symf(*cptr) || !add_slot(b, std::string(parse_sym()))) return fail();
        whitespace();
        if (*cptr != ',') return *cptr == '\0' || *cptr == comment1 || fail();
        ++cptr;
    }
}

// ---- Reading a body ----

enum class BodyKind { macro, rept, irp, irpc, skip };

struct Reading {
    BodyKind kind = BodyKind::skip;
    int depth = 0;       // bodies open, this one included
    bool head = true;    // LOCAL lines may still come
    std::shared_ptr<Body> body;
    std::string key;     // a macro's name, upper case
    std::vector<std::string> items;
    long rounds = 0;
    long call_seq = 0;
    LineOrigin start;    // the opening line
};
Reading reading;


void start_reading(BodyKind kind, std::shared_ptr<Body> body) {
    reading = Reading{};
    macro_body_open = true;
    reading.kind = kind;
    reading.depth = 1;
    reading.body = std::move(body);
    reading.call_seq = line_sequence();
    reading.start = origin_now(false);
}

void finish_reading() {
    macro_body_open = false;
    switch (reading.kind) {
    case BodyKind::macro: definitions.set(std::move(reading.key), std::move(reading.body)); break;
    case BodyKind::rept:
    case BodyKind::irp:
    case BodyKind::irpc: {
        Expansion& e = next_record();
        e.values.clear();
        e.text.clear();
        e.fixed = 0;
        e.items.swap(reading.items);
        expand(e, reading.body, reading.rounds, reading.call_seq, &reading.start);
        break;
    }
    case BodyKind::skip: break;
    }
    reading = Reading{};
}

// A body line: counted for nesting, stored (LOCAL lines at its head give
// names), listed as text.
[[gnu::noinline]] void read_body_line() {
    Fields f = fields_of(buf.data(), true);
    if (opens_body(f.word)) {
        ++reading.depth;
    } else if (f.word == Word::endm && --reading.depth == 0) {
        cptr = f.rest;
        endstmt();
        finish_reading();
        return;
    }
    if (reading.kind == BodyKind::skip) return;
    Body& b = *reading.body;
    if (reading.head && f.word == Word::local) {
        cptr = f.rest;
        if (!add_names(b)) error |= ERR_SYNTAX;
        return;
    }
    if (f.label || f.field) reading.head = false;
    add_line(b, buf, origin_now(true));
}

// A name that a call could not reach: the dispatcher would take it for a
// mnemonic or a pseudo-operation.
bool name_taken(const std::string& key) {
    const char* p = key.c_str();
    std::array<char, WORD_MAX> w;
    std::string_view word = read_word(p, w);
    if (getopcodex(word) || getpcode(word)) return true;
    return word.size() > 1 && word.front() == '.' && getpcode(word.substr(1));
}

// NAME MACRO params: the definition's body follows.
[[gnu::noinline]] void define() {
    cptr = buf.data();
    std::string name(parse_sym());
    std::string key = name;
    for (char& c : key) c = upper(c);
    if (*cptr == ':') ++cptr;
    whitespace();
    std::array<char, WORD_MAX> w;
    read_word(cptr, w);
    auto body = std::make_shared<Body>();
    body->name = name;
    if (name_taken(key)) {
        error |= ERR_MNEMONIC;
        start_reading(BodyKind::skip, nullptr);
        return;
    }
    if (!add_names(*body)) {
        error |= ERR_SYNTAX;
        start_reading(BodyKind::skip, nullptr);
        return;
    }
    body->params = body->slots.size();
    start_reading(BodyKind::macro, std::move(body));
    reading.key = std::move(key);
}

// In a block that assembly skips: a body opens.
void open_skipped() {
    if (skip_depth++ == 0) skip_start = origin_now(false);
    rest_ignored();
}

// IRP and IRPC: the parameter name and its comma.
bool repeat_param(Body& b) {
    whitespace();
    if (!is_symf(*cptr)) return false;
    add_slot(b, std::string(parse_sym()));
    b.params = 1;
    whitespace();
    if (*cptr != ',') return false;
    ++cptr;
    return true;
}

}  // namespace

bool macro_body_open;

bool macro_takes_line() {
    if (macro_body_open) {
        read_body_line();
        return true;
    }
    if (!condflag || !is_symf(buf.empty() ? 0 : buf.front())) return false;
    // Only MACRO (or .MACRO) opens a definition here: a line whose
    // statement word starts otherwise needs no closer look.
    const char* p = buf.data();
    while (is_sym(*p)) ++p;
    if (*p == ':') ++p;
    while (is_white(*p)) ++p;
    if (*p != 'M' && *p != 'm' && *p != '.') return false;
    if (fields_of(buf.data(), false).word != Word::macro) return false;
    define();
    return true;
}

bool call_macro(const char* name) {
    if (definitions.empty() || !is_symf(*name)) return false;
    // The name as parse_sym reads it, in upper case; the common one (no "$",
    // not too long) read here at once.
    std::array<char, SYMBOL_MAX> key;
    std::size_t len = 0;
    std::uint32_t hash = HASH_START;
    const char* p = name;
    while (len < SYMBOL_MAX && (name_class[static_cast<unsigned char>(*p)] & NAME_CONT) && *p != currentpc) {
        char u = upper(*p++);
        key[len++] = u;
        hash = hash_step(hash, static_cast<unsigned char>(u));
    }
    const char* after = cptr;
    if (name_class[static_cast<unsigned char>(*p)] & NAME_CONT) {
        cptr = name;
        std::string_view n = parse_sym();
        for (std::size_t i = 0; i < n.size(); ++i) key[i] = upper(n[i]);
        len = n.size();
        hash = hash_of(std::string_view(key.data(), len));
    } else {
        cptr = p;
    }
    const std::shared_ptr<const Body>* found = definitions.find(std::string_view(key.data(), len), hash);
    if (!found) {
        cptr = after;
        return false;
    }
    const std::shared_ptr<const Body>& body = *found;
    Expansion& e = next_record();
    e.values.clear();
    e.text.clear();
    bool bracketed;
    p = cptr;
    bool args_ok = parse_args(p, bracketed, [&e](std::string_view bracket, std::string_view rest) {
        e.values.push_back({e.text.size(), bracket.size() + rest.size()});
        e.text.append(bracket).append(rest);
    });
    if (!args_ok) error |= ERR_SYNTAX;
    e.fixed = e.text.size();
    cptr = p;
    if (e.values.size() > body->params) {
        error |= ERR_VALUE;
        e.values.resize(body->params);
    }
    long seq = line_sequence();
    if (pass == 2 && !open_if_calls.empty() && open_if_calls.count(seq)) error |= ERR_MNEMONIC;
    expand(e, body, 1, seq, nullptr);
    return true;
}

namespace {

// The body's lines are all read: the next round starts, or the expansion
// ends (false).
[[gnu::noinline]] bool next_round(Expansion& e) {
    while (e.next == e.body->lines.size()) {
        if (++e.round >= e.rounds) {
            end_expansion(false);
            return false;
        }
        e.next = 0;
        begin_round(e);
    }
    return true;
}

}  // namespace

bool next_expansion_line(std::string& text, LineOrigin& origin, bool& nul) {
    if (depth == 0) return false;
    Expansion& e = expansions[depth - 1];
    const Body& b = *e.body;
    if (e.next == b.lines.size() && !next_round(e)) return false;
    if (++expanded_lines > max_lines) fatal("Macro expansion too large", "");
    const BodyLine& l = b.lines[e.next++];
    const Piece* first = b.pieces.data() + l.first;
    const Piece* last = first + l.count;
    auto piece_text = [&](const Piece& pc) {
        return pc.slot == LITERAL ? std::string_view(b.text.data() + pc.at, pc.len)
                                  : std::string_view(e.text.data() + e.values[pc.slot].at, e.values[pc.slot].len);
    };
    std::size_t total = 0;
    for (const Piece* pc = first; pc != last; ++pc) total += piece_text(*pc).size();
    if (total > max_bytes - expanded_bytes) fatal("Macro expansion too large", "");
    expanded_bytes += total;
    text.resize(total);
    char* out = text.data();
    for (const Piece* pc = first; pc != last; ++pc) {
        std::string_view t = piece_text(*pc);
        std::memcpy(out, t.data(), t.size());
        out += t.size();
    }
    origin = l.origin;
    nul = l.nul;
    return true;
}

bool macro_skipping() { return skip_depth > 0; }

void set_macro_limits(long lines, std::size_t bytes) {
    max_lines = lines > 0 ? lines : MAX_EXPANDED_LINES;
    max_bytes = bytes > 0 ? bytes : MAX_EXPANDED_BYTES;
}

void macro_start_pass() {
    definitions.clear();
    expansions.clear();
    depth = 0;
    reading = Reading{};
    macro_body_open = false;
    skip_depth = 0;
    local_count = 0;
    expanded_lines = 0;
    expanded_bytes = 0;
    if (pass == 1) {
        open_if_calls.clear();
        undefined_counts.clear();
        file_names.clear();
        last_file = {};
    }
}

void macro_end_of_source() {
    if (macro_body_open) run_error("Missing ENDM", pos_of(reading.start));
    if (skip_depth > 0) run_error("Missing ENDM", pos_of(skip_start));
}

// ---- Pseudo-operations ----

// MACRO without a name (a named one is taken before the label scanner).
void do_macro() {
    if (!condflag) return open_skipped();
    rest_ignored();
    error |= ERR_MNEMONIC;
    start_reading(BodyKind::skip, nullptr);
}

// ENDM outside a body.
void do_endm() {
    rest_ignored();
    if (!condflag) {
        if (skip_depth > 0) --skip_depth;
        return;
    }
    error |= ERR_MNEMONIC;
}

// LOCAL anywhere but at the head of a body.
void do_local() { error |= ERR_MNEMONIC; }

void do_exitm() {
    if (depth == 0) {
        error |= ERR_MNEMONIC;
        return;
    }
    end_sources(expansions[depth - 1].source);
    end_expansion(true);
}

void do_rept() {
    if (!condflag) return open_skipped();
    long seq = line_sequence();
    int before = error;
    error = 0;
    rflag = 0;
    const char* start = cptr;
    int count = expression();
    bool bad = error != 0 || (rflag & SYM_UNDEF);
    if (pass == 1 && !bad) {
        // A name first met here is entered as undefined: read again, it shows.
        const char* end = cptr;
        cptr = start;
        rflag = 0;
        expression();
        bad = (rflag & SYM_UNDEF) != 0;
        error = 0;
        cptr = end;
    }
    if (pass == 1 && bad) undefined_counts.insert(seq);
    if (pass == 2 && undefined_counts.count(seq)) bad = true;
    if (bad) error = (error & ~ERR_UNDEFINED) | ERR_VALUE;
    error |= before;
    if (pass == 2 && open_if_calls.count(seq)) error |= ERR_MNEMONIC;
    auto body = std::make_shared<Body>();
    body->name = "REPT";
    start_reading(BodyKind::rept, std::move(body));
    reading.rounds = bad ? 0 : count;
}

void do_irp() {
    if (!condflag) return open_skipped();
    rest_ignored();
    auto body = std::make_shared<Body>();
    body->name = "IRP";
    std::vector<std::string> items;
    bool ok = repeat_param(*body);
    if (ok) {
        bool bracketed;
        const char* p = cptr;
        ok = parse_args(p, items, bracketed);
        cptr = p;
        if (ok && items.size() == 1 && bracketed) {
            // One list in brackets: its items.
            std::string list = std::move(items.front());
            items.clear();
            const char* q = list.c_str();
            ok = parse_args(q, items, bracketed);
        }
    }
    if (!ok) error |= ERR_SYNTAX;
    long seq = line_sequence();
    if (pass == 2 && open_if_calls.count(seq)) error |= ERR_MNEMONIC;
    start_reading(BodyKind::irp, std::move(body));
    reading.rounds = ok ? static_cast<long>(items.size()) : 0;
    reading.items = std::move(items);
}

void do_irpc() {
    if (!condflag) return open_skipped();
    auto body = std::make_shared<Body>();
    body->name = "IRPC";
    std::string text;
    bool ok = repeat_param(*body);
    if (ok) {
        whitespace();
        if (*cptr == '<') {
            int depth = 1;
            for (++cptr; !is_line_end(*cptr); ++cptr) {
                if (*cptr == '<') ++depth;
                if (*cptr == '>' && --depth == 0) break;
                text.push_back(*cptr);
            }
            if (*cptr == '>')
                ++cptr;
            else
                ok = false;
        } else {
            while (!is_white(*cptr) && *cptr != '\0' && *cptr != comment1) text.push_back(*cptr++);
        }
    }
    if (!ok) {
        error |= ERR_SYNTAX;
        rest_ignored();
    }
    std::vector<std::string> items;
    if (ok)
        for (char c : text) items.emplace_back(1, c);
    long seq = line_sequence();
    if (pass == 2 && open_if_calls.count(seq)) error |= ERR_MNEMONIC;
    start_reading(BodyKind::irpc, std::move(body));
    reading.rounds = static_cast<long>(items.size());
    reading.items = std::move(items);
}

}  // namespace vorn
