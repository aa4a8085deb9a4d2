/*
 * Runs the assembler inside the test process and turns what it wrote into values that tests can
 * compare. A run goes through run_args, which fills a scratch folder, makes it the working folder,
 * sends the assembler's consoles to temporary files, calls vorn::run, reads the outputs back and
 * then undoes it all. The other functions mostly parse the resulting HEX and listing texts, or
 * hand an image to an external disassembler and compare its listing with a table of cases. The
 * working folder and the two consoles belong to the whole process, so two runs must not overlap.
 */
#include "harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "vorn.h"

namespace fs = std::filesystem;

namespace vorntest {

namespace {

// Gives nothing for a missing path, a folder or a device; the error_code overload makes a failed
// lookup count as "not regular" instead of throwing. An empty file gives an empty string, not
// nothing.
std::optional<std::string> read_regular(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return std::nullopt;  // not a link to a device
    std::ifstream f(p, std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A missing file and an empty one both come back as "", so callers cannot tell them apart.
std::string slurp(const fs::path& p) { return read_regular(p).value_or(""); }

std::vector<std::uint8_t> slurp_bytes(const fs::path& p) {
    std::string s = slurp(p);
    return {s.begin(), s.end()};
}

// The process id keeps test processes running side by side apart, and the counter separates calls
// within one process. Clearing the folder first removes leftovers of an earlier process that had
// the same id.
fs::path scratch_dir() {
    static int counter = 0;
    fs::path base = fs::temp_directory_path() /
                    ("vorntest-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(base);
    fs::create_directories(base);
    return base;
}

// Gtest's FAIL() and GTEST_SKIP() return from the function they stand in.
void fail(const std::string& why) { FAIL() << why; }
void skip(const std::string& why) { GTEST_SKIP() << why; }

}  // namespace

Result run_args(const std::vector<std::string>& args, const std::map<std::string, std::string>& files) {
    fs::path dir = scratch_dir();
    for (const auto& [name, text] : files) {
        fs::path p = dir / name;
        if (p.has_parent_path()) fs::create_directories(p.parent_path());
        // A prefix test: rfind with position 0 looks at the start of the text only. What follows
        // the marker is the link target, stored as given, so a relative target counts from the
        // link's own folder.
        if (text.rfind(kSymlink, 0) == 0)
            fs::create_symlink(text.substr(kSymlink.size()), p);
        else if (text == kDirectory)
            fs::create_directories(p);
        else
            std::ofstream(p, std::ios::binary) << text;
    }
    // The assembler and the slurp calls below use bare names such as t.hex, so the scratch folder
    // must stay current until the last output is read.
    fs::path old = fs::current_path();
    fs::current_path(dir);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    vorn::con_out.attach(out, "stdout", false);
    vorn::con_err.attach(err, "stderr", false);
    // The pointers refer to the strings in args, which outlive the call to run.
    std::vector<const char*> argv{"vorn"};
    for (const auto& a : args) argv.push_back(a.c_str());
    Result r;
    r.status = vorn::run(static_cast<int>(argv.size()), argv.data());
    vorn::con_out.flush();
    vorn::con_err.flush();
    // The file position stands at the end after the run, hence the rewind before reading. Closing
    // a tmpfile also deletes it, so each file can be read once.
    auto read_tmp = [](std::FILE* f) {
        std::string s;
        std::fflush(f);
        std::rewind(f);
        char chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) s.append(chunk, n);
        std::fclose(f);
        return s;
    };
    // The consoles go back to the real streams before read_tmp closes the temporary files, so they
    // are not left attached to a closed FILE.
    vorn::con_out.attach(stdout, "stdout", false);
    vorn::con_err.attach(stderr, "stderr", false);
    r.out = read_tmp(out);
    r.err = read_tmp(err);
    r.hex = slurp("t.hex");
    r.lst = slurp("t.lst");
    r.sym = slurp("t.sym");
    r.bin = slurp_bytes("t.bin");
    r.obj = slurp_bytes("t.obj");
    r.dep = slurp("t.d");
    // Leaving the folder comes before deleting it; otherwise the process would stand in a folder
    // that no longer exists and the next current_path() would fail.
    fs::current_path(old);
    fs::remove_all(dir);
    return r;
}

// The source replaces any "t.asm" entry in files. The base name goes last, after the switches, and
// matches the t.* names that run_args reads back.
Result assemble(std::string_view source, const std::vector<std::string>& switches,
                const std::map<std::string, std::string>& files) {
    auto all = files;
    all["t.asm"] = std::string(source);
    std::vector<std::string> args = switches;
    args.push_back("t");
    return run_args(args, all);
}

// A record is ':', count (2 digits), address (4), type (2), data and checksum (2), so 11
// characters without data. For ":0400000001020200F7" the count is 4, the length 11 + 8 = 19, and
// the data 01 02 02 00.
std::vector<std::uint8_t> hex_data(const std::string& hex) {
    std::vector<std::uint8_t> data;
    std::istringstream in(hex);
    std::string rec;
    while (std::getline(in, rec)) {
        EXPECT_GE(rec.size(), 11u) << rec;
        EXPECT_EQ(rec[0], ':') << rec;
        // EXPECT_ does not leave the function, so a bad record must be skipped here before val
        // reads past its end; the length check below is repeated for the same reason.
        if (rec.size() < 11 || rec[0] != ':') continue;
        auto val = [&](std::size_t i) { return std::stoi(rec.substr(i, 2), nullptr, 16); };
        int count = val(1);
        EXPECT_EQ(rec.size(), static_cast<std::size_t>(11 + 2 * count)) << rec;
        if (rec.size() != static_cast<std::size_t>(11 + 2 * count)) continue;
        int sum = 0;
        // Adds every byte from the count to the checksum; a good record gives 0 in the low 8 bits.
        // In the example above 04+01+02+02+F7 is 100 hex.
        for (std::size_t i = 1; i + 1 < rec.size(); i += 2) sum += val(i);
        EXPECT_EQ(sum & 0xFF, 0) << "checksum of " << rec;
        if (val(7) == 0)
            for (int i = 0; i < count; ++i) data.push_back(static_cast<std::uint8_t>(val(9 + 2 * i)));
    }
    return data;
}

// Unlike hex_data it reports nothing: short records and those of a type other than 0 are passed
// over. Addresses without data have no entry, and where records overlap the later one wins.
std::map<int, std::uint8_t> hex_image(const std::string& hex) {
    std::map<int, std::uint8_t> image;
    std::istringstream in(hex);
    std::string rec;
    while (std::getline(in, rec)) {
        if (rec.size() < 11 || rec[0] != ':') continue;
        auto val = [&](std::size_t i) { return std::stoi(rec.substr(i, 2), nullptr, 16); };
        int count = val(1);
        int addr = val(3) * 256 + val(5);
        if (val(7) != 0 || rec.size() < static_cast<std::size_t>(11 + 2 * count)) continue;
        for (int i = 0; i < count; ++i) image[addr + i] = static_cast<std::uint8_t>(val(9 + 2 * i));
    }
    return image;
}

std::vector<std::string> listing_lines(const std::string& lst) {
    std::vector<std::string> lines;
    std::istringstream in(lst);
    std::string l;
    while (std::getline(in, l)) {
        // Column 0 is the error letter and columns 1 to 5 the line number; testing the first and
        // last digit is enough to tell page headings apart. The casts matter because isdigit is
        // undefined for negative char values.
        if (l.size() >= 6 && std::isdigit(static_cast<unsigned char>(l[1])) &&
            std::isdigit(static_cast<unsigned char>(l[5])))
            lines.push_back(l);
    }
    return lines;
}

namespace {

struct ErrorMessage {
    int bit;
    const char* text;
};
// Each text is compared with a whole line, so the leading blanks count. Every entry has a bit of
// its own, so several messages can be combined with OR.
constexpr ErrorMessage error_messages[] = {
    {0x200, "  *** Segment error"},        {0x100, "  *** Multidefined Label"},
    {0x080, "  *** Undefined Label"},      {0x040, "  *** Invalid register definition"},
    {0x020, "  *** Address out of range"}, {0x010, "  *** Illegal Mnemonic"},
    {0x008, "  *** Operand value error"},  {0x004, "  *** Byte overflow error"},
    {0x002, "  *** List length error"},    {0x001, "  *** Operand syntax error"},
};

}  // namespace

std::string line_letters(const Result& r) {
    std::string s;
    for (const auto& l : listing_lines(r.lst)) s += l[0];
    return s;
}

std::string fault_letters(const Result& r) {
    // Statement lines start with a letter or blank and five digits, after a
    // LF, a CR or at the start.
    std::string s;
    const std::string& t = r.lst;
    // Walks over characters instead of using getline, which would not split at a lone CR. After CR
    // LF the LF itself is tried as a line start and fails the digit test.
    for (std::size_t i = 0; i + 6 <= t.size(); ++i) {
        if (i > 0 && t[i - 1] != '\n' && t[i - 1] != '\r') continue;
        bool digits = true;
        for (std::size_t k = 1; k < 6; ++k) digits &= std::isdigit(static_cast<unsigned char>(t[i + k])) != 0;
        if (digits && t[i] != ' ' && std::isupper(static_cast<unsigned char>(t[i]))) s += t[i];
    }
    return s;
}

// Returns 0 both for a line without messages and for a number that is not in the listing. The
// number is matched as five digits, 12 as "00012", so n can go up to 99999.
int error_bits(const std::string& lst, int n) {
    std::istringstream in(lst);
    std::string l;
    char num[8];
    std::snprintf(num, sizeof num, "%05d", n);
    bool found = false;
    int bits = 0;
    while (std::getline(in, l)) {
        if (!found) {
            found = l.size() > 6 && l.compare(1, 5, num) == 0;
            continue;
        }
        bool matched = false;
        for (const auto& m : error_messages)
            if (l == m.text) bits |= m.bit, matched = true;
        // Lines that begin with three tabs, such as the one with the '^' marker, may stand among
        // the messages; the first line of another kind ends the search. "I00001 ...", a marker
        // line and "  *** Illegal Mnemonic" give 0x010.
        if (!matched && l.rfind("\t\t\t", 0) != 0) break;
    }
    return bits;
}

int all_error_bits(const std::string& lst) {
    int bits = 0;
    std::istringstream in(lst);
    std::string l;
    while (std::getline(in, l))
        for (const auto& m : error_messages)
            if (l == m.text) bits |= m.bit;
    return bits;
}

// The leading blank keeps the first word out of the label column. The letter is '?' when the
// listing has no statement line at all.
std::vector<std::uint8_t> bytes_of(std::string_view statement, char* letter) {
    std::string src = " ";
    src += statement;
    src += "\n";
    Result r = assemble(src, {"-l"});
    if (letter) {
        auto lines = listing_lines(r.lst);
        *letter = lines.empty() ? '?' : lines.front()[0];
    }
    return hex_data(r.hex);
}

// The text is copied into the scratch folder as t.asm, so files beside the original are not there
// for it to include. An unreadable path fails the test and returns a default Result, whose status
// is 0.
Result assemble_clean_file(const std::string& path) {
    auto src = read_file(path);
    EXPECT_TRUE(src) << path;
    if (!src) return {};
    Result r = assemble(*src, {"-l"});
    EXPECT_EQ(r.status, 0) << path;
    EXPECT_EQ(r.err, "") << path;
    for (const auto& l : listing_lines(r.lst)) EXPECT_EQ(l[0], ' ') << l;
    EXPECT_NE(r.out.find("No error(s) found"), std::string::npos) << r.out;
    return r;
}

std::string to_hex(const std::vector<std::uint8_t>& v) {
    std::string s;
    char b[4];
    for (auto x : v) {
        std::snprintf(b, sizeof b, "%02X", x);
        if (!s.empty()) s += ' ';
        s += b;
    }
    return s;
}

std::optional<std::string> read_file(const std::string& path) { return read_regular(path); }

// The inverse of to_hex. An empty text gives no bytes, and a word that does not start as a
// hexadecimal number makes stoi throw.
std::vector<std::uint8_t> parse_bytes(std::string_view hex) {
    std::vector<std::uint8_t> v;
    std::istringstream in{std::string(hex)};
    std::string b;
    while (in >> b) v.push_back(static_cast<std::uint8_t>(std::stoi(b, nullptr, 16)));
    return v;
}

std::string source_of(const std::vector<Case>& cases) {
    std::string src;
    for (const auto& c : cases) src += std::string(" ") + c.text + "\n";
    return src;
}

void expect_each_opcode_once(const std::vector<Case>& cases, const std::set<int>& absent) {
    // A multiset, so that an opcode used twice shows as a count of 2 and not just a missing one as
    // 0. A case with no bytes makes at(0) throw.
    std::multiset<int> first;
    for (const auto& c : cases) first.insert(parse_bytes(c.bytes).at(0));
    for (int op = 0; op < 256; ++op)
        EXPECT_EQ(first.count(op), absent.count(op) ? 0u : 1u) << std::hex << op;
}

// Addresses without a byte are left out, not filled: bytes 01 and 03 with a hole between them give
// "01 03" for n = 3.
std::string image_bytes(const std::map<int, std::uint8_t>& image, int addr, std::size_t n) {
    std::vector<std::uint8_t> got;
    for (std::size_t k = 0; k < n; ++k) {
        auto it = image.find(addr + static_cast<int>(k));
        if (it != image.end()) got.push_back(it->second);
    }
    return to_hex(got);
}

bool have_tool(std::string_view name) {
    const char* path = std::getenv("PATH");
    if (!path || name.empty()) return false;
    std::istringstream dirs(path);
    std::string d;
    while (std::getline(dirs, d, ':')) {
        if (d.empty()) continue;
        fs::path p = fs::path(d) / name;
        std::error_code ec;
        if (fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0) return true;
    }
    return false;
}

// fail and skip return only from themselves, so control comes back here and the false result tells
// the caller to stop.
bool tool_ready(std::string_view name, std::string_view package) {
    if (have_tool(name)) return true;
    std::string why =
        std::string(name) + " (Debian package " + std::string(package) + ") is not installed";
    if (std::getenv("CI"))
        fail(why);
    else
        skip(why);
    return false;
}

std::string run_disassembler(std::string_view command, const std::vector<std::uint8_t>& image,
                             std::string_view listing, Control control) {
    // FAIL() would not compile here, since it returns without a value. Leaving early also keeps
    // image.size() - 1 below from wrapping round.
    if (image.empty()) {
        ADD_FAILURE() << "no image to disassemble";
        return {};
    }
    fs::path dir = scratch_dir();
    std::ofstream(dir / "t.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    if (control == Control::all_code) {
        // So that runs of 00 or FF are not taken for unused memory.
        char ctl[32];
        // The range includes its last address: 256 bytes give "c 0000-00ff".
        std::snprintf(ctl, sizeof ctl, "c 0000-%04zx\n", image.size() - 1);
        std::ofstream(dir / "t.ctl") << ctl;
    }
    // The cd happens in the child shell, so this process keeps its working folder. A failing
    // command is only recorded; the listing is still read and the folder removed.
    std::string cmd = "cd '" + dir.string() + "' && " + std::string(command);
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::string text = slurp(dir / listing);
    fs::remove_all(dir);
    return text;
}

std::map<int, std::string> read_d52_listing(std::string_view text, const Normalise& normalise) {
    std::map<int, std::string> code;
    std::istringstream in{std::string(text)};
    std::string l;
    while (std::getline(in, l)) {
        // A line such as "X: ld a,5 ; 0000 3e 05" is split at the first ';'. The comment's first
        // word must be exactly four hexadecimal digits to count as an address, and normalise gets
        // the statement with its surrounding blanks.
        auto semi = l.find(';');
        if (semi == std::string::npos) continue;
        std::string stmt = l.substr(0, semi);
        std::istringstream cm(l.substr(semi + 1));
        std::string addr;
        cm >> addr;
        if (addr.size() != 4 || addr.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            continue;
        if (auto colon = stmt.find(':'); colon != std::string::npos) stmt.erase(0, colon + 1);
        if (stmt.find_first_not_of(" \t") == std::string::npos) continue;
        code[std::stoi(addr, nullptr, 16)] = normalise(stmt);
    }
    return code;
}

// The address advances by the length of the case's own bytes, so a wrong text does not upset the
// cases after it. A missing address ends the check at once.
void expect_disassembly(const std::map<int, std::string>& code, const std::vector<Case>& cases,
                        const Normalise& normalise, std::size_t image_size) {
    int addr = 0;
    for (const auto& c : cases) {
        auto it = code.find(addr);
        ASSERT_NE(it, code.end()) << "no instruction at " << addr << " for " << c.text;
        EXPECT_EQ(it->second, normalise(c.text)) << c.text;
        addr += static_cast<int>(parse_bytes(c.bytes).size());
    }
    EXPECT_EQ(image_size, static_cast<std::size_t>(addr));
}

std::string numbers_in_decimal(const std::string& s, const std::regex& num) {
    std::string out;
    std::size_t last = 0;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), num); it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        out += s.substr(last, static_cast<std::size_t>(m.position()) - last);
        // The first group that matched decides the base, and characters of the match outside the
        // groups disappear: if group 1 takes 1F out of "0x1F", the result is "31". A match with
        // none of the three groups set makes stol throw.
        long v = m[1].matched   ? std::stol(m[1].str(), nullptr, 16)
                 : m[2].matched ? std::stol(m[2].str(), nullptr, 16)
                                : std::stol(m[3].str(), nullptr, 10);
        out += std::to_string(v);
        last = static_cast<std::size_t>(m.position() + m.length());
    }
    out += s.substr(last);
    return out;
}

}  // namespace vorntest
