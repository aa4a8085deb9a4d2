// Test harness: runs one whole in-process assembly of a source text in a
// scratch folder and returns everything it wrote.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vorntest {

struct Result {
    int status = 0;
    std::string out;   // standard output
    std::string err;   // standard error
    std::string hex;   // .hex file ("" when not written)
    std::string lst;   // .lst file
    std::string sym;   // .sym file
    std::vector<std::uint8_t> bin;  // .bin file
    std::vector<std::uint8_t> obj;  // .obj file
    std::string dep;   // .d file (switch -m)
};

// File contents in `files` that make a symbolic link or a folder instead.
inline const std::string kSymlink = "\x01symlink:";  // followed by the target
inline const std::string kDirectory = "\x01directory";

// Assembles `source` as t.asm with the given switches (for example {"-l"}).
// `files` are written beside it first (name relative to the scratch folder).
Result assemble(std::string_view source, const std::vector<std::string>& switches = {},
                const std::map<std::string, std::string>& files = {});

// Runs with an explicit argument list (after the program name) in a scratch
// folder holding `files`; output files are read back by base name "t".
Result run_args(const std::vector<std::string>& args,
                const std::map<std::string, std::string>& files = {});

// The data bytes of the HEX records, in file order; checks record syntax and
// checksums (a malformed file fails the calling test through gtest).
std::vector<std::uint8_t> hex_data(const std::string& hex);
// Address -> byte for every data byte of the HEX file.
std::map<int, std::uint8_t> hex_image(const std::string& hex);

// Assembles a single statement (with -l) and returns the bytes it emitted,
// read from the HEX file; `err` receives the error letter of its listing line
// (' ' when clean).
std::vector<std::uint8_t> bytes_of(std::string_view statement, char* letter = nullptr);

// The listing lines that carry a line number (statement lines), without page
// headers.
std::vector<std::string> listing_lines(const std::string& lst);

std::string to_hex(const std::vector<std::uint8_t>& v);  // "3E 05"

// ---- Oracles on a listing ----

// The error letter of every statement line, in order (' ' for a clean one).
std::string line_letters(const Result& r);
// The letters of the faulty statement lines only, in order; lines may end as
// the source lines did (LF, CR LF or a lone CR).
std::string fault_letters(const Result& r);
// The error bits of listing line `n` (its 1-based line number), read from
// the message lines that -v writes under it.
int error_bits(const std::string& lst, int n);
// The error bits of every message line of a -v listing, together.
int all_error_bits(const std::string& lst);

// Assembles the source file at `path` with -l and checks that it runs clean:
// status 0, nothing on standard error, no error letter on any line.
Result assemble_clean_file(const std::string& path);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> read_file(const std::string& path);

// ---- Tables of instructions ----

// A statement and the bytes it assembles to ("3E 05").
struct Case {
    const char* text;
    const char* bytes;
};

std::vector<std::uint8_t> parse_bytes(std::string_view hex);  // "3E 05" -> {0x3E, 0x05}

// The statements of `cases`, one a line, each behind a blank.
std::string source_of(const std::vector<Case>& cases);

// Every opcode stands first in exactly one case, but those in `absent` in none.
void expect_each_opcode_once(const std::vector<Case>& cases, const std::set<int>& absent);

// The bytes that `image` holds at addresses `addr` to `addr` + `n` - 1.
std::string image_bytes(const std::map<int, std::uint8_t>& image, int addr, std::size_t n);

// ---- Independent disassemblers ----

using Normalise = std::function<std::string(const std::string&)>;

// True when `name` is an executable file in a folder on PATH.
bool have_tool(std::string_view name);

// For a test that needs the program `name` from the Debian package `package`:
// true when it is there. Otherwise the test fails when the environment sets CI
// and is skipped when not, and the caller must return.
bool tool_ready(std::string_view name, std::string_view package);

// What run_disassembler writes beside the image.
enum class Control {
    none,
    all_code,  // t.ctl marks the whole image as code ("c 0000-nnnn")
};

// Writes `image` as t.bin in a scratch folder, runs the shell command
// `command` there and returns the file `listing` it wrote. A command that
// fails fails the calling test.
std::string run_disassembler(std::string_view command, const std::vector<std::uint8_t>& image,
                             std::string_view listing, Control control = Control::none);

// Address -> normalised statement from a listing of d48, d52 or dz80 made
// with -d (address and bytes in the comment field); a label is dropped and
// lines without a statement are passed over.
std::map<int, std::string> read_d52_listing(std::string_view text, const Normalise& normalise);

// For `cases` assembled one after the other from address 0: at each case's
// address `code` holds the case's normalised text, and the cases fill
// `image_size` bytes.
void expect_disassembly(const std::map<int, std::string>& code, const std::vector<Case>& cases,
                        const Normalise& normalise, std::size_t image_size);

// `s` with every match of `num` replaced by its value in decimal: the first
// two groups hold hexadecimal digits, the third decimal ones.
std::string numbers_in_decimal(const std::string& s, const std::regex& num);

}  // namespace vorntest
