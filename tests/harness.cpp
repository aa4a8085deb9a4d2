#include "harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "vorn.h"

namespace fs = std::filesystem;

namespace vorntest {

namespace {

std::string slurp(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return {};  // not a link to a device
    std::ifstream f(p, std::ios::binary);
    if (!f) return {};
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::vector<std::uint8_t> slurp_bytes(const fs::path& p) {
    std::string s = slurp(p);
    return {s.begin(), s.end()};
}

fs::path scratch_dir() {
    static int counter = 0;
    fs::path base = fs::temp_directory_path() /
                    ("vorntest-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(base);
    fs::create_directories(base);
    return base;
}

}  // namespace

Result run_args(const std::vector<std::string>& args, const std::map<std::string, std::string>& files) {
    fs::path dir = scratch_dir();
    for (const auto& [name, text] : files) {
        fs::path p = dir / name;
        if (p.has_parent_path()) fs::create_directories(p.parent_path());
        if (text.rfind(kSymlink, 0) == 0)
            fs::create_symlink(text.substr(kSymlink.size()), p);
        else if (text == kDirectory)
            fs::create_directories(p);
        else
            std::ofstream(p, std::ios::binary) << text;
    }
    fs::path old = fs::current_path();
    fs::current_path(dir);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    vorn::con_out.attach(out, "stdout", false);
    vorn::con_err.attach(err, "stderr", false);
    std::vector<const char*> argv{"vorn"};
    for (const auto& a : args) argv.push_back(a.c_str());
    Result r;
    r.status = vorn::run(static_cast<int>(argv.size()), argv.data());
    vorn::con_out.flush();
    vorn::con_err.flush();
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
    vorn::con_out.attach(stdout, "stdout", false);
    vorn::con_err.attach(stderr, "stderr", false);
    r.out = read_tmp(out);
    r.err = read_tmp(err);
    r.hex = slurp("t.hex");
    r.lst = slurp("t.lst");
    r.sym = slurp("t.sym");
    r.bin = slurp_bytes("t.bin");
    r.obj = slurp_bytes("t.obj");
    fs::current_path(old);
    fs::remove_all(dir);
    return r;
}

Result assemble(std::string_view source, const std::vector<std::string>& switches,
                const std::map<std::string, std::string>& files) {
    auto all = files;
    all["t.asm"] = std::string(source);
    std::vector<std::string> args = switches;
    args.push_back("t");
    return run_args(args, all);
}

std::vector<std::uint8_t> hex_data(const std::string& hex) {
    std::vector<std::uint8_t> data;
    std::istringstream in(hex);
    std::string rec;
    while (std::getline(in, rec)) {
        EXPECT_GE(rec.size(), 11u) << rec;
        EXPECT_EQ(rec[0], ':') << rec;
        if (rec.size() < 11 || rec[0] != ':') continue;
        auto val = [&](std::size_t i) { return std::stoi(rec.substr(i, 2), nullptr, 16); };
        int count = val(1);
        EXPECT_EQ(rec.size(), static_cast<std::size_t>(11 + 2 * count)) << rec;
        if (rec.size() != static_cast<std::size_t>(11 + 2 * count)) continue;
        int sum = 0;
        for (std::size_t i = 1; i + 1 < rec.size(); i += 2) sum += val(i);
        EXPECT_EQ(sum & 0xFF, 0) << "checksum of " << rec;
        if (val(7) == 0)
            for (int i = 0; i < count; ++i) data.push_back(static_cast<std::uint8_t>(val(9 + 2 * i)));
    }
    return data;
}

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
        if (l.size() >= 6 && std::isdigit(static_cast<unsigned char>(l[1])) &&
            std::isdigit(static_cast<unsigned char>(l[5])))
            lines.push_back(l);
    }
    return lines;
}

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

}  // namespace vorntest
