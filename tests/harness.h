// Test harness: runs one whole in-process assembly of a source text in a
// scratch folder and returns everything it wrote.
#pragma once

#include <cstdint>
#include <map>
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

}  // namespace vorntest
