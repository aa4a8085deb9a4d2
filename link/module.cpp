// Module reader: checks the record frame (length, checksum, type), decodes the
// records the linker needs into a Module and skips the others of the OMF-80
// set. Every length, count and offset is checked against the bytes there are.
#include <algorithm>

#include "link.h"

namespace vorn::link {

namespace {

// Turns the bytes of one object file into a Module. read_module walks the bytes record by record,
// checks length, checksum and position in the module, then hands the body to Reader, which picks a
// decoder by type and reads the fields through a Cursor. The decoders build on earlier records:
// content is measured against the segment lengths of the header, external references need their
// names read before, and fixups attach to the last content record. The first fault ends the
// reading and becomes the returned text; whatever was decoded up to then stays in the Module.
constexpr std::size_t FRAME = 3;          // type byte and 16-bit length
constexpr std::size_t LENGTH_MAX = 1025;  // the longest record the format allows
// An in-page segment has to fit inside one 256-byte page, so a greater length could not be placed
// at all.
constexpr std::uint32_t INPAGE_MAX = 256;
constexpr int MODULE_MAIN = 1;

struct RecordKind {
    int type;
    std::string_view name;
};

// The OMF-80 record set; the linker decodes the types of link.h and skips
// the others.
constexpr std::array<RecordKind, 17> record_kinds{{
    {0x02, "module header"},
    {0x04, "module end"},
    {0x06, "content"},
    {0x08, "line numbers"},
    {0x0E, "end of file"},
    {0x10, "ancestor"},
    {0x12, "local symbols"},
    {0x16, "public definitions"},
    {0x18, "external names"},
    {0x20, "external references"},
    {0x22, "relocation"},
    {0x24, "inter-segment references"},
    {0x26, "library module locations"},
    {0x28, "library module names"},
    {0x2A, "library dictionary"},
    {0x2C, "library header"},
    {0x2E, "named common definitions"},
}};

// Bounded reading of one record's content; a read past the end fails and
// leaves the cursor failed.
class Cursor {
public:
    explicit Cursor(Bytes b) : b_(b) {}
    bool more() const { return i_ < b_.size(); }
    std::size_t left() const { return b_.size() - i_; }
    bool byte(int& v) {
        if (left() < 1) return false;
        v = b_[i_++];
        return true;
    }
    // Low byte first: the bytes 34 12 give 1234H. With one byte left it fails without taking that
    // byte.
    bool word(int& v) {
        if (left() < 2) return false;
        v = b_[i_] | (b_[i_ + 1] << 8);
        i_ += 2;
        return true;
    }
    // A name is a length byte followed by that many characters; length 0 gives an empty name. When
    // the characters run short, the length byte is already consumed, so a caller must stop at a
    // failure rather than try another read.
    bool name(std::string& s) {
        int n;
        if (!byte(n) || left() < static_cast<std::size_t>(n)) return false;
        s.assign(reinterpret_cast<const char*>(b_.data() + i_), static_cast<std::size_t>(n));
        i_ += static_cast<std::size_t>(n);
        return true;
    }
    // Returns a view into the record, not a copy, and leaves the cursor at the end.
    Bytes rest() {
        Bytes r = b_.subspan(i_);
        i_ = b_.size();
        return r;
    }

private:
    Bytes b_;
    // Never passes b_.size(), because each read compares with left() before it advances. That
    // keeps the unsigned subtraction in left() from wrapping.
    std::size_t i_ = 0;
};

// One record's decoding against the module read so far; a non-empty result
// is the fault.
class Reader {
public:
    explicit Reader(Module& m) : m_(m) {}

    // `first` is written just for the types that add list items; for others the caller's value
    // stands. For names and publics it is the list size before decoding, so the new items run from
    // there to the end of the list.
    std::string record(int type, Bytes body, std::size_t& first) {
        Cursor c(body);
        switch (type) {
            case REC_HEADER: return header(c);
            case REC_END: return end(c);
            case REC_CONTENT: return content(c);
            case REC_PUBLIC: first = m_.publics.size(); return publics(c);
            case REC_EXTNAMES: first = m_.externs.size(); return extnames(c);
            case REC_EXTREF:
            case REC_RELOC:
            case REC_INTERSEG: return fixups(type, c, first);
            default: return {};  // a record the linker does not need
        }
    }

private:
    static std::string bad_length() { return "bad length"; }
    static std::string unsupported(int seg) { return "segment " + hexbyte(seg) + "H not supported"; }
    // Must hold before a segment number is used as an index into segs or segment_names.
    static bool known(int seg) { return seg >= SEG_ABS && seg < SEG_COUNT; }

    std::string header(Cursor& c) {
        int seg, len, align;
        if (!c.name(m_.name) || !c.byte(m_.translator) || !c.byte(m_.version)) return bad_length();
        // Catches a segment listed twice, which would otherwise silently replace the first length.
        // A zero-length entry counts as a listing too.
        std::array<bool, SEG_COUNT> seen{};
        while (c.more()) {
            if (!c.byte(seg) || !c.word(len) || !c.byte(align)) return bad_length();
            // Absolute content has no length here; content() bounds it by the 64K address space
            // instead.
            if (seg == SEG_ABS) continue;
            if (!known(seg)) {
                // An entry for an unknown segment number does no harm while it is empty; with a
                // length, the module needs a segment that cannot be placed.
                if (len == 0) continue;
                return unsupported(seg);
            }
            auto name = std::string(segment_names[static_cast<std::size_t>(seg)]);
            if (seen[static_cast<std::size_t>(seg)]) return name + " segment defined twice";
            seen[static_cast<std::size_t>(seg)] = true;
            // The alignment byte of an empty segment is not judged, as nothing will be placed by
            // it.
            if (len != 0 && (align < ALIGN_INPAGE || align > ALIGN_BYTE))
                return name + " segment: bad alignment " + hexbyte(align) + "H";
            if (align == ALIGN_INPAGE && static_cast<std::uint32_t>(len) > INPAGE_MAX)
                return name + " segment: in-page, but longer than 256 bytes";
            // Storing byte alignment for an empty segment keeps align within 1 to 3 whatever the
            // file said. map_text and dump index align_names with it unchecked.
            m_.segs[static_cast<std::size_t>(seg)] = {static_cast<std::uint16_t>(len),
                                                      len == 0 ? ALIGN_BYTE : align};
        }
        return {};
    }

    std::string end(Cursor& c) {
        int type, seg, offset;
        if (!c.byte(type) || !c.byte(seg) || !c.word(offset)) return bad_length();
        if (type != 0 && type != MODULE_MAIN) return "bad module type " + hexbyte(type) + "H";
        // For a module that is not main, the segment and offset bytes have to be present but their
        // values are ignored.
        if (type == MODULE_MAIN) {
            if (!known(seg)) return unsupported(seg);
            m_.main = true;
            m_.start_seg = seg;
            m_.start_offset = static_cast<std::uint16_t>(offset);
        }
        return {};
    }

    std::string content(Cursor& c) {
        int seg, offset;
        if (!c.byte(seg) || !c.word(offset)) return bad_length();
        if (!known(seg)) return unsupported(seg);
        Bytes data = c.rest();
        // A segment the header did not list still has length 0, so any data for it is refused
        // below.
        std::uint32_t limit = seg == SEG_ABS ? ADDRESS_LIMIT : m_.segs[static_cast<std::size_t>(seg)].length;
        // The sum is formed in more than 16 bits, so it cannot wrap. With length 0100H, 16 bytes
        // at 00F0H end exactly at the limit and pass; 17 bytes fail.
        if (static_cast<std::uint32_t>(offset) + data.size() > limit) {
            if (seg == SEG_ABS) return "content passes FFFFH";
            return "content " + hexword(static_cast<std::uint32_t>(offset)) + "+" + hexword(data.size()) +
                   " outside the " + std::string(segment_names[static_cast<std::size_t>(seg)]) +
                   " segment (length " + hexword(limit) + ")";
        }
        // Copies the data, since the cursor's view lasts no longer than the caller's file bytes.
        m_.contents.push_back({seg, static_cast<std::uint16_t>(offset), {data.begin(), data.end()}, {}});
        last_ = true;
        return {};
    }

    // One segment byte at the front applies to all names of the record; then come entries of
    // offset, name and one byte that is read and dropped.
    std::string publics(Cursor& c) {
        int seg, offset, pad;
        if (!c.byte(seg)) return bad_length();
        if (!known(seg)) return unsupported(seg);
        while (c.more()) {
            Public p;
            if (!c.word(offset) || !c.name(p.name) || !c.byte(pad)) return bad_length();
            p.seg = seg;
            p.offset = static_cast<std::uint16_t>(offset);
            m_.publics.push_back(std::move(p));
        }
        last_ = false;  // fixups must follow their content record at once
        return {};
    }

    // Names are appended in file order, and their position is the index that external references
    // use. Numbering runs on across records: after a record with three names (0 to 2), the next
    // one starts at 3.
    std::string extnames(Cursor& c) {
        int pad;
        while (c.more()) {
            std::string name;
            if (!c.name(name) || !c.byte(pad)) return bad_length();
            m_.externs.push_back(std::move(name));
        }
        last_ = false;
        return {};
    }

    // The three record types differ in layout. Inter-segment records start with a target segment
    // byte before the type byte; external references hold pairs of index and offset; the other two
    // hold offsets alone.
    std::string fixups(int rec, Cursor& c, std::size_t& first) {
        int target = 0, type = 0, index = 0, offset = 0;
        if (rec == REC_INTERSEG && !c.byte(target)) return bad_length();
        if (!c.byte(type)) return bad_length();
        std::size_t entry = rec == REC_EXTREF ? 4 : 2;
        // With whole entries assured here, the unchecked word reads in the loop below cannot fail.
        if (c.left() % entry != 0) return bad_length();
        if (type < FIX_LOW || type > FIX_WORD) return "bad fixup type " + hexbyte(type) + "H";
        if (rec == REC_INTERSEG && !known(target)) return unsupported(target);
        if (!last_ || m_.contents.empty()) return "fixup record without a content record before it";
        // The reference stays valid through the loop, which grows this record's fixups but not
        // m_.contents.
        Content& cr = m_.contents.back();
        // A relocation record names no segment: its addresses refer to the segment that holds the
        // content itself.
        if (rec == REC_RELOC) target = cr.seg;
        first = cr.fixups.size();
        std::uint32_t width = type == FIX_WORD ? 2 : 1;
        while (c.more()) {
            if (rec == REC_EXTREF) {
                c.word(index);
                // The name must come earlier in the file than its use. This check also lets later
                // code index externs with the stored target.
                if (static_cast<std::size_t>(index) >= m_.externs.size())
                    return "external index " + std::to_string(index) + " without its name";
            }
            c.word(offset);
            auto off = static_cast<std::uint32_t>(offset);
            // A word fixup needs both its bytes inside the record. For 16 bytes at 0100H, a
            // low-byte fixup at 010FH passes, but a word there would end at 0111H, past 0110H, and
            // fails.
            if (off < cr.offset || off + width > cr.offset + cr.data.size())
                return "offset " + hexword(off) + " outside its content record (" + hexword(cr.offset) + "+" +
                       hexword(cr.data.size()) + ")";
            // Offsets in the file count from the segment start; pos counts from the record's first
            // data byte, so 010FH in content at 0100H is stored as 000FH. The range check above
            // keeps the subtraction from going negative.
            cr.fixups.push_back({static_cast<std::uint16_t>(off - cr.offset), static_cast<std::uint8_t>(type),
                                 static_cast<std::uint8_t>(rec),
                                 static_cast<std::uint16_t>(rec == REC_EXTREF ? index : target)});
        }
        return {};
    }

    Module& m_;
    bool last_ = false;  // the record before was content or its fixups
};

}  // namespace

// read_module takes an empty result as an unknown type, so an entry in record_kinds needs a
// non-empty name.
std::string_view record_name(int type) {
    for (const auto& k : record_kinds)
        if (k.type == type) return k.name;
    return {};
}

std::string read_module(Bytes bytes, Module& m, const Watch& watch) {
    // The file name is the one field that survives the reset; a Module used before keeps nothing
    // else of its old content.
    std::string file = std::move(m.file);
    m = Module{};
    m.file = std::move(file);
    Reader reader(m);
    enum class State { start, body, ended } state = State::start;
    std::size_t at = 0;
    // Captures `at` by reference, so a message gives the start of the record being read when the
    // fault is found.
    auto fault = [&at](const std::string& what) { return "offset " + hexword(at) + ": " + what; };
    for (;;) {
        if (at == bytes.size()) return fault("end of file record missing");
        if (bytes.size() - at < FRAME) return fault("truncated record");
        int type = bytes[at];
        std::size_t len = bytes[at + 1] | (bytes[at + 2] << 8);
        std::string_view name = record_name(type);
        if (name.empty()) return fault("unknown record type " + hexbyte(type) + "H");
        std::string what = std::string(name) + " (" + hexbyte(type) + "H): ";
        if (len == 0 || len > LENGTH_MAX) return fault(what + "bad length " + hexword(len));
        // Cannot wrap, as the frame is already known to fit. It must come before the checksum
        // loop, which reads all len bytes.
        if (len > bytes.size() - at - FRAME) return fault(what + "truncated record");
        // Type, length, content and checksum byte together must add up to 0 modulo 256. The record
        // 0E 01 00 F1 sums to 100H and passes.
        unsigned sum = 0;
        for (std::size_t i = 0; i < FRAME + len; ++i) sum += bytes[at + i];
        if ((sum & 0xFF) != 0) return fault(what + "bad checksum");

        // These four tests enforce the order: one header, then the body records, one module end,
        // and the end of file record.
        if (state == State::start && type != REC_HEADER) return fault(what + "a module starts with its header");
        if (state == State::body && type == REC_HEADER) return fault(what + "second module header");
        if (state == State::body && type == REC_EOF) return fault(what + "module end record missing");
        if (state == State::ended && type != REC_EOF) return fault(what + "record after the module end");
        std::size_t first = 0;
        // Leaves out the checksum byte; len is at least 1 here, so a record with nothing but its
        // checksum gives an empty body.
        Bytes body = bytes.subspan(at + FRAME, len - 1);
        std::string error = reader.record(type, body, first);
        if (!error.empty()) return fault(what + error);
        // Called after decoding, so the watcher finds the record's items already at the end of the
        // module's lists.
        if (watch) watch(Event{at, type, len, first, body}, m);
        at += FRAME + len;
        if (type == REC_HEADER) state = State::body;
        if (type == REC_END) state = State::ended;
        if (type == REC_EOF) return {};  // bytes after it (padding) are not read
    }
}

}  // namespace vorn::link
