// Relocatable object module writer: module header, content records with
// their fixups, external names, public definitions and the end records.
#include <algorithm>
#include <vector>

#include "vorn.h"

namespace vorn {

// Pending external-reference and relocation entries of both segments; f3c
// is not used by this writer.
int f1c, f2c, f3c;

namespace {

constexpr std::size_t SEG_BUF = 512;
constexpr std::size_t NAME_LEN_MAX = 255;

constexpr int REC_HEADER = 0x02;
constexpr int REC_END = 0x04;
constexpr int REC_CONTENT = 0x06;
constexpr int REC_EOF = 0x0E;
constexpr int REC_PUBLIC = 0x16;
constexpr int REC_EXTNAME = 0x18;
constexpr int REC_EXTREF = 0x20;
constexpr int REC_RELOC = 0x22;
constexpr int FIXUP_WORD = 0x03;  // a fixup covers both bytes of a word
constexpr int ALIGN_BYTE = 0x03;
constexpr int TRANSLATOR = 0x02;

struct ExtRef {
    int value;
    int pos;
};

// Pending content of one segment and the fixups of its words.
struct Segment {
    std::array<std::uint8_t, SEG_BUF> buf{};
    std::size_t count = 0;
    int offset = 0;   // segment offset of buf[0]
    int reach = 0;    // highest offset reached on pass 1
    int reach2 = 0;   // the same on pass 2
    std::vector<ExtRef> ext;
    std::vector<int> rel;
};

std::array<Segment, 5> segs;  // by segment number; 1 code, 2 data
int start_addr;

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

void flush(Segment& s) {
    if (s.count == 0) return;
    if (pass == 2) {
        Record c(REC_CONTENT);
        c.byte(number_of(s));
        c.word(s.offset);
        for (std::size_t i = 0; i < s.count; ++i) c.byte(s.buf[i]);
        c.write();
        if (!s.ext.empty()) {
            Record r(REC_EXTREF);
            r.byte(FIXUP_WORD);
            for (const auto& e : s.ext) r.word(e.value), r.word(e.pos);
            r.write();
        }
        if (!s.rel.empty()) {
            Record r(REC_RELOC);
            r.byte(FIXUP_WORD);
            for (int p : s.rel) r.word(p);
            r.write();
        }
    }
    f1c -= static_cast<int>(s.ext.size());
    f2c -= static_cast<int>(s.rel.size());
    s.ext.clear();
    s.rel.clear();
    s.offset = (s.offset + static_cast<int>(s.count)) & PC_MASK;
    s.count = 0;
}

void append(Segment& s, int b) {
    if (s.count == SEG_BUF) flush(s);
    s.buf[s.count++] = static_cast<std::uint8_t>(b);
    note_reach(s, s.offset + static_cast<int>(s.count));
}

// The module header with the given segment lengths (segments 1 to 4).
std::string header(const std::string& name, const std::array<int, 5>& lengths) {
    Record h(REC_HEADER);
    h.name(name);
    h.byte(TRANSLATOR);
    h.byte(0x00);
    for (int n = 1; n <= 4; ++n) {
        h.byte(n);
        h.word(lengths[n] & 0xFFFF);
        h.byte(ALIGN_BYTE);
    }
    return h.finish();
}

std::string module_name;
std::array<int, 5> header_lengths;

}  // namespace

void r_preamble(const std::string& name) {
    module_name = name;
    for (int n = 0; n < 5; ++n) header_lengths[n] = segs[n].reach;
    oout.put(header(name, header_lengths));
    for (auto& s : segs) {
        s.count = 0;
        s.offset = 0;
        s.ext.clear();
        s.rel.clear();
    }
    f1c = f2c = 0;
    start_addr = 0;
}

void r_bytout(int b) { append(current(), b); }

void r_wrdout(int w) {
    Segment& s = current();
    if (rflag & (SYM_EXTERN | SYM_RELOC)) {
        if (s.count > SEG_BUF - 2) flush(s);
        if (pass == 2) {
            if (rflag & SYM_EXTERN) {
                s.ext.push_back({w & 0xFFFF, static_cast<int>(s.count)});
                ++f1c;
            } else {
                s.rel.push_back(static_cast<int>(s.count));
                ++f2c;
            }
        }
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

void r_endrcd(int kind, int addr) {
    flush(current());
    if (kind) start_addr = addr;
}

void r_segment_change(int from, int to) {
    (void)to;
    Segment& s = segs[(from == 2) ? 2 : 1];
    flush(s);
    note_reach(s, pc);
}

char r_tflag() {
    if (rflag & SYM_EXTERN) return 'X';
    if (rflag & SYM_RELOC) return 'R';
    return ' ';
}

void extdef(const std::string& name) {
    if (pass != 2) return;
    Record r(REC_EXTNAME);
    r.name(name);
    r.byte(0x00);
    r.write();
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
    // than pass 1 measured: the header must still cover the content.
    std::array<int, 5> lengths = header_lengths;
    for (int n = 0; n < 5; ++n) lengths[n] = std::max(lengths[n], segs[n].reach2);
    if (lengths != header_lengths) oout.overwrite(0, header(module_name, lengths));
    Record e(REC_END);
    e.byte(0x00);
    e.byte(0x01);
    e.word(start_addr);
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
        s.ext.clear();
        s.rel.clear();
    }
    start_addr = 0;
}

}  // namespace vorn
