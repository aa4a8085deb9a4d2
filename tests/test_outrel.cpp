// Tests of the relocatable object module (-r): an independent reader of the
// record stream checks frame, lengths, checksums and field layout of every
// module as an OMF-80 linker reads it, and each module is compared byte for
// byte with records built here from the record layout. Also the segment and
// linkage pseudo-operations, and the modules of the four programs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace {

using vorntest::assemble;
using vorntest::listing_lines;
using vorntest::to_hex;
using Bytes = std::vector<std::uint8_t>;

// ---- Record builder: the expected side ----

Bytes word(int v) { return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF)}; }

Bytes name_field(const std::string& n) {
    Bytes b{static_cast<std::uint8_t>(n.size())};
    b.insert(b.end(), n.begin(), n.end());
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Type, length (content plus checksum), content, checksum.
Bytes record(int type, const Bytes& content) {
    Bytes r{static_cast<std::uint8_t>(type)};
    Bytes len = word(static_cast<int>(content.size()) + 1);
    r.insert(r.end(), len.begin(), len.end());
    r.insert(r.end(), content.begin(), content.end());
    int sum = 0;
    for (auto b : r) sum += b;
    r.push_back(static_cast<std::uint8_t>(-sum & 0xFF));
    return r;
}

// Segment alignments of the header.
constexpr int PAGE = 0x02;
constexpr int BYTE = 0x03;

struct Align {
    int code = BYTE, data = BYTE;
};

Bytes header(int code, int data, const std::string& name = "T", Align align = {}) {
    Bytes c = cat({name_field(name), {0x02, 0x00}});
    int lengths[4] = {code, data, 0, 0};
    int aligns[4] = {align.code, align.data, BYTE, BYTE};
    for (int n = 1; n <= 4; ++n)
        c = cat({c, {static_cast<std::uint8_t>(n)}, word(lengths[n - 1]), {static_cast<std::uint8_t>(aligns[n - 1])}});
    return record(0x02, c);
}

Bytes content(int seg, int offset, const Bytes& data) {
    return record(0x06, cat({{static_cast<std::uint8_t>(seg)}, word(offset), data}));
}

// Fixup types.
constexpr int LOW = 1;
constexpr int HIGH = 2;
constexpr int WORD = 3;

Bytes extrefs(const std::vector<std::pair<int, int>>& entries, int type = WORD) {  // index, offset
    Bytes c{static_cast<std::uint8_t>(type)};
    for (auto [index, offset] : entries) c = cat({c, word(index), word(offset)});
    return record(0x20, c);
}

Bytes relocs(const std::vector<int>& offsets, int type = WORD) {
    Bytes c{static_cast<std::uint8_t>(type)};
    for (int o : offsets) c = cat({c, word(o)});
    return record(0x22, c);
}

Bytes interseg(int seg, const std::vector<int>& offsets, int type = WORD) {
    Bytes c{static_cast<std::uint8_t>(seg), static_cast<std::uint8_t>(type)};
    for (int o : offsets) c = cat({c, word(o)});
    return record(0x24, c);
}

Bytes extname(const std::string& n) { return record(0x18, cat({name_field(n), {0x00}})); }

Bytes public_def(int seg, int addr, const std::string& n) {
    return record(0x16, cat({{static_cast<std::uint8_t>(seg)}, word(addr), name_field(n), {0x00}}));
}

// Module end without a start address (type 0), and of a main module.
Bytes module_end() { return record(0x04, {0x00, 0x00, 0x00, 0x00}); }
Bytes main_end(int seg, int start) { return record(0x04, cat({{0x01, static_cast<std::uint8_t>(seg)}, word(start)})); }

Bytes end_of_file() { return record(0x0E, {}); }

Bytes counting(int n, int from = 0) {
    Bytes b;
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>((from + i * 7) & 0xFF));
    return b;
}

// DB lines (at most 16 items each) that emit `bytes`.
std::string db_lines(const Bytes& bytes) {
    std::string s;
    for (std::size_t i = 0; i < bytes.size(); i += 16) {
        s += " DB ";
        for (std::size_t j = i; j < bytes.size() && j < i + 16; ++j) {
            if (j != i) s += ',';
            s += std::to_string(bytes[j]);
        }
        s += '\n';
    }
    return s;
}

// ---- Record reader: the checking side ----

struct Rec {
    int type = 0;
    Bytes body;  // the content between the length field and the checksum
};

int w16(const Bytes& b, std::size_t i) { return b[i] | (b[i + 1] << 8); }

std::string hex4(int v) {
    char s[8];
    std::snprintf(s, sizeof s, "%04X", v & 0xFFFF);
    return s;
}

// Splits the stream into records, checking the frame of each: the length
// field counts the bytes after it, checksum included, and all bytes of a
// record sum to 0 modulo 256.
std::vector<Rec> read_records(const Bytes& obj) {
    std::vector<Rec> recs;
    std::size_t pos = 0;
    while (pos < obj.size()) {
        if (obj.size() - pos < 4) {
            ADD_FAILURE() << "truncated record at " << pos;
            break;
        }
        std::size_t len = static_cast<std::size_t>(w16(obj, pos + 1));
        if (len > 1025) ADD_FAILURE() << "record at " << pos << " has length " << len << ", more than 1025";
        if (len < 1 || pos + 3 + len > obj.size()) {
            ADD_FAILURE() << "record at " << pos << " has length " << len << ", file has "
                          << obj.size() - pos - 3 << " more bytes";
            break;
        }
        int sum = 0;
        for (std::size_t i = pos; i < pos + 3 + len; ++i) sum += obj[i];
        EXPECT_EQ(sum & 0xFF, 0) << "checksum of the record at " << pos;
        Rec r;
        r.type = obj[pos];
        r.body.assign(obj.begin() + static_cast<long>(pos) + 3, obj.begin() + static_cast<long>(pos + 2 + len));
        recs.push_back(std::move(r));
        pos += 3 + len;
    }
    return recs;
}

std::string name_at(const Bytes& b, std::size_t i) {
    if (i >= b.size() || i + 1 + b[i] > b.size()) return "<bad name>";
    return std::string(b.begin() + static_cast<long>(i) + 1, b.begin() + static_cast<long>(i) + 1 + b[i]);
}

// Decodes one record after checking its fields against the record layout;
// one line of text per record.
std::string decode(const Rec& r) {
    const Bytes& b = r.body;
    std::ostringstream s;
    auto fail = [&](const char* what) {
        ADD_FAILURE() << what << " in record " << std::hex << r.type << ": " << to_hex(b);
        return "bad " + std::to_string(r.type) + ": " + to_hex(b);
    };
    // Fixup records: the type byte (after the target segment of 24H), then
    // entries of `entry` bytes.
    auto fixups = [&](std::size_t head, std::size_t entry) {
        return b.size() >= head + entry && (b.size() - head) % entry == 0 && b[head - 1] >= 1 && b[head - 1] <= 3;
    };
    switch (r.type) {
    case 0x02: {
        if (b.empty() || b.size() != b[0] + 19u) return fail("header length");
        std::size_t i = 1u + b[0];
        if (b[i] != 0x02 || b[i + 1] != 0x00) return fail("translator");
        s << "header " << name_at(b, 0);
        for (int n = 1; n <= 4; ++n, i += 4) {
            std::size_t f = i + 2;
            if (b[f] != n || (b[f + 3] != PAGE && b[f + 3] != BYTE)) return fail("segment definition");
            s << " " << n << ":" << hex4(w16(b, f + 1)) << (b[f + 3] == PAGE ? "/page" : "");
        }
        break;
    }
    case 0x06:
        if (b.size() < 4 || b.size() > 3 + 512) return fail("content length");
        if (b[0] != 1 && b[0] != 2) return fail("content segment");
        s << "content seg " << int(b[0]) << " at " << hex4(w16(b, 1)) << ": "
          << to_hex(Bytes(b.begin() + 3, b.end()));
        break;
    case 0x20:
        if (!fixups(1, 4)) return fail("external references");
        s << "extrefs type " << int(b[0]);
        for (std::size_t i = 1; i < b.size(); i += 4) s << " #" << w16(b, i) << "@" << hex4(w16(b, i + 2));
        break;
    case 0x22:
        if (!fixups(1, 2)) return fail("relocations");
        s << "relocs type " << int(b[0]);
        for (std::size_t i = 1; i < b.size(); i += 2) s << " @" << hex4(w16(b, i));
        break;
    case 0x24:
        if (!fixups(2, 2) || b[0] < 1 || b[0] > 4) return fail("inter-segment references");
        s << "interseg to " << int(b[0]) << " type " << int(b[1]);
        for (std::size_t i = 2; i < b.size(); i += 2) s << " @" << hex4(w16(b, i));
        break;
    case 0x18:
        if (b.empty() || b.size() != b[0] + 2u || b.back() != 0) return fail("external name");
        s << "extname " << name_at(b, 0);
        break;
    case 0x16:
        if (b.size() < 4 || b.size() != b[3] + 5u || b.back() != 0) return fail("public definition");
        s << "public seg " << int(b[0]) << " " << hex4(w16(b, 1)) << " " << name_at(b, 3);
        break;
    case 0x04:
        if (b.size() != 4 || b[0] > 1) return fail("module end");
        if (b[0] == 0 && (b[1] != 0 || w16(b, 2) != 0)) return fail("module end without start");
        s << "end type " << int(b[0]) << " seg " << int(b[1]) << " start " << hex4(w16(b, 2));
        break;
    case 0x0E:
        if (!b.empty()) return fail("end of file");
        s << "eof";
        break;
    default: return fail("unknown record type");
    }
    return s.str();
}

// Reads and checks a whole module as an OMF-80 linker reads it: the header
// first, the module end and end of file records last and once each, fixup
// records right after the content record they belong to (or after another
// fixup record of it), every fixup offset a segment offset inside that
// content record (both bytes of a word), and every external index named by
// an external names record before it.
std::string read_module(const Bytes& obj) {
    std::vector<Rec> recs = read_records(obj);
    std::string text;
    const Rec* last_content = nullptr;
    int names = 0;
    int prev = -1;
    for (std::size_t k = 0; k < recs.size(); ++k) {
        const Rec& r = recs[k];
        text += decode(r) + "\n";
        if ((k == 0) != (r.type == 0x02)) ADD_FAILURE() << "header not alone at the start, record " << k;
        if (r.type == 0x04 && k + 2 != recs.size()) ADD_FAILURE() << "module end is not next to last";
        if (r.type == 0x0E && k + 1 != recs.size()) ADD_FAILURE() << "end of file is not last";
        if (r.type == 0x06) last_content = &r;
        if (r.type == 0x18) ++names;
        bool fixup = r.type == 0x20 || r.type == 0x22 || r.type == 0x24;
        if (!fixup || r.body.size() < 3) {
            prev = r.type;
            continue;
        }
        if (prev != 0x06 && prev != 0x20 && prev != 0x22 && prev != 0x24)
            ADD_FAILURE() << "fixup record " << std::hex << r.type << " not right after content";
        std::size_t head = r.type == 0x24 ? 2 : 1;
        std::size_t step = r.type == 0x20 ? 4 : 2;
        int width = r.body[head - 1] == WORD ? 2 : 1;
        for (std::size_t i = head; i + step <= r.body.size(); i += step) {
            if (r.type == 0x20 && w16(r.body, i) >= names)
                ADD_FAILURE() << "external index " << w16(r.body, i) << " before its name";
            int offset = w16(r.body, i + step - 2);
            if (!last_content || last_content->body.size() < 3) {
                ADD_FAILURE() << "fixup without content";
                continue;
            }
            int first = w16(last_content->body, 1);
            int count = static_cast<int>(last_content->body.size()) - 3;
            if (offset < first || offset + width > first + count)
                ADD_FAILURE() << "fixup offset " << hex4(offset) << " outside its content record at " << hex4(first);
        }
        prev = r.type;
    }
    if (recs.size() < 3 || recs[recs.size() - 2].type != 0x04 || recs.back().type != 0x0E)
        ADD_FAILURE() << "module does not end with module end and end of file";
    return text;
}

// The module must be exactly `expected`.
void expect_module(const Bytes& obj, const Bytes& expected) {
    std::string got = read_module(obj);
    std::string want = read_module(expected);
    EXPECT_EQ(got, want);
    if (got == want) {
        EXPECT_EQ(to_hex(obj), to_hex(expected));
    }
}

vorntest::Result rel(const std::string& source, std::vector<std::string> sw = {}) {
    sw.insert(sw.begin(), "-r");
    return assemble(source, sw);
}

// The error letters of the listing's statement lines.
std::string letters_of(const std::string& lst) {
    std::string s;
    for (const auto& l : listing_lines(lst)) s += l[0];
    return s;
}

// ---- Symbol report ----

struct SymEntry {
    int addr = -1, seg = -1;
    char mark = '?';
};

SymEntry sym_entry(const std::string& report, const std::string& name) {
    static const std::regex row(
        R"((\S+) ([0-9A-F]{4}) [0-9A-F]{4} ([0-9A-F]{4}) [0-9A-F]{4} [0-9A-F]{4} (.).)");
    for (std::sregex_iterator it(report.begin(), report.end(), row), end; it != end; ++it) {
        if ((*it)[1] != name) continue;
        SymEntry e;
        e.addr = std::stoi((*it)[2], nullptr, 16);
        e.seg = std::stoi((*it)[3], nullptr, 16);
        e.mark = (*it)[4].str()[0];
        return e;
    }
    ADD_FAILURE() << name << " not in the symbol report:\n" << report;
    return {};
}

// ---- The module writer ----

TEST(Outrel, CodeOnlyModuleLiteral) {
    auto r = rel(" CSEG\n DB 1,2,3\n END\n");
    EXPECT_EQ(r.status, 0);
    // Written out by hand from the record layout; checksums computed apart.
    const Bytes expected = {
        0x02, 0x15, 0x00, 0x01, 'T', 0x02, 0x00, 0x01, 0x03, 0x00, 0x03, 0x02, 0x00, 0x00, 0x03,
        0x03, 0x00, 0x00, 0x03, 0x04, 0x00, 0x00, 0x03, 0x79,                     // header
        0x06, 0x07, 0x00, 0x01, 0x00, 0x00, 0x01, 0x02, 0x03, 0xEC,               // content
        0x04, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7,                           // module end
        0x0E, 0x01, 0x00, 0xF1};                                                  // end of file
    EXPECT_EQ(expected, cat({header(3, 0), content(1, 0, {1, 2, 3}), module_end(), end_of_file()}));
    expect_module(r.obj, expected);
    EXPECT_NE(r.out.find("No error(s) found"), std::string::npos);
}

TEST(Outrel, DataOnlyModule) {
    // Data segment only; the code segment stays empty with length 0.
    auto r = rel(" DSEG\nD0: DB 9\n DS 2\n DW D0\n DW 1234H\n END\n");
    expect_module(r.obj, cat({header(0, 7), content(2, 0, {9}), content(2, 3, {0x00, 0x00, 0x34, 0x12}),
                              relocs({3}), module_end(), end_of_file()}));
}

TEST(Outrel, FullBufferSplitsAt512) {
    Bytes data = counting(600);
    auto r = rel(db_lines(data) + " END\n");
    expect_module(r.obj, cat({header(600, 0), content(1, 0, Bytes(data.begin(), data.begin() + 512)),
                              content(1, 0x200, Bytes(data.begin() + 512, data.end())), module_end(),
                              end_of_file()}));
}

TEST(Outrel, WordAtTheEndOfTheBuffer) {
    // A word with a fixup must lie in one record: more than 510 bytes
    // buffered flush first. A plain word may straddle two records. Fixup
    // offsets are segment offsets.
    struct Case {
        const char* what;
        int before;
        const char* line;
        Bytes (*expect)(const Bytes& pre);
    };
    const Case cases[] = {
        {"relocatable word at 511", 511, "L: DW L\n",
         [](const Bytes& pre) { return cat({content(1, 0, pre), content(1, 0x1FF, {0xFF, 0x01}), relocs({0x1FF})}); }},
        {"external word at 511", 511, " DW E\n",
         [](const Bytes& pre) { return cat({content(1, 0, pre), content(1, 0x1FF, {0x00, 0x00}), extrefs({{0, 0x1FF}})}); }},
        {"relocatable word at 510 still fits", 510, "L: DW L\n",
         [](const Bytes& pre) { return cat({content(1, 0, cat({pre, {0xFE, 0x01}})), relocs({510})}); }},
        {"plain word at 511 straddles", 511, " DW 1234H\n",
         [](const Bytes& pre) { return cat({content(1, 0, cat({pre, {0x34}})), content(1, 0x200, {0x12})}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes pre = counting(c.before, 3);
        auto r = rel(" EXTERN E\n" + db_lines(pre) + c.line + " END\n");
        expect_module(r.obj, cat({header(c.before + 2, 0), extname("E"), c.expect(pre), module_end(), end_of_file()}));
    }
}

TEST(Outrel, RelocatableWord) {
    auto r = rel(" DS 123H\nL: DW L\n END\n");
    expect_module(r.obj, cat({header(0x125, 0), content(1, 0x123, {0x23, 0x01}), relocs({0x123}), module_end(),
                              end_of_file()}));
}

TEST(Outrel, ExternalIndexAndAddend) {
    // The entry holds the external's index, counted from 0 in the order of
    // the external names records; the word holds what is added to it.
    auto r = rel(" EXTERN A,B\n DW B\n DW B+3,A\n DW 2+A-1\n END\n");
    expect_module(r.obj, cat({header(8, 0), extname("A"), extname("B"),
                              content(1, 0, {0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00}),
                              extrefs({{1, 0}, {1, 2}, {0, 4}, {0, 6}}), module_end(), end_of_file()}));
}

TEST(Outrel, PublicRecord) {
    auto r = rel(" DS 40H\nL: DB 0\n PUBLIC L\n END\n");
    const Bytes pub = {0x16, 0x07, 0x00, 0x01, 0x40, 0x00, 0x01, 'L', 0x00, 0x55};
    EXPECT_EQ(pub, public_def(1, 0x40, "L"));
    expect_module(r.obj, cat({header(0x41, 0), pub, content(1, 0x40, {0}), module_end(), end_of_file()}));
}

TEST(Outrel, OrgInsideCode) {
    auto r = rel(" DB 1\n ORG 10H\n DB 2\n END\n");
    expect_module(r.obj, cat({header(0x11, 0), content(1, 0, {1}), content(1, 0x10, {2}), module_end(),
                              end_of_file()}));
}

TEST(Outrel, EveryBreakFlushes) {
    // Breaks that leave pc where it was still end the content record.
    const char* breaks[] = {" PAGE 56\n", " DS 0\n", " ORG $\n", " IF 0\n DB 9\n ENDIF\n", " END\n"};
    for (const char* b : breaks) {
        SCOPED_TRACE(b);
        auto r = rel(std::string(" DB 1\n") + b + " DB 2\n");
        expect_module(r.obj, cat({header(2, 0), content(1, 0, {1}), content(1, 1, {2}), module_end(),
                                  end_of_file()}));
    }
}

TEST(Outrel, MixedModule) {
    // Code and data segments with externals and publics: each segment keeps
    // its own location counter, leaving a segment flushes it, and every
    // content record is followed by the fixups of its own words only.
    const std::string src =
        " EXTERN E1,E2\n"
        " PUBLIC C2,D2\n"
        " CSEG\n"
        "C1: DB 1,2\n"
        " DW C1\n"
        " DSEG\n"
        "D1: DB 3\n"
        " DW E2,D1\n"
        " CSEG\n"
        "C2: DW E1,C2\n"
        " DSEG\n"
        "D2: DB 5\n"
        " DS 4\n"
        " DW D2+1\n"
        " CSEG\n"
        " END C2\n";
    auto r = rel(src, {"-s"});
    expect_module(r.obj, cat({header(8, 12), extname("E1"), extname("E2"), public_def(1, 4, "C2"),
                              public_def(2, 5, "D2"),
                              content(1, 0, {1, 2, 0x00, 0x00}), relocs({2}),
                              content(2, 0, {3, 0x00, 0x00, 0x00, 0x00}), extrefs({{1, 1}}), relocs({3}),
                              content(1, 4, {0x00, 0x00, 0x04, 0x00}), extrefs({{0, 4}}), relocs({6}),
                              content(2, 5, {5}),
                              content(2, 10, {0x06, 0x00}), relocs({10}),
                              main_end(1, 4), end_of_file()}));
    // Labels carry their offset within their own segment.
    struct Expect {
        const char* name;
        int addr, seg;
    };
    for (auto e : {Expect{"C1", 0, 1}, Expect{"C2", 4, 1}, Expect{"D1", 0, 2}, Expect{"D2", 5, 2}}) {
        SymEntry s = sym_entry(r.sym, e.name);
        EXPECT_EQ(s.addr, e.addr) << e.name;
        EXPECT_EQ(s.seg, e.seg) << e.name;
    }
}

TEST(Outrel, HeaderLengthsAreTheHighestOffsets) {
    struct Case {
        const char* src;
        int code, data;
    };
    const Case cases[] = {
        // DS at the end of either segment counts.
        {" DB 1\n DS 10\n DSEG\n DS 20\n DB 1\n DS 5\n CSEG\n END\n", 11, 26},
        // Both segments count, whichever is current at END.
        {" DSEG\n DB 1,2,3\n CSEG\n DB 1\n END\n", 1, 3},
        {" DB 1\n DSEG\n DB 1,2,3\n END\n", 1, 3},
        // ORG back does not shrink the segment.
        {" DS 100H\n ORG 0\n DB 1\n END\n", 0x100, 0},
        // Nothing at all.
        {" END\n", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.src);
        auto r = rel(c.src);
        read_module(r.obj);
        ASSERT_GE(r.obj.size(), 24u);
        EXPECT_EQ(to_hex(Bytes(r.obj.begin(), r.obj.begin() + 24)), to_hex(header(c.code, c.data)));
    }
}

TEST(Outrel, DwItemsCarryTheirOwnRelocation) {
    struct Case {
        const char* line;
        Bytes data;
        Bytes fixups;
    };
    const Case cases[] = {
        {"L: DW L,5", {0x00, 0x00, 0x05, 0x00}, relocs({0})},
        {"L: DW 5,L", {0x05, 0x00, 0x00, 0x00}, relocs({2})},
        {"L: DW L,L", {0x00, 0x00, 0x00, 0x00}, relocs({0, 2})},
        {"L: DW 5,6", {0x05, 0x00, 0x06, 0x00}, {}},
        {"L: DW E,L", {0x00, 0x00, 0x00, 0x00}, cat({extrefs({{0, 0}}), relocs({2})})},
        {"L: DW L,E,7", {0x00, 0x00, 0x00, 0x00, 0x07, 0x00}, cat({extrefs({{0, 2}}), relocs({0})})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto r = rel(std::string(" EXTERN E\n") + c.line + "\n END\n");
        expect_module(r.obj, cat({header(static_cast<int>(c.data.size()), 0), extname("E"), content(1, 0, c.data),
                                  c.fixups, module_end(), end_of_file()}));
    }
}

TEST(Outrel, EndRecordsOnceWithTheLastStartAddress) {
    struct Case {
        const char* what;
        const char* src;
        Bytes body;
        int start;  // -1: none
    };
    const Case cases[] = {
        {"bytes after END stay in the module", " DB 1\nS: DB 2\n END S\n DB 3\n",
         cat({content(1, 0, {1, 2}), content(1, 2, {3})}), 1},
        {"the last END with an address wins", "A: DB 1\nB: DB 2\n END A\n END B\n", content(1, 0, {1, 2}), 1},
        {"a later END without one keeps it", " DB 0\nB: DB 1\n END B\n END\n", content(1, 0, {0, 1}), 1},
        {"no END at all", " DB 1,2\n", content(1, 0, {1, 2}), -1},
        {"no END, data segment pending", " DB 1\n DSEG\n DB 2\n", cat({content(1, 0, {1}), content(2, 0, {2})}), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = rel(c.src);
        int code = 0, data = 0;
        for (const Rec& x : read_records(c.body)) (x.body[0] == 1 ? code : data) += static_cast<int>(x.body.size()) - 3;
        Bytes end = c.start < 0 ? module_end() : main_end(1, c.start);
        expect_module(r.obj, cat({header(code, data), c.body, end, end_of_file()}));
    }
}

TEST(Outrel, PublicTakesTheDefinitionsSegmentAndValue) {
    // PUBLIC lines at the top, in the code segment, for labels of both.
    auto r = rel(" PUBLIC D1,C1\nC1: DB 1\n DSEG\n DB 0\nD1: DB 2\n END\n", {"-s"});
    expect_module(r.obj, cat({header(1, 2), public_def(2, 1, "D1"), public_def(1, 0, "C1"), content(1, 0, {1}),
                              content(2, 0, {0, 2}), module_end(), end_of_file()}));
    SymEntry d1 = sym_entry(r.sym, "D1");
    EXPECT_EQ(d1.seg, 2);
    EXPECT_EQ(d1.mark, 'P');
}

TEST(Outrel, UndefinedPublicIsAnError) {
    // NOPE is never met on pass 1; GONE is in the table (CMT enters it as
    // referenced) but never defined. Neither gets a record.
    auto r = rel(" PUBLIC NOPE,C1\nC1: DB 1\n CMT GONE\n PUBLIC GONE\n END\n", {"-l", "-v"});
    auto lines = listing_lines(r.lst);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0][0], 'U');
    EXPECT_EQ(lines[2][0], ' ');
    EXPECT_EQ(lines[3][0], 'U');
    EXPECT_NE(r.lst.find("  *** Undefined Label\n"), std::string::npos);
    EXPECT_NE(r.out.find("2 error(s) found"), std::string::npos) << r.out;
    expect_module(r.obj, cat({header(1, 0), public_def(1, 0, "C1"), content(1, 0, {1}), module_end(),
                              end_of_file()}));
}

TEST(Outrel, ModuleNameIsTheFileName) {
    // The file name without its folders and in upper case; t.obj is a link
    // to the module written in the folder.
    std::string dots;
    for (int i = 0; i < 140; ++i) dots += "./";
    const std::string src = " DB 1\n END\n";
    const std::string longname(240, 'q');
    struct Case {
        std::string arg;
        std::map<std::string, std::string> files;
        std::string name;
    };
    const Case cases[] = {
        {"sub/prog", {{"sub/prog.asm", src}, {"t.obj", vorntest::kSymlink + "sub/prog.obj"}}, "PROG"},
        {"a/b/Mixed.v2", {{"a/b/Mixed.v2.asm", src}, {"t.obj", vorntest::kSymlink + "a/b/Mixed.v2.obj"}}, "MIXED.V2"},
        {dots + "t", {{"t.asm", src}}, "T"},
        {"d/" + longname, {{"d/" + longname + ".asm", src}, {"t.obj", vorntest::kSymlink + "d/" + longname + ".obj"}},
         std::string(240, 'Q')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = vorntest::run_args({"-r", c.arg}, c.files);
        EXPECT_EQ(r.status, 0) << r.err;
        expect_module(r.obj, cat({header(1, 0, c.name), content(1, 0, {1}), module_end(), end_of_file()}));
    }
}

TEST(Outrel, RelocationMarksInTheListing) {
    struct Case {
        const char* sw;
        const char* line;
        const char* listed;
    };
    const Case cases[] = {
        {"-r", "X EQU $", " 00004      0002R\tX EQU $"},
        {"-r", " END L", " 00004 0002 0000R\t END L"},
        {"-r", " END E", "S00004 0002 0000X\t END E"},  // no start address in an external
        {"-r", "X EQU 5", " 00004      0005 \tX EQU 5"},
        {"-h", "X EQU $", " 00004      0002 \tX EQU $"},
        {"-h", " END L", " 00004 0002 0000 \t END L"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sw) + c.line);
        auto r = assemble(std::string(" EXTERN E\nL: DB 1\n DB 2\n") + c.line + "\n", {c.sw, "-l"});
        auto lines = listing_lines(r.lst);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[3], c.listed);
    }
}

TEST(Outrel, NoObjectRecordsInOtherForms) {
    // Without -r EXTERN and PUBLIC set the flags the report shows and the
    // object receives nothing from them.
    auto r = assemble(" EXTERN E\n PUBLIC L\nL: DB 1\n DW E\n END\n", {"-s"});
    EXPECT_EQ(r.hex, ":03000000010100FB\n:00000001FF\n");
    EXPECT_EQ(sym_entry(r.sym, "E").mark, 'X');
    EXPECT_EQ(sym_entry(r.sym, "L").mark, 'P');
    EXPECT_TRUE(r.obj.empty());
}

// ---- Segment and linkage pseudo-operations ----

TEST(Segments, SegmentErrors) {
    struct Case {
        const char* sw;
        const char* op;
        char letter;
    };
    const Case cases[] = {
        {"-h", "CSEG", 'S'}, {"-h", "DSEG", 'S'}, {"-b", "CSEG", 'S'}, {"-l", "DSEG", 'S'},
        {"-r", "ASEG", 'S'}, {"-r", "CSEG", ' '}, {"-r", "DSEG", ' '},  {"-h", "ASEG", ' '},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sw) + " " + c.op);
        auto r = assemble(std::string(" ") + c.op + "\nL: DB 1\n", {c.sw, "-l", "-s"});
        auto lines = listing_lines(r.lst);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0][0], c.letter);
        // A refused segment change leaves the segment as it was.
        int seg = std::string(c.sw) == "-r" ? (std::string(c.op) == "DSEG" ? 2 : 1) : 0;
        EXPECT_EQ(sym_entry(r.sym, "L").seg, seg);
    }
}

TEST(Segments, ExternNumbering) {
    auto r = assemble(" EXTERN A,B,C\n EXTERN B\nL: DW A,B,C\n", {"-r", "-s"});
    struct Expect {
        const char* name;
        int addr;
    };
    for (auto e : {Expect{"A", 1}, Expect{"B", 4}, Expect{"C", 3}}) {
        SymEntry s = sym_entry(r.sym, e.name);
        EXPECT_EQ(s.addr, e.addr) << e.name;
        EXPECT_EQ(s.mark, 'X') << e.name;
        EXPECT_EQ(s.seg, 1) << e.name;
    }
    expect_module(r.obj, cat({header(6, 0), extname("A"), extname("B"), extname("C"), extname("B"),
                              content(1, 0, {0, 0, 0, 0, 0, 0}), extrefs({{0, 0}, {3, 2}, {2, 4}}), module_end(),
                              end_of_file()}));
}

TEST(Segments, ExternTraceOnBothPasses) {
    // One pair of lines per name on each pass, whatever the switches; the
    // first line shows the rest of the line with its line end.
    for (const char* sw : {"-r", "-h", "-b"}) {
        SCOPED_TRACE(sw);
        // Trace lines in verbose mode only.
        EXPECT_EQ(assemble(" EXTERN A,B ; two\n", {sw}).out,
                  "VORNxx Version 5.0A\nPass 1\nPass 2\nEnd of Assembly\nNo error(s) found\n");
        auto r = assemble(" EXTERN A,B ; two\n", {sw, "-v"});
        const std::string pass =
            "do_extern1: cptr=A,B ; two\n"
            "do_extern1: label=A\n"
            "do_extern1: cptr=B ; two\n"
            "do_extern1: label=B\n";
        EXPECT_EQ(r.out, "VORNxx Version 5.0A\nPass 1\n" + pass + "Pass 2\n" + pass +
                             "End of Assembly\nNo error(s) found\n");
    }
    // An item that cannot start a name shows its text and ends the list.
    auto r = assemble(" EXTERN 1X\n", {"-r", "-v"});
    EXPECT_EQ(r.out.find("label="), std::string::npos);
    std::size_t first = r.out.find("Pass 1\ndo_extern1: cptr=1X\nPass 2\ndo_extern1: cptr=1X\nEnd");
    EXPECT_NE(first, std::string::npos) << r.out;
}

TEST(Segments, ExternTraceLinesAlwaysEnd) {
    // After a trailing comma and on a last line without a line end there is
    // no line end left to print.
    auto r = assemble(" EXTERN A,\n EXTERN B", {"-r", "-v"});
    const std::string pass =
        "do_extern1: cptr=A,\n"
        "do_extern1: label=A\n"
        "do_extern1: cptr=\n"
        "do_extern1: cptr=B\n"
        "do_extern1: label=B\n";
    EXPECT_EQ(r.out, "VORNxx Version 5.0A\nPass 1\n" + pass + "Pass 2\n" + pass +
                         "End of Assembly\nNo error(s) found\n");
}

TEST(Outrel, PublicOfAConstantIsAbsolute) {
    auto r = rel(" PUBLIC K,R\nK EQU 5\nR EQU $+2\n DB 1\n END\n");
    expect_module(r.obj, cat({header(1, 0), public_def(0, 5, "K"), public_def(1, 2, "R"), content(1, 0, {1}),
                              module_end(), end_of_file()}));
}

TEST(Outrel, PublicOfAnExternalIsAnError) {
    auto r = rel(" EXTERN E\n PUBLIC E\n END\n", {"-l"});
    auto lines = listing_lines(r.lst);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1][0], 'U');
    expect_module(r.obj, cat({header(0, 0), extname("E"), module_end(), end_of_file()}));
}

}  // namespace

namespace {

TEST(Outrel, InterSegmentReferences) {
    // A word holding an address of the other segment gets an inter-segment
    // reference to that segment; one of its own segment a relocation; the
    // difference of two labels of a segment nothing.
    auto r = rel(" DSEG\nD: DB 1\n DW D\n CSEG\n DW D\n DW C\nC: DB 0\n DW D-D\n DSEG\n DW C+1\n", {"-l"});
    std::string letters;
    for (const auto& l : listing_lines(r.lst)) letters += l[0];
    EXPECT_EQ(letters, std::string(10, ' ')) << r.lst;
    expect_module(r.obj, cat({header(7, 5), content(2, 0, {1, 0, 0}), relocs({1}),
                              content(1, 0, {0, 0, 4, 0, 0, 0, 0}), relocs({2}), interseg(2, {0}),
                              content(2, 3, {5, 0}), interseg(1, {3}), module_end(), end_of_file()}));
}

}  // namespace

namespace {

TEST(Outrel, SegmentPastFFFFIsAnAddressError) {
    vorntest::Result r = vorntest::assemble(" ORG 0FFFEH\n DB 1\n DB 2\n DB 3\n DS 2\n", {"-r", "-l"});
    std::string letters;
    for (const auto& l : vorntest::listing_lines(r.lst)) letters += l[0];
    // The length word holds at most FFFFH: the byte at FFFF already passes it.
    EXPECT_EQ(letters, "  AAA");
}

TEST(Outrel, NoFixupPastTheSegment) {
    // The word at 10000H is out of range: its fixup would lie outside any
    // content record a linker reads. (The one at FFFEH already reaches the
    // end of the segment.)
    auto r = rel(" ORG 0FFFEH\nL: DW L\n DW L\n", {"-l"});
    EXPECT_EQ(letters_of(r.lst), " AA");
    expect_module(r.obj, cat({header(2, 0), content(1, 0xFFFE, {0xFE, 0xFF, 0xFE, 0xFF}), relocs({0xFFFE}),
                              module_end(), end_of_file()}));
}

TEST(Outrel, HeaderCoversWhatPassTwoWrote) {
    // DS -X reserves 1 byte on pass 1 (X is FFFF there) and 3 on pass 2:
    // the code segment is 4 bytes long, not the 2 that pass 1 measured.
    vorntest::Result r = vorntest::assemble(" DS -X\n DB 7\nX EQU 0FFFDH\n", {"-r"});
    ASSERT_GE(r.obj.size(), 10u);
    // Header: type 02, length, name "T", 02 00, then segment 1 and its length.
    EXPECT_EQ(r.obj[0], 0x02);
    EXPECT_EQ(r.obj[4], 'T');
    EXPECT_EQ(r.obj[7], 0x01);
    EXPECT_EQ(r.obj[8] | r.obj[9] << 8, 4);
    int sum = 0;
    for (int i = 0; i < 3 + (r.obj[1] | r.obj[2] << 8); ++i) sum += r.obj[i];
    EXPECT_EQ(sum & 0xFF, 0);
}

}  // namespace

// ---- Modules of the four programs, as an OMF-80 linker reads them ----

namespace {

namespace fs = std::filesystem;

// Assembles `source` as t.asm with one of the programs (-r -l) in a scratch
// folder; status, object module and listing.
vorntest::Result run_program(const std::string& prog, const std::string& source) {
    static int counter = 0;
    fs::path dir = fs::temp_directory_path() /
                   ("vornrel-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "t.asm", std::ios::binary) << source;
    std::string cmd = "cd '" + dir.string() + "' && '" + std::string(VORN_BINARY_DIR) + "/" + prog +
                      "' -r -l t >out.txt 2>err.txt";
    vorntest::Result r;
    int rc = std::system(cmd.c_str());
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    auto slurp = [&](const char* name) { return vorntest::read_file((dir / name).string()).value_or(""); };
    std::string obj = slurp("t.obj");
    r.obj.assign(obj.begin(), obj.end());
    r.lst = slurp("t.lst");
    r.err = slurp("err.txt");
    fs::remove_all(dir);
    return r;
}

// One statement (or a few) in the code segment after the label HERE at
// offset 0; EX is external 0 and BUF is at offset 10H of the data segment.
struct Linked {
    const char* prog;
    const char* lines;
    Bytes code;    // the code segment's content
    Bytes fixups;  // the fixup records after it
    Align align = {};
};

std::string linked_source(const char* lines) {
    return std::string(" EXTERN EX\nHERE:\n") + lines + "\n DSEG\n DS 10H\nBUF: DB 0\n END\n";
}

TEST(Outrel, FixupsOfEachProcessor) {
    const Linked cases[] = {
        // Words: a relocation for the own segment, an inter-segment reference
        // for the other, an external index with the addend in the content.
        {"vorn85", " JMP HERE", {0xC3, 0x00, 0x00}, relocs({1})},
        {"vorn85", " LXI H,BUF", {0x21, 0x10, 0x00}, interseg(2, {1})},
        {"vorn85", " CALL EX+3", {0xCD, 0x03, 0x00}, extrefs({{0, 1}})},
        {"vorn85", " CALL EX-1", {0xCD, 0xFF, 0xFF}, extrefs({{0, 1}})},
        {"vorn85", " LXI H,3+BUF-1", {0x21, 0x12, 0x00}, interseg(2, {1})},
        {"vorn85", " DW BUF,EX+1,HERE", {0x10, 0x00, 0x01, 0x00, 0x00, 0x00},
         cat({extrefs({{0, 2}}), relocs({4}), interseg(2, {0})})},
        // Labels of one segment subtracted: absolute, in a word and in EQU.
        {"vorn85", " LXI B,NEXT-HERE\nNEXT: NOP", {0x01, 0x03, 0x00, 0x00}, {}},
        {"vorn85", "SZ EQU NEXT-HERE\n LXI D,SZ\nNEXT:", {0x11, 0x03, 0x00}, {}},
        // EQU and SET of a relocatable value: the symbol keeps its segment.
        {"vorn85", "P EQU BUF+2\n LXI H,P", {0x21, 0x12, 0x00}, interseg(2, {1})},
        {"vorn85", "P SET BUF\n LXI H,P\nP SET 5\n LXI H,P", {0x21, 0x10, 0x00, 0x21, 0x05, 0x00}, interseg(2, {1})},
        {"vorn85", "P EQU BUF+2\n PUBLIC P", {}, public_def(2, 0x12, "P")},
        // HIGH and LOW: byte fixups; a segment whose high bytes are fixed
        // is page aligned.
        {"vorn85", " MVI A,HIGH BUF", {0x3E, 0x00}, interseg(2, {1}, HIGH), {BYTE, PAGE}},
        {"vorn85", " MVI A,LOW BUF+1", {0x3E, 0x11}, interseg(2, {1}, LOW)},
        {"vorn85", " MVI A,HIGH HERE", {0x3E, 0x00}, relocs({1}, HIGH), {PAGE, BYTE}},
        {"vorn85", " MVI A,LOW EX", {0x3E, 0x00}, extrefs({{0, 1}}, LOW)},
        {"vorn85", " MVI A,HIGH (EX+200H)", {0x3E, 0x02}, extrefs({{0, 1}}, HIGH)},
        {"vorn85", " MVI A,(HIGH EX)+1", {0x3E, 0x01}, extrefs({{0, 1}}, HIGH)},
        {"vorn85", " DB LOW HERE,HIGH BUF,7", {0x00, 0x00, 0x07}, cat({relocs({0}, LOW), interseg(2, {1}, HIGH)}),
         {BYTE, PAGE}},
        // A byte value in a word: the fixup on its low byte.
        {"vorn85", " LXI H,HIGH BUF", {0x21, 0x00, 0x00}, interseg(2, {1}, HIGH), {BYTE, PAGE}},
        {"vorn85", " DW LOW EX,LOW (HERE+1)", {0x00, 0x00, 0x01, 0x00}, cat({extrefs({{0, 0}}, LOW), relocs({2}, LOW)})},
        // 8051 words high byte first: a high-byte and a low-byte fixup.
        {"vorn51", " LJMP HERE", {0x02, 0x00, 0x00}, cat({relocs({2}, LOW), relocs({1}, HIGH)}), {PAGE, BYTE}},
        {"vorn51", " LCALL EX", {0x12, 0x00, 0x00}, cat({extrefs({{0, 2}}, LOW), extrefs({{0, 1}}, HIGH)})},
        {"vorn51", " LCALL EX+100H", {0x12, 0x01, 0x00}, cat({extrefs({{0, 2}}, LOW), extrefs({{0, 1}}, HIGH)})},
        {"vorn51", " MOV DPTR,#BUF+1", {0x90, 0x00, 0x11}, cat({interseg(2, {2}, LOW), interseg(2, {1}, HIGH)}),
         {BYTE, PAGE}},
        {"vorn51", " MOV A,#HIGH BUF", {0x74, 0x00}, interseg(2, {1}, HIGH), {BYTE, PAGE}},
        {"vorn51", " MOV DPTR,#LOW BUF", {0x90, 0x00, 0x10}, interseg(2, {2}, LOW)},
        {"vorn51", " CJNE A,#LOW EX,HERE", {0xB4, 0x00, 0xFD}, extrefs({{0, 1}}, LOW)},
        {"vorn51", " SJMP HERE", {0x80, 0xFE}, {}},
        // Z80.
        {"vornz80", " LD HL,BUF", {0x21, 0x10, 0x00}, interseg(2, {1})},
        {"vornz80", " JP HERE", {0xC3, 0x00, 0x00}, relocs({1})},
        {"vornz80", " LD A,(EX+5)", {0x3A, 0x05, 0x00}, extrefs({{0, 1}})},
        {"vornz80", " LD (IX+LOW BUF),HIGH EX", {0xDD, 0x36, 0x10, 0x00},
         cat({extrefs({{0, 3}}, HIGH), interseg(2, {2}, LOW)})},
        {"vornz80", " JR HERE", {0x18, 0xFE}, {}},
        // 8048: an in-page jump within a page-aligned segment is exact.
        {"vorn48", " MOV A,#LOW BUF", {0x23, 0x10}, interseg(2, {1}, LOW)},
        {"vorn48", " JNZ HERE", {0x96, 0x00}, {}, {PAGE, BYTE}},
        {"vorn48", " JMP 123H", {0x24, 0x23}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.prog) + ":" + c.lines);
        auto r = run_program(c.prog, linked_source(c.lines));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(letters_of(r.lst).find_first_not_of(' '), std::string::npos) << r.lst;
        Bytes code = c.code.empty() ? Bytes{} : cat({content(1, 0, c.code)});
        expect_module(r.obj, cat({header(static_cast<int>(c.code.size()), 0x11, "T", c.align), extname("EX"),
                                  c.code.empty() ? c.fixups : cat({code, c.fixups}), content(2, 0x10, {0}),
                                  module_end(), end_of_file()}));
    }
}

TEST(Outrel, UnlinkableFieldsAreSegmentErrors) {
    // Letters of the lines after HERE: every value that no fixup can form.
    struct Case {
        const char* prog;
        const char* lines;
        const char* letters;
    };
    const Case cases[] = {
        // The value itself.
        {"vorn85", " LXI H,BUF+HERE", "S"},  // sum of two relocatable values
        {"vorn85", " LXI H,EX+HERE", "S"},
        {"vorn85", " LXI H,EX-EX", "S"},
        {"vorn85", " LXI H,BUF-HERE", "S"},  // labels of two segments
        {"vorn85", " LXI H,5-HERE", "S"},    // absolute minus relocatable
        {"vorn85", " LXI H,-HERE", "S"},
        {"vorn85", " LXI H,NOT EX", "S"},
        {"vorn85", " LXI H,HERE*2", "S"},
        {"vorn85", " LXI H,BUF SHR 8", "S"},
        {"vorn85", " LXI H,HERE AND 0FFH", "S"},
        {"vorn85", " LXI H,HERE EQ 0", "S"},
        {"vorn85", " MVI A,HIGH (EX+1)", "S"},  // the carry from the low byte is lost
        {"vorn85", " MVI A,HIGH (LOW BUF)", "S"},
        // The field it goes into.
        {"vorn85", " MVI A,BUF", "S"},  // a byte without HIGH or LOW
        {"vorn85", " MVI A,EX", "S"},
        {"vorn85", " DB HERE", "S"},
        {"vorn85", " LXI H,(HIGH BUF)+1", "S"},  // a byte plus a number in a word
        {"vorn85", " DW (LOW EX)-1", "S"},
        {"vorn85", " RST HERE", "S"},
        // Pseudo-operations and symbols.
        {"vorn85", " DS HERE", "S"},
        {"vorn85", " ORG BUF", "S"},
        {"vorn85", " IF HERE\n ENDIF", "S "},
        {"vorn85", "X EQU EX+1\n DW X", "SS"},  // no symbol is an external plus an addend
        {"vorn85", "X EQU HIGH BUF\n PUBLIC X\n MVI A,X", "SSS"},
        {"vorn85", " END EX", "S"},
        // 8051.
        {"vorn51", " AJMP HERE", "S"},  // address bits in the opcode
        {"vorn51", " ACALL 100H", "S"},
        {"vorn51", " SJMP EX", "S"},
        {"vorn51", " SJMP 10H", "S"},
        {"vorn51", " JNB 20H,BUF", "S"},
        {"vorn51", " DJNZ R2,EX", "S"},
        {"vorn51", " MOV A,BUF", "S"},
        {"vorn51", " LJMP EX+1", "S"},  // an external with an addend in a high-byte-first word
        {"vorn51", " MOV DPTR,#EX+2", "S"},
        {"vorn51", " MOV DPTR,#(LOW BUF)+1", "S"},
        // Z80.
        {"vornz80", " JR EX", "S"},
        {"vornz80", " DJNZ BUF", "S"},
        {"vornz80", " JR 5", "S"},
        {"vornz80", " LD A,HERE", "S"},
        {"vornz80", " LD A,(IX+HERE)", "S"},
        {"vornz80", " OUT (BUF),A", "S"},
        {"vornz80", " IM HERE", "S"},
        {"vornz80", " RST HERE", "S"},
        {"vornz80", " BIT HERE,A", "S"},
        // 8048.
        {"vorn48", " JMP HERE", "S"},  // address bits in the opcode
        {"vorn48", " CALL EX", "S"},
        {"vorn48", " JNZ BUF", "S"},  // in-page jumps: the own segment only
        {"vorn48", " JNZ EX", "S"},
        {"vorn48", " JC 5", "S"},
        {"vorn48", " DJNZ R0,EX", "S"},
        {"vorn48", " MOV A,#HERE", "S"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.prog) + ":" + c.lines);
        auto r = run_program(c.prog, linked_source(c.lines));
        EXPECT_EQ(r.status, 2) << r.err;  // the S lines are faulty
        std::string letters = letters_of(r.lst);
        // EXTERN and HERE before, DSEG, DS, BUF and END after.
        ASSERT_GE(letters.size(), 6u) << r.lst;
        EXPECT_EQ(letters.substr(2, letters.size() - 6), c.letters) << r.lst;
        EXPECT_EQ(letters.substr(0, 2) + letters.substr(letters.size() - 4), "      ") << r.lst;
        // Nothing of the line is written with a fixup.
        read_module(r.obj);
        for (const Rec& x : read_records(r.obj))
            EXPECT_TRUE(x.type != 0x20 && x.type != 0x22 && x.type != 0x24) << "fixup record " << x.type;
    }
}

TEST(Outrel, ExternalNamesBeforeAnyContent) {
    // All names come right after the header in the order of their indices,
    // even one declared after a content record was written and after its
    // first use.
    Bytes data = counting(520);
    auto r = rel(db_lines(data) + " DW LATE\n EXTERN E0\n EXTERN LATE\n DW LATE+1,E0\n END\n");
    expect_module(r.obj, cat({header(526, 0), extname("E0"), extname("LATE"),
                              content(1, 0, Bytes(data.begin(), data.begin() + 512)),
                              content(1, 0x200, cat({Bytes(data.begin() + 512, data.end()),
                                                     {0x00, 0x00, 0x01, 0x00, 0x00, 0x00}})),
                              extrefs({{1, 0x208}, {1, 0x20A}, {0, 0x20C}}), module_end(), end_of_file()}));
}

TEST(Outrel, FixupRecordsSplitWithinTheLengthLimit) {
    // At most 255 external references or 511 offsets a record (length 1025).
    struct Case {
        const char* what;
        const char* item;
        int count;
        Bytes (*expect)(const std::vector<int>& offsets);
        Align align;
    };
    auto slice = [](const std::vector<int>& v, std::size_t from, std::size_t to) {
        return std::vector<int>(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(to));
    };
    static auto split = slice;
    const Case cases[] = {
        {"external references", "LOW E", 300,
         [](const std::vector<int>& o) {
             std::vector<std::pair<int, int>> e;
             for (int x : o) e.push_back({0, x});
             return cat({extrefs({e.begin(), e.begin() + 255}, LOW), extrefs({e.begin() + 255, e.end()}, LOW)});
         },
         {}},
        {"relocations", "HIGH $", 512,
         [](const std::vector<int>& o) {
             return cat({relocs(split(o, 0, 511), HIGH), relocs(split(o, 511, o.size()), HIGH)});
         },
         {PAGE, BYTE}},
        {"inter-segment references", "LOW D", 512,
         [](const std::vector<int>& o) {
             return cat({interseg(2, split(o, 0, 511), LOW), interseg(2, split(o, 511, o.size()), LOW)});
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string src = " EXTERN E\n";
        std::vector<int> offsets;
        for (int i = 0; i < c.count; i += 16) {
            src += " DB ";
            for (int j = i; j < c.count && j < i + 16; ++j) {
                src += std::string(j != i ? "," : "") + c.item;
                offsets.push_back(j);
            }
            src += "\n";
        }
        src += " DSEG\nD: DB 0\n END\n";
        auto r = rel(src, {"-l"});
        EXPECT_EQ(letters_of(r.lst).find_first_not_of(' '), std::string::npos);
        Bytes values;
        for (int i = 0; i < c.count; ++i) values.push_back(std::string(c.item) == "HIGH $" ? (i >> 8) & 0xFF : 0);
        expect_module(r.obj, cat({header(c.count, 1, "T", c.align), extname("E"), content(1, 0, values),
                                  c.expect(offsets), content(2, 0, {0}), module_end(), end_of_file()}));
    }
}

TEST(Outrel, StartAddressMakesAMainModule) {
    struct Case {
        const char* src;
        Bytes end;
    };
    const Case cases[] = {
        {" DB 1,2\nS: DB 3\n END S", main_end(1, 2)},
        {" DB 1\n DSEG\n DB 0\nS: DB 2\n END S+1", main_end(2, 2)},
        {" DB 1\n END 0", main_end(0, 0)},
        {" DB 1\n END", module_end()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.src);
        auto r = rel(std::string(c.src) + "\n");
        std::vector<Rec> recs = read_records(r.obj);
        read_module(r.obj);
        ASSERT_GE(recs.size(), 2u);
        EXPECT_EQ(to_hex(cat({record(recs[recs.size() - 2].type, recs[recs.size() - 2].body)})), to_hex(c.end));
    }
}

TEST(Outrel, AbsoluteFormsKeepTheirOutput) {
    // Without -r, values carry no relocation: nothing here is an error.
    for (const char* sw : {"-h", "-b"}) {
        SCOPED_TRACE(sw);
        auto r = assemble(" EXTERN E\nL: DB L\n DW L+M,L*2,E+L\n DB HIGH (E+1)\n DS L\nM EQU E+1\n END E\n", {sw, "-l"});
        EXPECT_EQ(letters_of(r.lst), "       ");
    }
}

}  // namespace
