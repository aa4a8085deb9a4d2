// Checks of the files an assembly wrote: well-formed Intel HEX, well-formed
// relocatable modules, listed bytes where the object file puts them, and
// labels at the same address on both passes. Each check returns "" when the
// files are sound, else a description of the first fault.
#pragma once

#include <cstdint>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vorncheck {

inline int hexval(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // lower case is not written
}

inline std::string at_line(std::size_t n, std::string_view what) {
    return "line " + std::to_string(n) + ": " + std::string(what);
}

// Address -> every byte a HEX file's data records put there (16-bit addresses).
using Image = std::map<int, std::multiset<int>>;

// Intel HEX: one record per "\n"-ended line, upper-case digits, lengths and
// checksums right, data records of 1 to 16 bytes, one end record, last.
inline std::string check_hex(std::string_view hex, Image* image = nullptr, long* data_bytes = nullptr) {
    std::size_t pos = 0, n = 0;
    bool ended = false;
    long total = 0;
    while (pos < hex.size()) {
        ++n;
        std::size_t eol = hex.find('\n', pos);
        if (eol == std::string_view::npos) return at_line(n, "record without line end");
        std::string_view rec = hex.substr(pos, eol - pos);
        pos = eol + 1;
        if (ended) return at_line(n, "record after the end record");
        if (rec.size() < 11 || rec[0] != ':' || rec.size() % 2 == 0) return at_line(n, "bad record frame");
        std::vector<int> b;
        for (std::size_t i = 1; i < rec.size(); i += 2) {
            int hi = hexval(rec[i]), lo = hexval(rec[i + 1]);
            if (hi < 0 || lo < 0) return at_line(n, "not an upper-case hexadecimal digit");
            b.push_back(hi * 16 + lo);
        }
        int count = b[0], addr = b[1] * 256 + b[2], type = b[3];
        if (b.size() != static_cast<std::size_t>(count) + 5) return at_line(n, "count does not match the record");
        int sum = 0;
        for (int v : b) sum += v;
        if (sum % 256 != 0) return at_line(n, "bad checksum");
        if (type == 0) {
            if (count < 1 || count > 16) return at_line(n, "data record of " + std::to_string(count) + " bytes");
            for (int i = 0; i < count; ++i)
                if (image) (*image)[(addr + i) & 0xFFFF].insert(b[4 + i]);
            total += count;
        } else if (type == 1) {
            if (count != 0) return at_line(n, "end record with data");
            ended = true;
        } else {
            return at_line(n, "record type " + std::to_string(type));
        }
    }
    if (!ended) return "no end record";
    if (data_bytes) *data_bytes = total;
    return "";
}

// Relocatable module: record frames, lengths (at most 1025), checksums and
// record order; every fixup inside the content record before it and every
// external index named before it; with `lengths`, also every content record
// inside the segment length of the header (which pass 1 measured: a source
// whose statements size differently on pass 2 may pass it).
inline std::string check_rel(const std::vector<std::uint8_t>& obj, bool lengths = true) {
    struct Rec {
        int type;
        std::size_t at;
        std::vector<std::uint8_t> body;  // content without the checksum
    };
    std::vector<Rec> recs;
    for (std::size_t p = 0; p < obj.size();) {
        if (obj.size() - p < 4) return "truncated record at " + std::to_string(p);
        std::size_t len = obj[p + 1] + 256u * obj[p + 2];
        if (len < 1 || obj.size() - p - 3 < len) return "record length past the end at " + std::to_string(p);
        if (len > 1025) return "record longer than 1025 at " + std::to_string(p);
        int sum = 0;
        for (std::size_t i = p; i < p + 3 + len; ++i) sum += obj[i];
        if (sum % 256 != 0) return "bad checksum at " + std::to_string(p);
        recs.push_back({obj[p], p, {obj.begin() + p + 3, obj.begin() + p + 2 + len}});
        p += 3 + len;
    }
    auto where = [](const Rec& r, std::string_view what) {
        return "record " + std::to_string(r.type) + " at " + std::to_string(r.at) + ": " + std::string(what);
    };
    // A name field: its length byte, then the characters, ending at `end`.
    auto name_ends_at = [](const std::vector<std::uint8_t>& b, std::size_t from, std::size_t tail) {
        return from < b.size() && b.size() == from + 1 + b[from] + tail;
    };
    if (recs.size() < 3) return "fewer than three records";
    if (recs.front().type != 0x02) return "the module header is not first";
    if (recs.back().type != 0x0E || recs.back().body.size() != 0) return "the end-of-file record is not last";
    if (recs[recs.size() - 2].type != 0x04) return "the module end record is not next to last";
    std::array<long, 5> seglen{};
    std::size_t content_data = 0;  // data bytes of the last content record
    long content_at = 0;           // its segment offset
    std::size_t names = 0;         // external names so far
    int prev = -1;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        const Rec& r = recs[i];
        const auto& b = r.body;
        switch (r.type) {
        case 0x02:
            if (i != 0) return where(r, "second module header");
            if (!name_ends_at(b, 0, 18)) return where(r, "length does not match the name");
            for (int s = 0; s < 4; ++s) {
                std::size_t o = 1 + b[0] + 2 + 4 * s;
                if (b[o] != s + 1 || (b[o + 3] != 0x02 && b[o + 3] != 0x03)) return where(r, "bad segment definition");
                seglen[s + 1] = b[o + 1] + 256 * b[o + 2];
            }
            break;
        case 0x06: {
            if (b.size() < 4 || b.size() > 3 + 512) return where(r, "content of " + std::to_string(b.size()) + " bytes");
            if (b[0] != 1 && b[0] != 2) return where(r, "content of segment " + std::to_string(b[0]));
            content_data = b.size() - 3;
            content_at = b[1] + 256L * b[2];
            long end = content_at + static_cast<long>(content_data);
            if (lengths && end > seglen[b[0]] && end <= 0x10000)
                return where(r, "content past the segment length " + std::to_string(seglen[b[0]]));
            break;
        }
        case 0x20:
        case 0x22:
        case 0x24: {
            bool ext = r.type == 0x20;
            if (prev != 0x06 && prev != 0x20 && prev != 0x22 && prev != 0x24)
                return where(r, "fixups not right after a content record");
            std::size_t head = r.type == 0x24 ? 2 : 1;  // target segment, fixup type
            std::size_t entry = ext ? 4 : 2;
            if (b.size() < head + entry || (b.size() - head) % entry != 0 || b[head - 1] < 1 || b[head - 1] > 3 ||
                (r.type == 0x24 && (b[0] < 1 || b[0] > 4)))
                return where(r, "bad fixup record");
            long width = b[head - 1] == 3 ? 2 : 1;
            for (std::size_t o = head; o < b.size(); o += entry) {
                if (ext && b[o] + 256u * b[o + 1] >= names) return where(r, "external index without its name");
                std::size_t at = ext ? o + 2 : o;
                long offset = b[at] + 256L * b[at + 1];
                if (offset < content_at || offset + width > content_at + static_cast<long>(content_data))
                    return where(r, "fixup outside its content record");
            }
            break;
        }
        case 0x18:
            if (!name_ends_at(b, 0, 1) || b.back() != 0) return where(r, "bad external names record");
            ++names;
            break;
        case 0x16:
            if (!name_ends_at(b, 3, 1) || b.back() != 0 || b[0] > 4) return where(r, "bad public definitions record");
            break;
        case 0x04:
            if (i != recs.size() - 2 || b.size() != 4 || b[0] > 1 || b[1] > 4) return where(r, "bad module end record");
            break;
        case 0x0E:
            if (i != recs.size() - 1) return where(r, "end of file before the last record");
            break;
        default: return where(r, "unknown record type");
        }
        prev = r.type;
    }
    return "";
}

// One statement line of a listing.
struct Statement {
    std::size_t index = 0;    // among the listing's statement lines
    char letter = ' ';
    std::optional<int> ppc;   // the address column, when the layout has one
    bool value = false;       // "      XXXX" layouts: ORG, PAGE (org) or EQU, SET
    bool org = false;         // ORG or PAGE: the value line without a mark
    bool skipped = false;     // "~" after the address
    bool expanded = false;    // "+" after the line number: a macro expansion line
    std::vector<int> bytes;   // object bytes in emission order (-1: not known)
    bool all_bytes = false;   // `bytes` is every byte the statement emitted
    bool emits = false;       // the layout is one of an emitting statement
    std::string text;         // the source text
};

inline bool parse_hex_token(std::string_view t, int& v) {
    if (t.empty() || t.size() > 8) return false;
    v = 0;
    for (char c : t) {
        int d = hexval(c);
        if (d < 0) return false;
        v = v * 16 + d;
    }
    return true;
}

// The source text of a tab layout: the fields end at `tab` (an index into
// the line), and the layout has as many tabs as bring a four-digit address
// to column 25; `wide` is how many digits the address has beyond four.
inline std::string text_after_tabs(std::string_view l, std::size_t tab, std::size_t wide) {
    std::size_t col = tab - wide;
    std::size_t at = tab;
    while (col < 24 && at < l.size() && l[at] == '\t') col = (col / 8 + 1) * 8, ++at;
    return std::string(l.substr(at));
}

// The statement lines of a listing (letter, five-digit line number, fields,
// source text starting in column 25). Page headers, marker, message and
// symbol lines are passed over.
inline std::vector<Statement> parse_listing(std::string_view lst) {
    std::vector<Statement> out;
    std::size_t pos = 0;
    while (pos < lst.size()) {
        // The source text keeps its own line end: LF, CR LF or a lone CR.
        std::size_t eol = lst.find_first_of("\r\n", pos);
        std::string_view l = lst.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
        pos = eol == std::string_view::npos ? lst.size() : eol + 1;
        if (eol != std::string_view::npos && lst[eol] == '\r' && pos < lst.size() && lst[pos] == '\n') ++pos;
        if (l.size() < 6) continue;
        bool digits = true;
        for (int i = 1; i <= 5; ++i) digits = digits && l[i] >= '0' && l[i] <= '9';
        if (!digits || (l.size() > 6 && l[6] != ' ' && l[6] != '\t' && l[6] != '+')) continue;
        // An expansion line: "+" in the blank before the address, or before
        // a leading tab. Read without it.
        std::string unmarked;
        bool expanded = l.size() > 6 && l[6] == '+';
        if (expanded) {
            unmarked.assign(l);
            if (l.size() > 7 && l[7] == '\t')
                unmarked.erase(6, 1);
            else
                unmarked[6] = ' ';
            l = unmarked;
        }
        Statement s;
        s.index = out.size();
        s.expanded = expanded;
        s.letter = l[0];
        std::string_view rest = l.substr(6);
        if (rest.substr(0, 6) == "      ") {
            s.value = true;
            std::size_t tab = rest.find('\t');
            s.org = tab == 10;  // no mark after the value
            if (tab != std::string_view::npos) s.text = text_after_tabs(l, tab + 6, 0);
            out.push_back(s);
            continue;
        }
        if (rest.empty() || rest[0] != ' ') {
            s.text = text_after_tabs(l, 6, 0);
            out.push_back(s);
            continue;
        }
        std::size_t w = 1;
        while (w < rest.size() && hexval(rest[w]) >= 0) ++w;
        int v;
        if (!parse_hex_token(rest.substr(1, w - 1), v)) {
            out.push_back(s);
            continue;
        }
        s.ppc = v;
        // DB and DW layouts: fields up to column 21 plus the address width,
        // no tab before the source text.
        std::size_t text_at = 6 + w + 13;
        std::size_t tab = rest.find('\t');
        bool slots = (tab == std::string_view::npos || tab + 6 >= text_at) && l.size() >= text_at &&
                     w < rest.size() && rest[w] == ' ';
        std::string_view fields;
        if (slots) {
            fields = l.substr(6 + w, text_at - 6 - w);
            s.text = std::string(l.substr(text_at));
        } else {
            s.skipped = w < rest.size() && rest[w] == '~';
            fields = tab == std::string_view::npos ? rest.substr(w) : rest.substr(w, tab - w);
            if (tab != std::string_view::npos) s.text = text_after_tabs(l, tab + 6, w - 1 > 4 ? w - 5 : 0);
        }
        std::vector<std::string_view> tok;
        for (std::size_t i = 0; i < fields.size();) {
            if (fields[i] == ' ') {
                ++i;
                continue;
            }
            std::size_t j = fields.find(' ', i);
            if (j == std::string_view::npos) j = fields.size();
            tok.push_back(fields.substr(i, j - i));
            i = j;
        }
        if (slots) {
            // DB: up to four two-digit slots; DW: up to two four-digit words.
            bool words = !tok.empty() && tok[0].size() == 4;
            for (auto t : tok) {
                int b = 0;
                parse_hex_token(t, b);
                if (words)
                    s.bytes.push_back(b & 0xFF), s.bytes.push_back(b >> 8);
                else if (t.size() == 2)
                    s.bytes.push_back(b);
                else
                    s.bytes.push_back(-1);  // a byte over FF, listed whole (a Z80 operand)
            }
            s.emits = true;
            s.all_bytes = words ? tok.size() < 2 : tok.size() < 4;
        } else if (!s.skipped && !tok.empty() && tok[0].size() == 2) {
            // Instruction layouts: two-digit bytes in emission order; a word
            // (or a byte over FF, listed whole) is of unknown byte count.
            s.emits = true;
            s.all_bytes = true;
            for (auto t : tok) {
                int b = 0;
                if (t.size() == 2 && parse_hex_token(t, b)) {
                    s.bytes.push_back(b);
                } else {
                    s.bytes.push_back(-1);
                    s.all_bytes = false;
                }
            }
        }
        out.push_back(s);
    }
    return out;
}

// Every listed byte of a statement stands at its listed address in the HEX
// image, and a statement whose bytes are all listed advanced the location
// counter by their number (measured to the next addressed line when only
// lines that keep the location counter come between).
inline std::string check_listing_against_image(const std::vector<Statement>& st, const Image& image) {
    auto fault = [](const Statement& s, std::string_view what) {
        return "listing line " + std::to_string(s.index + 1) + " (" + s.text.substr(0, 40) + "): " + std::string(what);
    };
    for (std::size_t i = 0; i < st.size(); ++i) {
        const Statement& s = st[i];
        if (!s.emits) continue;
        for (std::size_t k = 0; k < s.bytes.size(); ++k) {
            if (s.bytes[k] < 0) continue;
            if (*s.ppc + static_cast<long>(k) > 0xFFFF) continue;  // no address: not written
            auto it = image.find((*s.ppc + static_cast<int>(k)) & 0xFFFF);
            if (it == image.end() || !it->second.count(s.bytes[k]))
                return fault(s, "byte " + std::to_string(k) + " is not in the object file at its address");
        }
        if (!s.all_bytes) continue;
        for (std::size_t j = i + 1; j < st.size(); ++j) {
            const Statement& n = st[j];
            if (n.org) break;
            if (!n.ppc) {
                if (n.value || n.text.empty() || n.text[0] == ';' || n.text[0] == '*') continue;
                break;  // a line without address may have moved the location counter
            }
            long advance = (*n.ppc - *s.ppc) & 0xFFFFFF;
            if (advance != static_cast<long>(s.bytes.size()))
                return fault(s, "emitted " + std::to_string(s.bytes.size()) + " bytes but advanced " +
                                    std::to_string(advance));
            break;
        }
    }
    return "";
}

// Symbol report entries: name -> address (entries whose fields do not parse
// are left out).
inline std::map<std::string, long> parse_symbols(std::string_view sym) {
    std::map<std::string, long> out;
    std::size_t pos = 0;
    while (pos < sym.size()) {
        std::size_t eol = sym.find('\n', pos);
        std::string_view l = sym.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
        pos = eol == std::string_view::npos ? sym.size() : eol + 1;
        constexpr std::size_t ENTRY = 79;  // "%50s %04X %04X %04X %04X %04X %c%c "
        if (l.size() % ENTRY != 0 || l.rfind("Tessik", 0) == 0) continue;
        for (std::size_t e = 0; e < l.size(); e += ENTRY) {
            std::string_view f = l.substr(e, ENTRY);
            std::size_t start = f.find_first_not_of(' ');
            if (start >= 50 || f[50] != ' ') continue;
            int v;
            if (!parse_hex_token(f.substr(51, 4), v)) continue;
            out[std::string(f.substr(start, 50 - start))] = v;
        }
    }
    return out;
}

// The label a source text defines (the scanner's rules: a name in the first
// column, "$" dropped, 50 characters kept).
inline std::string label_of(std::string_view text) {
    auto symf = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '?' || c == '.' || c == '@';
    };
    auto sym = [&](char c) { return symf(c) || (c >= '0' && c <= '9') || c == '$'; };
    std::string name;
    if (text.empty() || !symf(text[0])) return name;
    for (char c : text) {
        if (!sym(c)) break;
        if (c != '$' && name.size() < 50) name.push_back(c);
    }
    return name;
}

// A label keeps on pass 2 the address that pass 1 gave it, unless its line
// is flagged as multidefined (a segment error hides that letter).
inline std::string check_labels(const std::vector<Statement>& st, const std::map<std::string, long>& syms) {
    std::map<std::string, int> defined;  // lines that name it as label
    for (const Statement& s : st) ++defined[label_of(s.text)];
    for (const Statement& s : st) {
        if (!s.ppc || s.skipped || s.letter == 'M' || s.letter == 'S') continue;
        std::string name = label_of(s.text);
        if (name.empty() || defined[name] != 1) continue;
        auto it = syms.find(name);
        if (it == syms.end()) continue;
        if (it->second != *s.ppc)
            return "label " + name + " listed at " + std::to_string(*s.ppc) + " but defined at " +
                   std::to_string(it->second) + " on pass 1";
    }
    return "";
}

}  // namespace vorncheck
