// The vornlink command: switches, reading the module files, linking, and
// writing the output files through temporary names, so that a failed run
// leaves none of them.
#include <cstdio>
#include <ostream>

#include "link.h"

namespace vorn::link {

namespace {

// Status 1 covers bad switches, unreadable or faulty module files and outputs that can't be
// written; status 2 is kept for modules that were read cleanly but for which link() returned
// errors.
constexpr int EXIT_OK = 0, EXIT_FILE = 1, EXIT_LINK = 2;
constexpr std::string_view PROGRAM = "vornlink";
constexpr std::string_view USAGE =
    "usage: vornlink [-b] [-h] [-m] [-c ADDR] [-d ADDR] [-o NAME] FILE.obj ...\n"
    "       vornlink -t FILE.obj ...\n";
constexpr std::string_view TEMP_SUFFIX = ".tmp";

// Filled by parse() and then only read. opt.data stays empty unless -d is given, which tells
// link() to put the data right after the code.
struct Command {
    Options opt;
    bool dump = false;
    std::string output;  // -o
    std::vector<std::string> files;
};

// 99 lies above every base in use, so the one test d >= base in parse_number() refuses both
// foreign characters and digits too large for the base.
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 99;
}

// Reads the switches; an empty result is success, else the message.
std::string parse(int argc, const char* const* argv, Command& cmd) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // An argument without a leading dash is a module file, and switches may stand before,
        // between or after the files. A lone dash is refused instead of being taken as a file
        // name.
        if (a.size() < 2 || a[0] != '-') {
            if (a == "-") return "unknown switch -";
            cmd.files.emplace_back(a);
            continue;
        }
        // Setting bit 20H folds capital letters to small ones, so -M and -m are the same switch.
        char letter = static_cast<char>(a[1] | 0x20);
        // A switch with a value takes the rest of its argument or the next one.
        auto value = [&](std::string_view& v) {
            // Both -c100H and -c 100H work. The next argument is taken even if it begins with a
            // dash, and advancing i keeps the main loop from reading it again.
            v = a.substr(2);
            if (v.empty() && i + 1 < argc) v = argv[++i];
            return !v.empty();
        };
        std::string_view v;
        switch (letter) {
            case 'b': cmd.opt.binary = true; break;
            case 'h': cmd.opt.binary = false; break;
            case 'm': cmd.opt.map = true; break;
            case 't': cmd.dump = true; break;
            case 'o':
                if (!value(v)) return "-o needs a name";
                cmd.output = v;
                break;
            case 'c':
            case 'd': {
                if (!value(v)) return std::string("-") + letter + " needs an address";
                auto n = parse_number(v);
                // emplace() runs only for -d, so a -c switch leaves opt.data empty. When a switch
                // is repeated, the last address counts.
                if (!n) return std::string("-") + letter + ": bad address " + std::string(v);
                (letter == 'c' ? cmd.opt.code : cmd.opt.data.emplace()) = *n;
                break;
            }
            default: return "unknown switch " + std::string(a.substr(0, 2));
        }
    }
    if (cmd.files.empty()) return "no module file";
    return {};
}

// The whole file, or nullopt when it cannot be read.
std::optional<std::vector<std::uint8_t>> read_file(const std::string& path) {
    // An empty file gives an empty vector, which is not the same as nullopt: the callers pass it
    // on to the module reader and report "cannot read the file" only for nullopt.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[8192];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) bytes.insert(bytes.end(), block, block + n);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart,
    // and it must be asked before fclose.
    bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) return std::nullopt;
    return bytes;
}

bool write_file(const std::string& path, std::string_view text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered bytes may reach the disk only in fclose, so its result counts too. It stands left
    // of && so that the file is closed even after a short write.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

// The first file's name without its extension.
std::string default_name(const std::string& file) {
    // A dot counts only inside the last path component and not as its first character:
    // "lib/mod.obj" gives "lib/mod", while "a.b/mod" and "lib/.obj" stay whole.
    auto slash = file.find_last_of('/');
    auto dot = file.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return file;
    return file.substr(0, dot);
}

// A faulty file doesn't stop the loop: the remaining ones are still dumped, and the status keeps
// the failure.
int dump_files(const Command& cmd, std::ostream& out, std::ostream& err) {
    int status = EXIT_OK;
    for (std::size_t i = 0; i < cmd.files.size(); ++i) {
        const std::string& file = cmd.files[i];
        if (i) out << "\n";
        out << file << "\n";
        auto bytes = read_file(file);
        std::string fault = bytes ? dump(*bytes, out) : "cannot read the file";
        if (!fault.empty()) {
            // Flushed first so that the message follows the part of the dump already written when
            // both streams go to the same place.
            out.flush();
            err << PROGRAM << ": " << file << ": " << fault << "\n";
            status = EXIT_FILE;
        }
    }
    return status;
}

}  // namespace

// Accepts 0 to FFFFH. "0x1F", "1FH" and "31" all give 31, and "0FFH" needs its leading zero
// because a number must begin with a digit. A 0x prefix is tested first, so in "0x1B" the B is a
// digit and not the mark of base 2.
std::optional<std::uint32_t> parse_number(std::string_view s) {
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    } else {
        if (s.empty() || s[0] < '0' || s[0] > '9') return std::nullopt;
        // The last character gives the base, as in the source language:
        // B and D are digits only of a number that ends in H.
        switch (s.back() | 0x20) {
            case 'h': base = 16; break;
            case 'd': base = 10; break;
            case 'b': base = 2; break;
            case 'o':
            case 'q': base = 8; break;
            default: base = 0; break;
        }
        if (base != 0)
            s.remove_suffix(1);
        else
            base = 10;
    }
    std::uint32_t v = 0;
    bool digits = false;
    for (char c : s) {
        // A dollar sign only separates digits: "1111$0000B" is 240. The digits flag refuses input
        // made of nothing else, such as "0x$".
        if (c == '$') continue;
        int d = digit_value(c);
        if (d >= base) return std::nullopt;
        v = v * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
        // Tested after each digit, so v is at most FFFFH before the next multiplication and the
        // 32-bit product can't wrap, however long the input is.
        if (v > 0xFFFF) return std::nullopt;
        digits = true;
    }
    if (!digits) return std::nullopt;
    return v;
}

int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    Command cmd;
    if (std::string fault = parse(argc, argv, cmd); !fault.empty()) {
        err << PROGRAM << ": " << fault << "\n" << USAGE;
        return EXIT_FILE;
    }
    if (cmd.dump) return dump_files(cmd, out, err);

    // The extension is appended to an -o name as it stands; only a name derived from the first
    // file loses its old extension.
    std::string name = cmd.output.empty() ? default_name(cmd.files.front()) : cmd.output;
    std::vector<std::string> outputs{name + (cmd.opt.binary ? ".bin" : ".hex")};
    if (cmd.opt.map) outputs.push_back(name + ".map");
    // Has to come before the first call of fail(), which removes the output names and would delete
    // an input file of the same name.
    for (const auto& o : outputs)
        for (const auto& f : cmd.files)
            if (o == f) {
                err << PROGRAM << ": " << o << ": output would replace an input file\n";
                return EXIT_FILE;
            }
    // Removes the final names, so outputs left by an earlier run are gone as well and can't be
    // mistaken for the result of this one.
    auto fail = [&](int status) {
        for (const auto& o : outputs) std::remove(o.c_str());
        return status;
    };

    int status = EXIT_OK;
    std::vector<Module> modules(cmd.files.size());
    // Reads on after a fault so that one run reports every bad file; linking starts only when all
    // of them were read.
    for (std::size_t i = 0; i < cmd.files.size(); ++i) {
        modules[i].file = cmd.files[i];
        auto bytes = read_file(cmd.files[i]);
        std::string fault = bytes ? read_module(*bytes, modules[i]) : "cannot read the file";
        if (!fault.empty()) {
            err << PROGRAM << ": " << cmd.files[i] << ": " << fault << "\n";
            status = EXIT_FILE;
        }
    }
    if (status != EXIT_OK) return fail(status);

    Program prog;
    auto errors = link(modules, cmd.opt, prog);
    for (const auto& e : errors) err << PROGRAM << ": " << e << "\n";
    if (!errors.empty()) return fail(EXIT_LINK);

    // texts and outputs run in parallel: the image first, then the map if there is one. The write
    // loop below pairs them by index.
    std::vector<std::string> texts{cmd.opt.binary ? binary_image(prog) : hex_text(prog)};
    if (cmd.opt.map) texts.push_back(map_text(modules, prog, outputs.front()));
    // Every temporary file is complete before the first rename, so a failed write never leaves a
    // new image beside an old map. The clean-up includes index i, whose file may be partly
    // written.
    for (std::size_t i = 0; i < outputs.size(); ++i)
        if (!write_file(outputs[i] + std::string(TEMP_SUFFIX), texts[i])) {
            err << PROGRAM << ": " << outputs[i] << ": cannot write the file\n";
            for (std::size_t k = 0; k <= i; ++k) std::remove((outputs[k] + std::string(TEMP_SUFFIX)).c_str());
            return fail(EXIT_FILE);
        }
    // If the second rename fails, the first output already has its final name; fail() removes that
    // one, and the loop here removes the temporary files that remain.
    for (const auto& o : outputs)
        if (std::rename((o + std::string(TEMP_SUFFIX)).c_str(), o.c_str()) != 0) {
            err << PROGRAM << ": " << o << ": cannot write the file\n";
            for (const auto& t : outputs) std::remove((t + std::string(TEMP_SUFFIX)).c_str());
            return fail(EXIT_FILE);
        }
    return EXIT_OK;
}

}  // namespace vorn::link
