// Symbol table: records in a hash index (they never move), put in name
// order for the report; the name scanner and the symbol report.
#include <algorithm>
#include <deque>
#include <initializer_list>
#include <memory>
#include <new>
#include <tuple>

#include "vorn.h"

namespace vorn {

int symmaxlen;

namespace {

std::deque<Symbol> table;  // in order of entry; elements never move
std::vector<Symbol*> records;  // the table by position, for the index
std::vector<const Symbol*> order;  // the table in name order, for the report

// The names of the records, in blocks that are never freed or moved.
constexpr std::size_t NAME_BLOCK = 1 << 16;
std::vector<std::unique_ptr<char[]>> name_blocks;
std::size_t name_room;  // free characters left in the last block

std::string_view keep_name(std::string_view name) {
    if (name.size() > name_room) {
        name_blocks.push_back(std::make_unique<char[]>(NAME_BLOCK));
        name_room = NAME_BLOCK;
    }
    char* p = name_blocks.back().get() + (NAME_BLOCK - name_room);
    std::copy(name.begin(), name.end(), p);
    name_room -= name.size();
    return {p, name.size()};
}

// Hash index of the table: open addressing with linear probing. A slot holds
// the name's hash and the record's position + 1 (0: empty), eight bytes, so
// that a large table stays in the cache.
struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t entry = 0;
};
std::vector<Slot> slots(16);

constexpr std::uint32_t HASH_START = 2166136261u;  // FNV-1a
constexpr std::uint32_t hash_step(std::uint32_t h, unsigned char c) { return (h ^ c) * 16777619u; }

// The name characters other than "$", which a name keeps.
constexpr std::array<bool, 256> plain_name_char = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = (name_class[c] & NAME_CONT) && c != currentpc;
    return t;
}();

void place(Slot slot) {
    std::size_t mask = slots.size() - 1;
    std::size_t i = slot.hash & mask;
    while (slots[i].entry != 0) i = (i + 1) & mask;
    slots[i] = slot;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

void index_entry(std::uint32_t entry, std::uint32_t hash) {
    if ((table.size() + 1) * 2 > slots.size()) {
        std::vector<Slot> old(slots.size() * 2);
        old.swap(slots);
        for (const Slot& s : old)
            if (s.entry != 0) place(s);
    }
    place({hash, entry + 1});
}

}  // namespace

void reset_symbols() {
    slots.assign(16, Slot{});
    table.clear();
    records.clear();
    order.clear();
    name_blocks.clear();
    name_room = 0;
    symmaxlen = 0;
}

std::uint32_t name_hash(std::string_view k) {
    std::uint32_t h = HASH_START;
    for (unsigned char c : k) h = hash_step(h, c);
    return h;
}

std::string_view parse_sym(std::uint32_t& hash) {
    static std::string name;
    const char* start = cptr;
    const char* p = cptr;
    // The name is hashed as it is read.
    std::uint32_t h = HASH_START;
    for (unsigned char c; plain_name_char[c = static_cast<unsigned char>(*p)]; ++p) h = hash_step(h, c);
    bool dollar = *p == currentpc;
    while (name_class[static_cast<unsigned char>(*p)] & NAME_CONT) ++p;
    cptr = p;
    if (!dollar && static_cast<std::size_t>(p - start) <= SYMBOL_MAX) {
        hash = h;
        return {start, static_cast<std::size_t>(p - start)};
    }
    name.clear();
    for (const char* q = start; q < p && name.size() < SYMBOL_MAX; ++q)
        if (*q != currentpc) name.push_back(*q);
    hash = name_hash(name);
    return name;
}

std::string_view parse_sym() {
    std::uint32_t hash;
    return parse_sym(hash);
}

Symbol* enter_sym(std::string_view name) { return enter_sym(name, name_hash(name)); }

Symbol* enter_sym(std::string_view name, std::uint32_t hash) {
    if (pass != 1) return nullptr;
    if (Symbol* s = find_sym(name, hash)) return s;
    Symbol* s = nullptr;
    try {
        s = &table.emplace_back();
        records.push_back(s);
        s->name = keep_name(name);
        index_entry(static_cast<std::uint32_t>(table.size() - 1), hash);
    } catch (const std::bad_alloc&) {
        fatal("Unable to allocate memory for symbol", "");
    }
    if (static_cast<int>(name.size()) > symmaxlen) symmaxlen = static_cast<int>(name.size());
    s->addr = pc;
    s->flag = SYM_RELOC;
    s->seg = segment();
    return s;
}

Symbol* find_sym(std::string_view name) { return find_sym(name, name_hash(name)); }

Symbol* find_sym(std::string_view name, std::uint32_t h) {
    std::size_t mask = slots.size() - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& s = slots[i];
        if (s.entry == 0) return nullptr;
        if (s.hash == h) {
            Symbol* sym = records[s.entry - 1];
            if (same_name(sym->name, name)) return sym;
        }
    }
}

void set_addr(const std::string& name, int value) {
    if (Symbol* s = find_sym(name)) {
        s->addr = value;
        s->flag &= ~SYM_UNDEF;
    }
}

void set_flag(const std::string& name, std::uint32_t value, int mode) {
    Symbol* s = find_sym(name);
    if (!s) return;
    switch (mode) {
    case 0: s->flag = value; break;
    case 1: s->flag |= value; break;
    case 2: s->flag &= value; break;
    default: break;
    }
}

std::uint32_t get_flag(const std::string& name) {
    Symbol* s = find_sym(name);
    return s ? s->flag : 0;
}

char disp(std::uint32_t flag) {
    if (flag & SYM_S) return 'S';
    if (flag & SYM_PUBLIC) return 'P';
    if (flag & SYM_EXTERN) return 'X';
    if (flag & SYM_RELOC) return 'R';
    return ' ';
}

char dispm(std::uint32_t flag) {
    if (flag & SYM_REFER) return 'M';
    if (flag & SYM_UNDEF) return 'U';
    return ' ';
}

void dump_sym(Stream& s) {
    if (!s.is_open()) return;
    line = NEW_PAGE;
    int count = 0;
    // Ascending names in byte order, as strcmp compares them; the table no
    // longer changes once the report is written.
    if (order.size() != table.size()) {
        // Sorted on the first eight characters as one number, the rest only
        // where those are equal.
        struct Keyed {
            std::uint64_t prefix;
            const Symbol* sym;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(table.size());
        for (const Symbol& sym : table) {
            std::uint64_t k = 0;
            for (std::size_t i = 0; i < 8; ++i)
                k = k << 8 | (i < sym.name.size() ? static_cast<unsigned char>(sym.name[i]) : 0u);
            keyed.push_back({k, &sym});
        }
        std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            return a.prefix != b.prefix ? a.prefix < b.prefix : a.sym->name < b.sym->name;
        });
        order.clear();
        order.reserve(keyed.size());
        for (const Keyed& k : keyed) order.push_back(k.sym);
    }
    for (const Symbol* p : order) {
        const Symbol& sym = *p;
        std::string_view name = sym.name;
        if (count % 2 == 0 && line > linemax && linemax != 0) {
            page_title(s);
            for (int i = 0; i < 2; ++i) {
                s.rjust("Symbol", 50);
                s.put(" Addr Flag  Seg Val2 Val3  ");
                s.put(i == 0 ? "  " : "\n\n");
            }
        }
        s.rjust(name, 50);
        // The rest of the entry put together in place: five numbers of at
        // most 16 digits, each after a blank, four characters, a line end.
        std::array<char, 5 * 17 + 5> row;
        char* r = row.data();
        for (std::uint32_t v : {static_cast<std::uint32_t>(sym.addr), sym.flag, static_cast<std::uint32_t>(sym.seg),
                                static_cast<std::uint32_t>(sym.val2), static_cast<std::uint32_t>(sym.val3)}) {
            *r++ = ' ';
            r += format_hex(r, v, 4);
        }
        *r++ = ' ';
        *r++ = disp(sym.flag);
        *r++ = dispm(sym.flag);
        *r++ = ' ';
        bool row_end = ++count % 2 == 0;
        if (row_end) *r++ = '\n';
        s.put(std::string_view(row.data(), static_cast<std::size_t>(r - row.data())));
        if (row_end) ++line;
    }
    s.put('\n');
    s.put("Maximum Symbol Length is ");
    s.dec(symmaxlen);
    s.put('\n');
}

}  // namespace vorn
