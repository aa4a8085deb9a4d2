// The linker's output forms: Intel HEX, the binary image, the link map, and
// the readable dump of a module's records.
#include <algorithm>
#include <ostream>

#include "link.h"

namespace vorn::link {

namespace {

// Renders a linked Program as Intel HEX, flat binary or a map, and a single object file as a
// readable dump. hex_text and binary_image both go by the `used` flags to decide which addresses
// to write, while map_text lists the placed areas and the publics through table(). dump works from
// the file rather than the Program: it passes read_module a callback that prints each record as it
// is decoded. The text forms are returned as strings; dump writes straight to its stream.
constexpr std::size_t HEX_RECORD = 16;
constexpr int HEX_DATA = 0x00, HEX_END = 0x01;
constexpr std::size_t DUMP_ROW = 16;
constexpr std::string_view INDENT = "       ";  // under the offset column of the dump

// Lays out count, address, type, data and checksum as hex pairs. The count and both address halves
// go through hexbyte, which keeps eight bits, so n must stay below 256 and addr below 10000H. With
// n 0, data is not touched and may be null.
std::string hex_record(std::uint32_t addr, int type, const std::uint8_t* data, std::size_t n) {
    std::string s(1, ':');
    s += hexbyte(static_cast<unsigned>(n));
    s += hexbyte(addr >> 8);
    s += hexbyte(addr & 0xFF);
    s += hexbyte(static_cast<unsigned>(type));
    unsigned sum = static_cast<unsigned>(n) + (addr >> 8) + (addr & 0xFF) + static_cast<unsigned>(type);
    for (std::size_t i = 0; i < n; ++i) s += hexbyte(data[i]), sum += data[i];
    // The checksum makes all bytes add up to 0 modulo 256. An end record for start 0100H sums to
    // 02, giving FE and the line :00010001FE. The outer mask turns 100H into 00 when the sum is
    // already a multiple of 256.
    return s + hexbyte((0x100 - (sum & 0xFF)) & 0xFF) + "\n";
}

// Text wider than the column is returned whole, not cut.
std::string pad(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// Rows of a table, each cell padded to its column's widest, two spaces apart.
std::string table(const std::vector<std::vector<std::string>>& rows) {
    // Grows as longer rows turn up, so rows may differ in their number of cells, as the three-cell
    // "(empty)" row of the map does.
    std::vector<std::size_t> width;
    for (const auto& r : rows)
        for (std::size_t i = 0; i < r.size(); ++i) {
            if (width.size() <= i) width.push_back(0);
            width[i] = std::max(width[i], r[i].size());
        }
    std::string s;
    for (const auto& r : rows) {
        std::string line;
        // The last cell of a row gets no padding. If it is empty, as the alignment of an absolute
        // area is, the padding of the cell before would trail, hence the trimming that follows.
        for (std::size_t i = 0; i < r.size(); ++i) line += i + 1 < r.size() ? pad(r[i], width[i] + 2) : r[i];
        while (!line.empty() && line.back() == ' ') line.pop_back();
        s += line + "\n";
    }
    return s;
}

// Does no range check; seg must be 0 to 4.
std::string seg_name(int seg) { return std::string(segment_names[static_cast<std::size_t>(seg)]); }

}  // namespace

// Writes runs of used bytes in records of up to 16 and starts a new record after a gap, so unused
// addresses do not appear. Twenty used bytes from 0100H give a record of 16 at 0100H and one of 4
// at 0110H.
std::string hex_text(const Program& prog) {
    std::string s;
    std::uint32_t a = 0;
    while (a < ADDRESS_LIMIT) {
        if (!prog.used[a]) {
            ++a;
            continue;
        }
        // The count comes out as at least 1, because used[a] was just found true; that is what
        // moves the outer loop on.
        std::size_t n = 0;
        while (n < HEX_RECORD && a + n < ADDRESS_LIMIT && prog.used[a + n]) ++n;
        s += hex_record(a, HEX_DATA, prog.memory.data() + a, n);
        a += static_cast<std::uint32_t>(n);
    }
    // The end record carries the start address and is written even when no byte is used.
    return s + hex_record(prog.start, HEX_END, nullptr, 0);
}

// Covers the span from the lowest to the highest used address, with gaps filled by whatever
// `memory` holds there. If 0100H to 0102H and 0105H are used, the result is 6 bytes. The load
// address is not part of the image.
std::string binary_image(const Program& prog) {
    auto first = std::find(prog.used.begin(), prog.used.end(), true);
    // With nothing used, the backward search would find nothing either, so the image is empty.
    if (first == prog.used.end()) return {};
    // base() of the reverse iterator points one past the last used byte, which is the exclusive
    // end the string constructor needs.
    auto last = std::find(prog.used.rbegin(), prog.used.rend(), true).base();
    auto from = first - prog.used.begin(), to = last - prog.used.begin();
    return std::string(prog.memory.begin() + from, prog.memory.begin() + to);
}

std::string map_text(const std::vector<Module>& modules, const Program& prog, std::string_view output) {
    std::string s = "Link map of " + std::string(output) + "\n\nSegments\n";
    std::vector<std::vector<std::string>> rows{{"Module", "File", "Segment", "Base", "Length", "Alignment"}};
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const Module& m = modules[i];
        // Becomes true after the module's first row; its later rows leave module and file blank so
        // that the areas read as a group.
        bool any = false;
        for (const Area& a : prog.areas) {
            if (a.module != i) continue;
            // Absolute areas sit at fixed addresses, so their alignment cell stays empty.
            std::string align = a.seg == SEG_ABS ? "" : std::string(align_names[static_cast<std::size_t>(
                                                             m.segs[static_cast<std::size_t>(a.seg)].align)]);
            // `end` is exclusive, so the difference is the length; an area filling all 64K shows
            // as 10000H.
            rows.push_back({any ? "" : printable(m.name), any ? "" : m.file, seg_name(a.seg), hexword(a.start),
                            hexword(a.end - a.start), align});
            any = true;
        }
        if (!any) rows.push_back({printable(m.name), m.file, "(empty)"});
    }
    s += table(rows);

    s += "\nStart address ";
    if (prog.main)
        s += hexword(prog.start) + ", main module " + printable(modules[*prog.main].name) + "\n";
    else
        s += hexword(prog.start) + " (no main module)\n";

    // Sorting pointers leaves the Program's own list in module order and copies no names.
    std::vector<const Symbol*> syms;
    for (const Symbol& p : prog.publics) syms.push_back(&p);
    auto row = [&](const Symbol* p, bool name_first) -> std::vector<std::string> {
        std::string name = printable(p->name), addr = hexword(p->addr);
        return {name_first ? name : addr, name_first ? addr : name, seg_name(p->seg),
                printable(modules[p->module].name)};
    };
    // Compares the raw names, not their printable form. Being stable, it keeps equal names in
    // module order.
    std::stable_sort(syms.begin(), syms.end(), [](auto a, auto b) { return a->name < b->name; });
    rows = {{"Name", "Address", "Segment", "Module"}};
    for (auto p : syms) rows.push_back(row(p, true));
    s += "\nPublic symbols by name\n" + (syms.empty() ? std::string("(none)\n") : table(rows));
    // Works on the list already sorted by name, so symbols sharing an address stay in name order.
    // Swapping the two sorts would lose that.
    std::stable_sort(syms.begin(), syms.end(), [](auto a, auto b) { return a->addr < b->addr; });
    rows = {{"Address", "Name", "Segment", "Module"}};
    for (auto p : syms) rows.push_back(row(p, false));
    s += "\nPublic symbols by address\n" + (syms.empty() ? std::string("(none)\n") : table(rows));
    return s;
}

// Lines already printed stay in the output when a later record is faulty; the faulty record itself
// prints nothing, as the callback runs for good records alone.
std::string dump(Bytes bytes, std::ostream& out) {
    Module m;
    auto watch = [&out](const Event& e, const Module& m) {
        out << hexword(e.at) << "  " << hexbyte(static_cast<unsigned>(e.type)) << "H " << record_name(e.type)
            << ", length " << hexword(e.length) << "\n";
        // Feeds seg_name without a check, relying on the reader having refused unknown segment
        // numbers.
        auto seg = [](int n) { return std::to_string(n) + " (" + seg_name(n) + ")"; };
        switch (e.type) {
            case REC_HEADER:
                out << INDENT << "module " << printable(m.name) << ", translator " << hexbyte(m.translator)
                    << "H, version " << hexbyte(m.version) << "H\n";
                // Starts at the code segment, since the reader keeps no header entry for the
                // absolute one. Segments the header left out show length 0000H and byte alignment.
                for (int n = SEG_CODE; n < SEG_COUNT; ++n) {
                    const Segment& s = m.segs[static_cast<std::size_t>(n)];
                    out << INDENT << "segment " << seg(n) << ": length " << hexword(s.length) << ", "
                        << align_names[static_cast<std::size_t>(s.align)] << "\n";
                }
                break;
            case REC_END:
                if (m.main)
                    out << INDENT << "main module, start " << seg(m.start_seg) << " " << hexword(m.start_offset)
                        << "\n";
                else
                    out << INDENT << "not a main module\n";
                break;
            case REC_CONTENT: {
                // The callback runs right after decoding, so the record just read is the last in
                // contents.
                const Content& c = m.contents.back();
                out << INDENT << "segment " << seg(c.seg) << ", offset " << hexword(c.offset) << ", "
                    << c.data.size() << " bytes\n";
                // Each row is headed by its offset in the segment: 20 bytes at 0018H give rows at
                // 0018H and 0028H. Empty content prints no row.
                for (std::size_t i = 0; i < c.data.size(); i += DUMP_ROW) {
                    out << INDENT << hexword(c.offset + i) << " ";
                    for (std::size_t k = i; k < std::min(c.data.size(), i + DUMP_ROW); ++k)
                        out << " " << hexbyte(c.data[k]);
                    out << "\n";
                }
                break;
            }
            case REC_PUBLIC:
                // Items before e.first came from earlier public records and were printed with
                // them.
                for (std::size_t i = e.first; i < m.publics.size(); ++i)
                    out << INDENT << "segment " << seg(m.publics[i].seg) << " " << hexword(m.publics[i].offset)
                        << "  " << printable(m.publics[i].name) << "\n";
                break;
            case REC_EXTNAMES:
                // The number shown is the module-wide index, the same one that external references
                // print below.
                for (std::size_t i = e.first; i < m.externs.size(); ++i)
                    out << INDENT << "external " << i << "  " << printable(m.externs[i]) << "\n";
                break;
            case REC_EXTREF:
            case REC_RELOC:
            case REC_INTERSEG: {
                // The reader has checked the type byte (after the target
                // segment of a 24H record) and the content record before.
                const Content& c = m.contents.back();
                bool inter = e.type == REC_INTERSEG;
                out << INDENT << fixup_names[e.body[inter ? 1 : 0]];
                if (e.type == REC_EXTREF)
                    out << ", adds the address of the external";
                else
                    out << ", adds the base of segment " << seg(inter ? e.body[0] : c.seg);
                out << "\n";
                // Several fixup records may add to one content record; starting at e.first shows
                // just those of this record.
                for (std::size_t i = e.first; i < c.fixups.size(); ++i) {
                    const Fixup& f = c.fixups[i];
                    // Adding the content's offset undoes the reader's subtraction, so the offset
                    // reads as it stands in the file: pos 3 in content at 0100H prints 0103H.
                    out << INDENT << "offset " << hexword(c.offset + f.pos);
                    if (e.type == REC_EXTREF) out << "  external " << f.target << " " << printable(m.externs[f.target]);
                    out << "\n";
                }
                break;
            }
            // The end of file record and the types the linker skips get their heading line and no
            // details.
            default: break;
        }
    };
    return read_module(bytes, m, watch);
}

}  // namespace vorn::link
