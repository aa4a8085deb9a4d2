// Relocatable object module writer: module header, external names, content
// records with their fixups, public definitions and the end records.
#include <algorithm>
#include <utility>
#include <vector>

#include "vorn.h"

namespace vorn {

// Pending fixups of both segments: external references, relocations within
// the segment, references to the other segment.
int f1c, f2c, f3c;

namespace {

constexpr std::size_t SEG_BUF = 512;
constexpr std::size_t NAME_LEN_MAX = 255;
constexpr int SEGMENTS = 5;  // absolute, code, data, stack, memory
constexpr int SEG_SIZE = 0x10000;

constexpr int REC_HEADER = 0x02;
constexpr int REC_END = 0x04;
constexpr int REC_CONTENT = 0x06;
constexpr int REC_EOF = 0x0E;
constexpr int REC_PUBLIC = 0x16;
constexpr int REC_EXTNAME = 0x18;
constexpr int REC_EXTREF = 0x20;
constexpr int REC_RELOC = 0x22;
constexpr int REC_INTERSEG = 0x24;

// Fixup types: what the linker adds to.
constexpr int FIX_LOW = 1;   // a byte: the low byte of the address
constexpr int FIX_HIGH = 2;  // a byte: the high byte of the address
constexpr int FIX_WORD = 3;  // a word, low byte first
constexpr int FIX_TYPES = 3;

// Entries per fixup record: the record length stays within 1025.
constexpr std::size_t EXTREF_MAX = 255;  // 4 bytes each
constexpr std::size_t OFFSETS_MAX = 511;  // 2 bytes each

constexpr int ALIGN_PAGE = 0x02;
constexpr int ALIGN_BYTE = 0x03;
constexpr int TRANSLATOR = 0x02;
constexpr int MODULE_MAIN = 0x01;  // module end: the start address is kept

struct Fixup {
    RelKind kind;   // seg or ext
    int type;       // FIX_LOW, FIX_HIGH, FIX_WORD
    int target;     // segment number or external index
    int offset;     // segment offset of the byte or word
};

// Pending content of one segment and the fixups of its bytes.
struct Segment {
    std::array<std::uint8_t, SEG_BUF> buf{};
    std::size_t count = 0;
    int offset = 0;   // segment offset of buf[0]
    int reach = 0;    // highest offset reached on pass 1
    int reach2 = 0;   // the same on pass 2
    std::vector<Fixup> fixups;
};

std::array<Segment, SEGMENTS> segs;  // by segment number; 1 code, 2 data
std::vector<std::string> ext_names;  // EXTERN names of pass 1, in order
Reloc next_fix;                      // relocation of the next byte or word
// Segments whose base must be page aligned, found on pass 1 and on pass 2.
std::array<bool, SEGMENTS> page1, page2;

struct Start {
    bool main = false;
    int seg = 0;
    int offset = 0;
};
Start start;

Segment& current() {
    int s = segment();
    return segs[(s == 2) ? 2 : 1];
}

int number_of(const Segment& s) { return &s == &segs[2] ? 2 : 1; }

class Record {
public:
    explicit Record(int type) { bytes_.push_back(static_cast<std::uint8_t>(type)), bytes_.resize(3); }
    void byte(int b) { bytes_.push_back(static_cast<std::uint8_t>(b)); }
    void word(int w) { byte(w & 0xFF), byte((w >> 8) & 0xFF); }
    void name(std::string_view n) {
        n = n.substr(0, NAME_LEN_MAX);
        byte(static_cast<int>(n.size()));
        for (char c : n) byte(static_cast<unsigned char>(c));
    }
    void write() { oout.put(finish()); }
    // The whole record, length and checksum filled in.
    std::string finish() {
        std::size_t len = bytes_.size() - 3 + 1;
        bytes_[1] = static_cast<std::uint8_t>(len & 0xFF);
        bytes_[2] = static_cast<std::uint8_t>((len >> 8) & 0xFF);
        int sum = 0;
        for (auto b : bytes_) sum += b;
        byte(-sum & 0xFF);
        return std::string(bytes_.begin(), bytes_.end());
    }

private:
    std::vector<std::uint8_t> bytes_;
};

void note_reach(Segment& s, int offset) {
    int& r = pass == 1 ? s.reach : s.reach2;
    r = std::max(r, offset);
}

int& count_of(RelKind kind, int target, const Segment& s) {
    return kind == RelKind::ext ? f1c : target == number_of(s) ? f2c : f3c;
}

// The fixups of one kind and type (and target segment), in records of at
// most `max` entries: external references, relocations within the
// segment, or references to another segment.
void write_fixups(const Segment& s, RelKind kind, int target, int type) {
    const int own = number_of(s);
    const bool ext = kind == RelKind::ext;
    std::vector<const Fixup*> sel;
    for (const Fixup& f : s.fixups)
        if (f.kind == kind && f.type == type && (ext || f.target == target)) sel.push_back(&f);
    const std::size_t max = ext ? EXTREF_MAX : OFFSETS_MAX;
    for (std::size_t i = 0; i < sel.size(); i += max) {
        Record r(ext ? REC_EXTREF : target == own ? REC_RELOC : REC_INTERSEG);
        if (!ext && target != own) r.byte(target);
        r.byte(type);
        for (std::size_t k = i; k < sel.size() && k < i + max; ++k) {
            if (ext) r.word(sel[k]->target);
            r.word(sel[k]->offset & 0xFFFF);
        }
        r.write();
    }
}

void flush(Segment& s) {
    if (s.count == 0) return;
    if (pass == 2) {
        Record c(REC_CONTENT);
        c.byte(number_of(s));
        c.word(s.offset);
        for (std::size_t i = 0; i < s.count; ++i) c.byte(s.buf[i]);
        c.write();
        // External references, relocations, then references to the other
        // segments; one record for each type (and target segment).
        for (int type = 1; type <= FIX_TYPES; ++type) write_fixups(s, RelKind::ext, 0, type);
        for (int type = 1; type <= FIX_TYPES; ++type) write_fixups(s, RelKind::seg, number_of(s), type);
        for (int target = 1; target < SEGMENTS; ++target)
            if (target != number_of(s))
                for (int type = 1; type <= FIX_TYPES; ++type) write_fixups(s, RelKind::seg, target, type);
    }
    for (const Fixup& f : s.fixups) --count_of(f.kind, f.target, s);
    s.fixups.clear();
    s.offset = (s.offset + static_cast<int>(s.count)) & PC_MASK;
    s.count = 0;
}

void append(Segment& s, int b) {
    if (s.count == SEG_BUF) flush(s);
    s.buf[s.count++] = static_cast<std::uint8_t>(b);
    note_reach(s, s.offset + static_cast<int>(s.count));
}

// A fixup for the byte or word that goes next into the buffer; room for it
// is made first. Fixups are kept on pass 2 only, and none past the 64 KiB
// of a segment (the statement's Address out of range).
void add_fixup(Segment& s, const Reloc& r, int type) {
    int offset = s.offset + static_cast<int>(s.count);
    if (pass != 2 || offset + (type == FIX_WORD ? 2 : 1) > SEG_SIZE) return;
    s.fixups.push_back({r.kind, type, r.target, offset});
    ++count_of(r.kind, r.target, s);
}

// The module header with the given segment lengths and alignments
// (segments 1 to 4).
std::string header(const std::string& name, const std::array<int, SEGMENTS>& lengths,
                   const std::array<bool, SEGMENTS>& page) {
    Record h(REC_HEADER);
    h.name(name);
    h.byte(TRANSLATOR);
    h.byte(0x00);
    for (int n = 1; n < SEGMENTS; ++n) {
        h.byte(n);
        h.word(lengths[n] & 0xFFFF);
        h.byte(page[n] ? ALIGN_PAGE : ALIGN_BYTE);
    }
    return h.finish();
}

std::string module_name;
std::array<int, SEGMENTS> header_lengths;
std::array<bool, SEGMENTS> header_page;

// What a field can hold: a byte, a word low byte first, a word high byte
// first (8051).
enum class Use { byte, word, word_high_first };

// Whether the linker can form the field's value; an unlinkable one is a
// Segment error and is written as it stands, without a fixup.
void settle(Reloc& r, int value, Use use) {
    if (!r.linked()) {
        r = {};
        return;
    }
    // A byte value (HIGH, LOW) in a word: a byte fixup on its low byte,
    // exact while nothing was added that could carry into the high byte.
    bool bare_byte = r.part != RelPart::word && !r.adjusted;
    bool ok = false;
    switch (use) {
    case Use::byte: ok = r.part != RelPart::word; break;  // HIGH or LOW
    case Use::word: ok = r.part == RelPart::word || bare_byte; break;
    case Use::word_high_first:
        // Two byte fixups: the carry from the low byte into the high byte
        // is not added, so an external takes no addend with a low byte.
        ok = (r.part == RelPart::word && !(r.kind == RelKind::ext && (value & 0xFF) != 0)) || bare_byte;
        break;
    }
    if (!ok) {
        error |= ERR_SEGMENT;
        r = {};
        return;
    }
    // A high byte of a segment's address is exact when the segment's base
    // has a low byte of 0.
    bool high = r.part == RelPart::high || (r.part == RelPart::word && use == Use::word_high_first);
    if (r.kind == RelKind::seg && high) r_need_page(r.target);
}

}  // namespace

void r_settle() {
    const StatementFormat* f = format_of(operand_type);
    if (!f) return;
    for (char c : f->bytes) {
        switch (c) {
        case 'b': settle(byte.reloc, byte, Use::byte); break;
        case 'c': settle(byte1.reloc, byte1, Use::byte); break;
        case 'w': settle(word.reloc, word, Use::word); break;
        case 'h': settle(word.reloc, word, Use::word_high_first); break;
        case 'd':
            for (int i = 0; i < strptr; ++i) {
                Field& d = string[static_cast<std::size_t>(i)];
                settle(d.reloc, d, Use::byte);
            }
            break;
        case 'e':
            for (int i = 0; i < dwptr; ++i) {
                Field& d = dwlist[static_cast<std::size_t>(i)];
                settle(d.reloc, d, Use::word);
            }
            break;
        default: break;
        }
    }
}

void r_need_page(int seg) {
    if (seg > 0 && seg < SEGMENTS) (pass == 1 ? page1 : page2)[static_cast<std::size_t>(seg)] = true;
}

void r_preamble(const std::string& name) {
    // The file name without its folders.
    std::size_t slash = name.rfind('/');
    module_name = slash == std::string::npos ? name : name.substr(slash + 1);
    for (int n = 0; n < SEGMENTS; ++n) header_lengths[n] = segs[n].reach;
    header_page = page1;
    oout.put(header(module_name, header_lengths, header_page));
    // Every external name before the first content record, in the order of
    // the external indices.
    for (const std::string& n : ext_names) {
        Record r(REC_EXTNAME);
        r.name(n);
        r.byte(0x00);
        r.write();
    }
    for (auto& s : segs) {
        s.count = 0;
        s.offset = 0;
        s.fixups.clear();
    }
    f1c = f2c = f3c = 0;
    next_fix = {};
    start = {};
}

void r_fixout(const Reloc& r) { next_fix = r; }

void r_bytout(int b) {
    Segment& s = current();
    Reloc r = std::exchange(next_fix, Reloc{});
    if (r.linked()) {
        if (s.count == SEG_BUF) flush(s);
        add_fixup(s, r, r.part == RelPart::high ? FIX_HIGH : FIX_LOW);
    }
    append(s, b);
}

void r_wrdout(int w) {
    Segment& s = current();
    Reloc r = std::exchange(next_fix, Reloc{});
    if (r.linked() && r.part == RelPart::word) {
        // Both bytes of the word in one content record.
        if (s.count > SEG_BUF - 2) flush(s);
        add_fixup(s, r, FIX_WORD);
    } else if (r.linked()) {
        // A byte value: its fixup on the low byte.
        if (s.count == SEG_BUF) flush(s);
        add_fixup(s, r, r.part == RelPart::high ? FIX_HIGH : FIX_LOW);
    }
    append(s, w & 0xFF);
    append(s, (w >> 8) & 0xFF);
}

void r_brkout() {
    Segment& s = current();
    flush(s);
    s.offset = pc;
    note_reach(s, pc);
}

void r_endrcd(int kind, Field addr) {
    flush(current());
    if (!kind) return;
    const Reloc& r = addr.reloc;
    // A start address lies in a segment of this module, or is absolute.
    if (r.kind == RelKind::ext || (r.linked() && r.part != RelPart::word)) {
        error |= ERR_SEGMENT;
        return;
    }
    start = {true, r.kind == RelKind::seg ? r.target : 0, addr};
}

void r_segment_change(int from, int to) {
    (void)to;
    Segment& s = segs[(from == 2) ? 2 : 1];
    flush(s);
    note_reach(s, pc);
}

char r_tflag() {
    if (word.reloc.kind == RelKind::ext) return 'X';
    if (word.reloc.kind == RelKind::seg) return 'R';
    return ' ';
}

void extdef(const std::string& name) {
    if (pass == 1) ext_names.push_back(name);
}

void pubdef(const std::string& name, int seg, int addr) {
    if (pass != 2) return;
    Record r(REC_PUBLIC);
    r.byte(seg);
    r.word(addr & 0xFFFF);
    r.name(name);
    r.byte(0x00);
    r.write();
}

void r_close() {
    flush(segs[1]);
    flush(segs[2]);
    // A statement that sized differently on pass 2 may have reached farther
    // than pass 1 measured, and pass 2 knows every segment that must be
    // page aligned: the header must still describe the content.
    std::array<int, SEGMENTS> lengths = header_lengths;
    for (int n = 0; n < SEGMENTS; ++n) lengths[n] = std::max(lengths[n], segs[n].reach2);
    if (lengths != header_lengths || page2 != header_page) oout.overwrite(0, header(module_name, lengths, page2));
    Record e(REC_END);
    e.byte(start.main ? MODULE_MAIN : 0x00);
    e.byte(start.seg);
    e.word(start.offset);
    e.write();
    Record f(REC_EOF);
    f.write();
}

void reset_relocatable() {
    for (auto& s : segs) {
        s.count = 0;
        s.offset = 0;
        s.reach = 0;
        s.reach2 = 0;
        s.fixups.clear();
    }
    ext_names.clear();
    next_fix = {};
    page1.fill(false);
    page2.fill(false);
    header_page.fill(false);
    start = {};
}

}  // namespace vorn
