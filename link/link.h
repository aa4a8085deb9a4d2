// vornlink: reads OMF-80 object modules, places their segments, resolves
// externals against publics, applies the fixups and writes the program.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::link {

using Bytes = std::span<const std::uint8_t>;

// ---- Segments and record codes ----
inline constexpr int SEG_ABS = 0, SEG_CODE = 1, SEG_DATA = 2, SEG_STACK = 3, SEG_MEMORY = 4;
inline constexpr int SEG_COUNT = 5;
inline constexpr std::array<std::string_view, SEG_COUNT> segment_names{"absolute", "code", "data", "stack",
                                                                        "memory"};

inline constexpr int ALIGN_INPAGE = 1, ALIGN_PAGE = 2, ALIGN_BYTE = 3;
inline constexpr std::array<std::string_view, 4> align_names{"?", "in-page", "page", "byte"};

inline constexpr int FIX_LOW = 1, FIX_HIGH = 2, FIX_WORD = 3;
inline constexpr std::array<std::string_view, 4> fixup_names{"?", "low byte", "high byte", "word"};

inline constexpr int REC_HEADER = 0x02, REC_END = 0x04, REC_CONTENT = 0x06, REC_EOF = 0x0E;
inline constexpr int REC_PUBLIC = 0x16, REC_EXTNAMES = 0x18, REC_EXTREF = 0x20, REC_RELOC = 0x22,
                     REC_INTERSEG = 0x24;

inline constexpr std::uint32_t ADDRESS_LIMIT = 0x10000;  // first address past the 64K space

// ---- A module as read from its file ----
struct Segment {
    std::uint16_t length = 0;
    int align = ALIGN_BYTE;
};

struct Fixup {
    std::uint16_t pos;     // index in the content record's data of the (low) byte
    std::uint8_t type;     // FIX_LOW, FIX_HIGH, FIX_WORD
    std::uint8_t record;   // REC_EXTREF, REC_RELOC or REC_INTERSEG
    std::uint16_t target;  // external index (REC_EXTREF), else segment number
};

struct Content {
    int seg = 0;
    std::uint16_t offset = 0;  // in the segment; for segment 0 the address
    std::vector<std::uint8_t> data;
    std::vector<Fixup> fixups;
};

struct Public {
    std::string name;
    int seg = 0;
    std::uint16_t offset = 0;
};

struct Module {
    std::string file;  // as named on the command line, for messages
    std::string name;
    int translator = 0, version = 0;
    std::array<Segment, SEG_COUNT> segs{};
    std::vector<std::string> externs;  // by index, in file order
    std::vector<Public> publics;
    std::vector<Content> contents;
    bool main = false;
    int start_seg = 0;
    std::uint16_t start_offset = 0;
};

// What the reader just took in: the record at file offset `at` of `type`
// (content length `length`, checksum included); `first` is the index of the
// first item the record added (to externs, publics or the last content's
// fixups).
struct Event {
    std::size_t at;
    int type;
    std::size_t length;
    std::size_t first;
    Bytes body;  // the record's content, checksum not included
};
using Watch = std::function<void(const Event&, const Module&)>;

// Reads one module from the bytes of a file into m (m.file is kept). Returns
// an empty string, or what is wrong with the file ("offset 0012H: bad
// checksum"). `watch` sees every record that was read without fault.
std::string read_module(Bytes bytes, Module& m, const Watch& watch = {});

// Name of a record type, or empty for a type outside the OMF-80 set.
std::string_view record_name(int type);

// ---- Linking ----
struct Options {
    bool binary = false;
    bool map = false;
    std::uint32_t code = 0;
    std::optional<std::uint32_t> data;
};

struct Symbol {
    std::string name;
    std::uint16_t addr;
    int seg;
    std::size_t module;
};

struct Area {  // a placed range of addresses [start, end)
    std::size_t module;
    int seg;
    std::uint32_t start, end;
};

struct Program {
    std::vector<std::array<std::uint32_t, SEG_COUNT>> base;  // by module, by segment
    std::vector<Area> areas;  // every placed segment part and absolute range, by module
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(ADDRESS_LIMIT);
    std::vector<bool> used = std::vector<bool>(ADDRESS_LIMIT);
    std::optional<std::size_t> main;  // the main module
    std::uint16_t start = 0;
    std::vector<Symbol> publics;  // in module order
};

// Links the modules; returns the link errors (each one line without the
// program prefix). With errors the program's image is not complete.
std::vector<std::string> link(const std::vector<Module>& modules, const Options& opt, Program& prog);

// ---- Output forms ----
std::string hex_text(const Program& prog);
std::string binary_image(const Program& prog);
std::string map_text(const std::vector<Module>& modules, const Program& prog, std::string_view output);
// Prints the records of a module file readably; returns what read_module
// returns.
std::string dump(Bytes bytes, std::ostream& out);

// ---- The program ----
// Reads an address switch value: 8000H, 32768, 1000$0000B, 17Q, 0x8000.
std::optional<std::uint32_t> parse_number(std::string_view s);
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// ---- Text helpers ----
// "0012H": four upper-case hex digits (more when needed) and H.
inline std::string hexword(std::uint32_t v) {
    static constexpr std::string_view digits = "0123456789ABCDEF";
    std::string s;
    int n = v > 0xFFFF ? 8 : 4;
    while (n > 4 && ((v >> (4 * (n - 1))) & 0xF) == 0) --n;
    for (int i = n - 1; i >= 0; --i) s += digits[(v >> (4 * i)) & 0xF];
    return s + 'H';
}
inline std::string hexbyte(unsigned v) {
    static constexpr std::string_view digits = "0123456789ABCDEF";
    return {digits[(v >> 4) & 0xF], digits[v & 0xF]};
}
// A name as text: printable ASCII as it is, any other byte as \xNN.
inline std::string printable(std::string_view name) {
    std::string s;
    for (unsigned char c : name) {
        if (c > 0x20 && c < 0x7F && c != '\\')
            s += static_cast<char>(c);
        else
            s += "\\x" + hexbyte(c);
    }
    return s;
}

}  // namespace vorn::link
