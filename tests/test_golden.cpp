// End-to-end cases kept as files: tests/golden/NAME.asm with the expected
// listing, object file, symbol file and console text beside it (NAME.lst,
// NAME.hex, NAME.bin or NAME.obj, NAME.sym, NAME.out for standard output,
// NAME.err for standard error; a file that is not there is not compared).
// The source's first line names the program and switches ("; run: vorn85
// -l -s"), an optional second line the exit status ("; status: 2", else 0).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Invocation {
    std::string program;
    std::vector<std::string> switches;
    int status = 0;
};

Invocation header_of(const std::string& src) {
    Invocation r;
    std::istringstream in(src);
    std::string line;
    if (std::getline(in, line) && line.rfind("; run: ", 0) == 0) {
        std::istringstream words(line.substr(7));
        words >> r.program;
        for (std::string w; words >> w;) r.switches.push_back(w);
    }
    if (std::getline(in, line) && line.rfind("; status: ", 0) == 0) r.status = std::stoi(line.substr(10));
    return r;
}

TEST(Golden, EveryCaseAsItsFilesSay) {
    const fs::path dir = fs::path(VORN_SOURCE_DIR) / "tests" / "golden";
    int cases = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".asm") continue;
        ++cases;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        Invocation run = header_of(slurp(entry.path()));
        ASSERT_FALSE(run.program.empty()) << "no \"; run:\" line";
        fs::path work = fs::temp_directory_path() / ("vorn-golden-" + std::to_string(getpid()) + "-" + name);
        fs::remove_all(work);
        fs::create_directories(work);
        fs::copy_file(entry.path(), work / (name + ".asm"));
        std::string cmd = "cd '" + work.string() + "' && '" + std::string(VORN_PROGRAM_DIR) + "/" + run.program + "'";
        for (const auto& s : run.switches) cmd += " " + s;
        cmd += " " + name + " >" + name + ".out 2>" + name + ".err";
        int rc = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(rc));
        EXPECT_EQ(WEXITSTATUS(rc), run.status);
        for (const char* ext : {".lst", ".hex", ".bin", ".obj", ".sym", ".out", ".err"}) {
            fs::path expected = dir / (name + ext);
            if (fs::exists(expected)) {
                EXPECT_EQ(slurp(work / (name + ext)), slurp(expected)) << name << ext;
            } else if (std::string(ext) == ".err") {
                EXPECT_EQ(slurp(work / (name + ext)), "") << name << ext;
            }
        }
        fs::remove_all(work);
    }
    EXPECT_GT(cases, 0);
}

}  // namespace
