// Symbol table: records in a hash index (they never move), put in name
// order for the report; the name scanner and the symbol report.
#include <algorithm>
#include <deque>
#include <new>
#include <tuple>

#include "vorn.h"

namespace vorn {

int symmaxlen;

namespace {

std::deque<Symbol> table;  // in order of entry; elements never move
struct SymbolName {
    std::string_view operator()(const Symbol* s) const { return s->name; }
};
NameIndex<Symbol*, SymbolName> index;

}  // namespace

void reset_symbols() {
    index.clear();
    table.clear();
    symmaxlen = 0;
}

std::string_view parse_sym() {
    static std::string name;
    const char* start = cptr;
    const char* p = cptr;
    bool dollar = false;
    while (name_class[static_cast<unsigned char>(*p)] & NAME_CONT) {
        dollar |= *p == currentpc;
        ++p;
    }
    cptr = p;
    if (!dollar && static_cast<std::size_t>(p - start) <= SYMBOL_MAX)
        return {start, static_cast<std::size_t>(p - start)};
    name.clear();
    for (const char* q = start; q < p && name.size() < SYMBOL_MAX; ++q)
        if (*q != currentpc) name.push_back(*q);
    return name;
}

Symbol* enter_sym(std::string_view name) {
    if (pass != 1) return nullptr;
    if (Symbol* s = find_sym(name)) return s;
    Symbol* s = nullptr;
    try {
        s = &table.emplace_back();
        s->name = name;
        index.insert(s);
    } catch (const std::bad_alloc&) {
        fatal("Unable to allocate memory for symbol", "");
    }
    if (static_cast<int>(name.size()) > symmaxlen) symmaxlen = static_cast<int>(name.size());
    s->addr = pc;
    s->flag = SYM_RELOC;
    s->seg = segment();
    return s;
}

Symbol* find_sym(std::string_view name) {
    Symbol* const* s = index.find(name);
    return s ? *s : nullptr;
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

void set_seg(const std::string& name, int seg) {
    if (Symbol* s = find_sym(name)) s->seg = seg;
}

int get_addr(const std::string& name) {
    Symbol* s = find_sym(name);
    return s ? s->addr : 0;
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
    line = 100;
    int count = 0;
    // Ascending names in byte order, as strcmp compares them.
    std::vector<const Symbol*> order;
    order.reserve(table.size());
    for (const Symbol& sym : table) order.push_back(&sym);
    std::sort(order.begin(), order.end(), [](const Symbol* a, const Symbol* b) { return a->name < b->name; });
    for (const Symbol* p : order) {
        const Symbol& sym = *p;
        const std::string& name = sym.name;
        if (count % 2 == 0 && line > linemax && linemax != 0) {
            s.put("Tessik Assembler\t");
            s.rjust(title, 50);
            s.put("\tPage ");
            s.ljust(std::to_string(page), 3);
            s.put('\n');
            for (int i = 0; i < 2; ++i) {
                s.rjust("Symbol", 50);
                s.put(" Addr Flag  Seg Val2 Val3  ");
                s.put(i == 0 ? "  " : "\n\n");
            }
            ++page;
            line = 3;
        }
        s.rjust(name, 50);
        s.put(' ');
        s.hex(static_cast<std::uint32_t>(sym.addr), 4);
        s.put(' ');
        s.hex(sym.flag, 4);
        s.put(' ');
        s.hex(static_cast<std::uint32_t>(sym.seg), 4);
        s.put(' ');
        s.hex(static_cast<std::uint32_t>(sym.val2), 4);
        s.put(' ');
        s.hex(static_cast<std::uint32_t>(sym.val3), 4);
        s.put(' ');
        s.put(disp(sym.flag));
        s.put(dispm(sym.flag));
        s.put(' ');
        if (++count % 2 == 0) {
            s.put('\n');
            ++line;
        }
    }
    s.put('\n');
    s.put("Maximum Symbol Length is ");
    s.dec(symmaxlen);
    s.put('\n');
}

}  // namespace vorn
