// Linking: places each module's part of every segment, checks that nothing
// overlaps, resolves the externals against the publics, applies the fixups
// and builds the 64K image.
#include <algorithm>
#include <map>

#include "link.h"

namespace vorn::link {

namespace {

// Must stay a power of two, because page_up() rounds with a bit mask.
constexpr std::uint32_t PAGE = 256;

// 1201H becomes 1300H, and 1200H stays. An address in the last page can round up to 10000H, which
// is why the arithmetic is done in 32 bits.
std::uint32_t page_up(std::uint32_t a) { return (a + PAGE - 1) & ~(PAGE - 1); }

// Where a part of `length` bytes with the alignment starts at or after `at`.
std::uint32_t aligned(std::uint32_t at, const Segment& s) {
    // An empty part takes no alignment; otherwise it would push the parts after it to a new page
    // for nothing.
    if (s.length == 0) return at;
    switch (s.align) {
        case ALIGN_PAGE: return page_up(at);
        // An in-page part moves only if it would cross a page boundary: at 12F0H a length of 10H
        // stays, since F0H + 10H is just 100H, while a length of 20H goes to 1300H.
        case ALIGN_INPAGE: return (at % PAGE) + s.length > PAGE ? page_up(at) : at;
        default: return at;
    }
}

// Area ends are exclusive, hence end - 1 for the last address. This relies on areas never being
// empty, which place() and absolute_areas() ensure by skipping parts without bytes.
std::string area_text(const std::vector<Module>& modules, const Area& a) {
    return modules[a.module].file + ": " + std::string(segment_names[static_cast<std::size_t>(a.seg)]) + " " +
           hexword(a.start) + "-" + hexword(a.end - 1);
}

std::string file_list(const std::vector<Module>& modules, const std::vector<std::size_t>& which) {
    std::string s;
    for (std::size_t i : which) s += (s.empty() ? "" : ", ") + modules[i].file;
    return s;
}

// Places segment `seg` of every module from `at`; returns the address after
// the last part.
std::uint32_t place(const std::vector<Module>& modules, int seg, std::uint32_t at, Program& prog,
                    std::vector<std::string>& errors) {
    // Parts follow the order of the modules, so the order of files on the command line decides the
    // layout.
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const Segment& s = modules[i].segs[static_cast<std::size_t>(seg)];
        std::uint32_t base = aligned(at, s);
        // Recorded for empty parts too, because publics and fixups may still refer to the segment.
        prog.base[i][static_cast<std::size_t>(seg)] = base;
        at = base + s.length;
        // Here at is one past the last byte of the part, so reaching the limit exactly is still
        // allowed.
        if (at > ADDRESS_LIMIT) {
            errors.push_back(modules[i].file + ": " + std::string(segment_names[static_cast<std::size_t>(seg)]) +
                             " segment passes FFFFH (base " + hexword(base) + ", length " + hexword(s.length) +
                             ")");
            return at;  // every later part would pass too
        }
        if (s.length != 0) prog.areas.push_back({i, seg, base, at});
    }
    return at;
}

// The absolute content of one module as ranges, those that touch joined.
void absolute_areas(const Module& m, std::size_t i, Program& prog) {
    std::vector<Area> own;
    for (const Content& c : m.contents)
        if (c.seg == SEG_ABS && !c.data.empty())
            own.push_back({i, SEG_ABS, c.offset, c.offset + static_cast<std::uint32_t>(c.data.size())});
    // Sorting by start lets one pass join the ranges, as each needs comparing only with the last
    // one kept. Ranges 100H-110H and 110H-120H, ends exclusive, become 100H-120H; max keeps the
    // longer end when one lies inside the other. Since overlapping absolute records of one module
    // are joined as well, check_overlaps() doesn't report them.
    std::sort(own.begin(), own.end(), [](const Area& a, const Area& b) { return a.start < b.start; });
    for (const Area& a : own) {
        if (!prog.areas.empty() && prog.areas.back().module == i && prog.areas.back().seg == SEG_ABS &&
            a.start <= prog.areas.back().end)
            prog.areas.back().end = std::max(prog.areas.back().end, a.end);
        else
            prog.areas.push_back(a);
    }
}

void check_overlaps(const std::vector<Module>& modules, const Program& prog, std::vector<std::string>& errors) {
    std::vector<Area> sorted = prog.areas;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Area& a, const Area& b) { return a.start < b.start; });
    // Comparing with the previous area alone would miss overlaps: with 0-FFH, 10H-1FH and 80H-8FH,
    // the third clears the second but lies in the first. An area is reported at most once, against
    // the farthest-reaching one before it.
    const Area* reach = nullptr;  // the area that reaches farthest so far
    for (const Area& a : sorted) {
        if (reach && a.start < reach->end)
            errors.push_back(area_text(modules, *reach) + " overlaps " + area_text(modules, a));
        if (!reach || a.end > reach->end) reach = &a;
    }
}

// Wraps to 16 bits: base FFF0H with offset 20H gives 0010H.
std::uint16_t address(const Program& prog, std::size_t module, int seg, std::uint32_t offset) {
    return static_cast<std::uint16_t>((prog.base[module][static_cast<std::size_t>(seg)] + offset) & 0xFFFF);
}

// The value is added to what the content already holds. With content 05H and value 12FFH, FIX_LOW
// gives 04H and FIX_HIGH gives 17H, with no carry passed between them; a word 05H 00H becomes
// 1304H, stored low byte first. The position, and the one after it for a word, must lie inside
// data.
void apply(const Fixup& f, std::uint16_t value, std::vector<std::uint8_t>& data) {
    auto& b = data[f.pos];
    switch (f.type) {
        case FIX_LOW: b = static_cast<std::uint8_t>(b + (value & 0xFF)); break;
        case FIX_HIGH: b = static_cast<std::uint8_t>(b + (value >> 8)); break;
        default: {
            auto w = static_cast<std::uint16_t>((b | (data[f.pos + 1u] << 8)) + value);
            b = static_cast<std::uint8_t>(w & 0xFF);
            data[f.pos + 1u] = static_cast<std::uint8_t>(w >> 8);
        }
    }
}

}  // namespace

std::vector<std::string> link(const std::vector<Module>& modules, const Options& opt, Program& prog) {
    std::vector<std::string> errors;
    // Starts from an empty result, so nothing of an earlier link stays in prog. Bases start at
    // zero, and as place() is never called for SEG_ABS, absolute offsets are already final
    // addresses.
    prog = Program{};
    prog.base.assign(modules.size(), {});

    // Placement: code, data (from -d or after the code), stack, memory; the
    // first segment that passes FFFFH ends it.
    std::uint32_t at = place(modules, SEG_CODE, opt.code, prog, errors);
    // An address from -d may lie below or inside the code; check_overlaps() finds any clash. Stack
    // and memory then follow the data, not the code.
    if (errors.empty()) at = place(modules, SEG_DATA, opt.data ? *opt.data : at, prog, errors);
    if (errors.empty()) at = place(modules, SEG_STACK, at, prog, errors);
    if (errors.empty()) place(modules, SEG_MEMORY, at, prog, errors);
    // After a failed placement some bases are missing, so overlaps aren't checked. The name checks
    // below still run, to report as much as possible at once.
    if (errors.empty()) {
        for (std::size_t i = 0; i < modules.size(); ++i) absolute_areas(modules[i], i, prog);
        // Groups the areas by module; being stable, it keeps the segment order within each. It
        // must follow absolute_areas(), which joins ranges only with the last area in the list.
        std::stable_sort(prog.areas.begin(), prog.areas.end(),
                         [](const Area& a, const Area& b) { return a.module < b.module; });
        check_overlaps(modules, prog, errors);
    }

    // Publics, each name once.
    std::map<std::string, std::vector<std::size_t>> defined;
    for (std::size_t i = 0; i < modules.size(); ++i)
        for (const Public& p : modules[i].publics) {
            // The first definition supplies the address. Later ones only add to the list for the
            // error message, where a module that defines the name twice appears twice.
            auto& where = defined[p.name];
            where.push_back(i);
            if (where.size() == 1) prog.publics.push_back({p.name, address(prog, i, p.seg, p.offset), p.seg, i});
        }
    std::map<std::string, std::uint16_t> value;
    for (const Symbol& s : prog.publics) value[s.name] = s.addr;
    for (const auto& [name, where] : defined)
        if (where.size() > 1)
            errors.push_back("public " + printable(name) + " defined more than once: " + file_list(modules, where));

    // Externals: the address of each index, and who uses an undefined one.
    std::vector<std::vector<std::uint16_t>> ext(modules.size());
    std::map<std::string, std::vector<std::size_t>> undefined;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const Module& m = modules[i];
        // An external that no fixup uses may stay undefined without an error.
        std::vector<bool> referenced(m.externs.size());
        for (const Content& c : m.contents)
            for (const Fixup& f : c.fixups)
                if (f.record == REC_EXTREF) referenced[f.target] = true;
        for (std::size_t x = 0; x < m.externs.size(); ++x) {
            auto it = value.find(m.externs[x]);
            // An entry is added even for an undefined name, so that the index in a fixup's target
            // matches. The 0 never reaches the image when the external is referenced, because that
            // is an error.
            ext[i].push_back(it == value.end() ? 0 : it->second);
            if (it == value.end() && referenced[x]) {
                auto& users = undefined[m.externs[x]];
                // One module may list the same name under several indexes; comparing with the last
                // user is enough, as modules are visited in order.
                if (users.empty() || users.back() != i) users.push_back(i);
            }
        }
    }
    for (const auto& [name, users] : undefined)
        errors.push_back("undefined external " + printable(name) + ", used in " + file_list(modules, users));

    std::vector<std::size_t> mains;
    for (std::size_t i = 0; i < modules.size(); ++i)
        if (modules[i].main) mains.push_back(i);
    if (mains.size() > 1) errors.push_back("more than one main module: " + file_list(modules, mains));
    // No byte of the image is built before all checks have passed, so prog is complete only when
    // the returned list is empty.
    if (!errors.empty()) return errors;

    // A main module is optional; without one, prog.main and prog.start keep their initial values.
    if (!mains.empty()) {
        prog.main = mains.front();
        const Module& m = modules[mains.front()];
        prog.start = address(prog, mains.front(), m.start_seg, m.start_offset);
    }

    // Content with its fixups applied, into the image.
    for (std::size_t i = 0; i < modules.size(); ++i)
        for (const Content& c : modules[i].contents) {
            // Fixups work on a copy, because the modules are const and must remain as read.
            std::vector<std::uint8_t> data = c.data;
            for (const Fixup& f : c.fixups) {
                // For an external, target is an index into the module's externals; otherwise it is
                // a segment number, and the value is the base of this module's part of that
                // segment.
                std::uint16_t v = f.record == REC_EXTREF ? ext[i][f.target]
                                                         : address(prog, i, f.target, 0);
                apply(f, v, data);
            }
            std::uint32_t a = prog.base[i][static_cast<std::size_t>(c.seg)] + c.offset;
            // If records of one module cover the same address, the later one wins. used tells a
            // loaded zero from a byte that no record wrote.
            for (std::size_t k = 0; k < data.size(); ++k) {
                prog.memory[a + k] = data[k];
                prog.used[a + k] = true;
            }
        }
    return errors;
}

}  // namespace vorn::link
