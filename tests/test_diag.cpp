// Messages in file:line form (-e) and their warnings, include folders (-i and
// the shipped register definition files), definitions (-d), make rules (-m),
// --help and --version: through whole assemblies in process (the shared core)
// and through the four built programs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "harness.h"
#include "vorn.h"

using namespace vorntest;
namespace fs = std::filesystem;

namespace {

// Source lines joined, each with its line end.
std::string lines(std::initializer_list<std::string_view> ls) {
    std::string s;
    for (auto l : ls) (s += l) += '\n';
    return s;
}

// ---- -e: errors ----

TEST(FileLine, EachErrorKindWithTheNameAtFault) {
    std::string long_db = " DB 0";
    for (int i = 0; i < 130; ++i) long_db += ",1";
    struct Case {
        std::string src;
        std::vector<std::string> switches;
        std::string err;
    };
    const Case cases[] = {
        {" DB 1 2\n", {}, "t.asm:1: error: Operand syntax error\n"},
        {long_db + "\n", {}, "t.asm:1: error: List length error\n"},
        {" DB 300\n", {}, "t.asm:1: error: Byte overflow error\n"},
        {" DW\n", {}, "t.asm:1: error: Operand value error\n"},
        {" NOP\n", {}, "t.asm:1: error: Illegal Mnemonic: NOP\n"},
        // The mnemonic as written: case kept, longer than seven characters whole.
        {" Mvo.b A\n", {}, "t.asm:1: error: Illegal Mnemonic: Mvo.b\n"},
        {" LONGMNEMONIC 1\n", {}, "t.asm:1: error: Illegal Mnemonic: LONGMNEMONIC\n"},
        {"LOOP : DB 1\n", {}, "t.asm:1: error: Illegal Mnemonic: :\n"},
        {" ELSE\n", {}, "t.asm:1: error: Illegal Mnemonic: ELSE\n"},
        {" EQU 5\n", {}, "t.asm:1: error: Operand syntax error\nt.asm:1: error: Illegal Mnemonic: EQU\n"},
        {" ORG 0FFFFH\n DB 1,2\n", {}, "t.asm:2: error: Address out of range\n"},
        // The first undefined name of the line.
        {" DW OFSET\n", {}, "t.asm:1: error: Undefined Label: OFSET\n"},
        {"A1 EQU 1\n DW A1+ZZ+YY\n", {}, "t.asm:2: error: Undefined Label: ZZ\n"},
        {" PUBLIC NOSUCH\n", {"-r"}, "t.asm:1: error: Undefined Label: NOSUCH\n"},
        {"X DB 1\nX DB 2\n", {}, "t.asm:2: error: Multidefined Label: X\n"},
        {" ASEG\n", {"-r"}, "t.asm:1: error: Segment error\n"},
        // Several bits of one line: one line each, the lowest bit first.
        {" DB 300,OFSET\n", {}, "t.asm:1: error: Byte overflow error\nt.asm:1: error: Undefined Label: OFSET\n"},
        {"X DB 1\nX DW Q 1\n", {},
         "t.asm:2: error: Operand syntax error\nt.asm:2: error: Undefined Label: Q\n"
         "t.asm:2: error: Multidefined Label: X\n"},
        // An error of the run: at the line that opened the block.
        {" DB 1\n IF 1\n IF 1\n ENDIF\n", {}, "t.asm:2: error: Missing ENDIF\n"},
    };
    for (const auto& c : cases) {
        auto sw = c.switches;
        sw.push_back("-e");
        Result r = assemble(c.src, sw);
        EXPECT_EQ(r.err, c.err) << c.src;
        EXPECT_EQ(r.status, 2) << c.src;
    }
}

TEST(FileLine, LinesCountWithinEachFileOfNestedIncludes) {
    // main -> sub/a.inc -> b.inc, found beside a.inc; errors before, inside
    // and after each include.
    const std::map<std::string, std::string> files = {
        {"sub/a.inc", " DB 1\n INCL b.inc\n DB BAD_A\n"},
        {"sub/b.inc", "; b\n\n FOO\n"},
    };
    Result r = assemble(" DB 1\n BAR\n INCL sub/a.inc\n DW BAD_MAIN\n", {"-e"}, files);
    EXPECT_EQ(r.err,
              "t.asm:2: error: Illegal Mnemonic: BAR\n"
              "sub/b.inc:3: error: Illegal Mnemonic: FOO\n"
              "sub/a.inc:3: error: Undefined Label: BAD_A\n"
              "t.asm:4: error: Undefined Label: BAD_MAIN\n");
    // A block left open in an include file is reported there.
    r = assemble(" INCL sub/c.inc\n DB 1\n", {"-e"}, {{"sub/c.inc", " DB 0\n IF 1\n"}});
    EXPECT_EQ(r.err, "sub/c.inc:2: error: Missing ENDIF\n");
    // An error on the INCL line itself stands at that line, not in the file it opens.
    r = assemble(" DB 0\n INCL 'sub/d.inc\n", {"-e"}, {{"sub/d.inc", " DB 1\n"}});
    EXPECT_EQ(r.err, "t.asm:2: error: Operand syntax error\n");
}

TEST(FileLine, EverythingButTheConsoleRepeatStaysTheSame) {
    const std::string src = lines({" DB 1", " FOO", "END", " DW OFSET", " ORG 0", " DB 2", " IF 1"});
    for (const std::vector<std::string>& sw :
         {std::vector<std::string>{"-l", "-s"}, {"-b", "-l", "-v"}, {"-r", "-l"}}) {
        Result plain = assemble(src, sw);
        auto with_e = sw;
        with_e.push_back("-e");
        Result e = assemble(src, with_e);
        EXPECT_EQ(e.status, plain.status);
        EXPECT_EQ(e.out, plain.out);
        EXPECT_EQ(e.lst, plain.lst);
        EXPECT_EQ(e.sym, plain.sym);
        EXPECT_EQ(e.hex, plain.hex);
        EXPECT_EQ(e.bin, plain.bin);
        EXPECT_EQ(e.obj, plain.obj);
        EXPECT_NE(e.err, plain.err);
        EXPECT_NE(plain.err.find("I00002"), std::string::npos) << plain.err;
        EXPECT_EQ(e.err.find("00002"), std::string::npos) << e.err;
    }
}

// ---- -e: warnings ----

struct WarnCase {
    std::string src;
    std::vector<std::string> switches;
    std::string err;  // with -e
};

void expect_warnings(const std::vector<WarnCase>& cases) {
    for (const auto& c : cases) {
        auto sw = c.switches;
        Result plain = assemble(c.src, sw);
        sw.push_back("-e");
        Result r = assemble(c.src, sw);
        EXPECT_EQ(r.err, c.err) << c.src;
        // Warnings are not counted and appear only with -e.
        EXPECT_EQ(r.status, 0) << c.src;
        EXPECT_NE(r.out.find("No error(s) found"), std::string::npos) << c.src;
        EXPECT_EQ(plain.err, "") << c.src;
    }
}

TEST(Warnings, StatementNameInTheFirstColumn) {
    const std::string w = " in the first column is a label; a statement needs a blank before it\n";
    expect_warnings({
        {" DB 1\nEND\n", {}, "t.asm:2: warning: END" + w},
        {"org ; a remark\n", {}, "t.asm:1: warning: org" + w},
        {".DB\n", {}, "t.asm:1: warning: .DB" + w},
        {"IF\n", {}, "t.asm:1: warning: IF" + w},
        // A colon marks the label as meant; other names are plain labels.
        {"END:\nENDX\nEN\n", {}, ""},
        // A statement follows; a skipped block defines nothing.
        {"END END\n", {}, ""},
        {" IF 0\nEND\n ENDIF\n", {}, ""},
    });
}

TEST(Warnings, BytesAfterEnd) {
    expect_warnings({
        // Once, at the first statement that emits bytes.
        {" DB 1\n END\n DS 2\nX EQU 1\n DW 2\n DB 3\n", {}, "t.asm:5: warning: bytes emitted after END\n"},
        {" DB 1\n END\n", {}, ""},
    });
    // In an include file after an END of the main source.
    Result r = assemble(" END\n INCL b.inc\n", {"-e"}, {{"b.inc", "\n DB 1\n"}});
    EXPECT_EQ(r.err, "b.inc:2: warning: bytes emitted after END\n");
}

TEST(Warnings, BinaryImageMovedBack) {
    expect_warnings({
        {" DB 1,2,3\n ORG 1\n DB 4\n", {"-b"},
         "t.asm:2: warning: location counter moved back from 0003H to 0001H: the bytes that follow are appended\n"},
        // The zeros of a forward gap count as bytes that follow.
        {" ORG 10H\n DB 1\n ORG 5\n ORG 20H\n", {"-b"},
         "t.asm:3: warning: location counter moved back from 0011H to 0005H: the bytes that follow are appended\n"},
        // Nothing follows, nothing was written before, or another form.
        {" DB 1,2\n ORG 0\n", {"-b"}, ""},
        {" ORG 100H\n ORG 50H\n DB 1\n", {"-b"}, ""},
        {" DB 1,2\n ORG 0\n DB 3\n", {}, ""},
        {" DB 1,2\n ORG 0\n DB 3\n", {"-r"}, ""},
    });
}

// ---- Expansion lines ----

TEST(FileLine, HeldLinesAreReportedAtTheLineThatPushedThemWithANote) {
    fs::path dir = fs::temp_directory_path() / ("vorndiag-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string file = (dir / "m.asm").string();
    std::ofstream(file) << " one\n call\n";
    vorn::push_file(file);
    ASSERT_TRUE(vorn::getline());
    ASSERT_TRUE(vorn::getline());
    vorn::push_lines("MAC", {" body1\n", " body2\n"});
    ASSERT_TRUE(vorn::getline());
    vorn::SourcePos at = vorn::line_pos();
    EXPECT_EQ(at.file, file);
    EXPECT_EQ(at.line, 2);
    EXPECT_EQ(vorn::expansion_notes(), std::vector<std::string>{file + ":2: note: in expansion of MAC\n"});
    // Nested: innermost first.
    vorn::push_lines("REPT", {" inner\n"});
    ASSERT_TRUE(vorn::getline());
    EXPECT_EQ(vorn::line_pos().line, 2);
    EXPECT_EQ(vorn::expansion_notes(), (std::vector<std::string>{file + ":2: note: in expansion of REPT\n",
                                                                 file + ":2: note: in expansion of MAC\n"}));
    while (vorn::source_depth() > 0) vorn::pop_source();
    fs::remove_all(dir);
}

// ---- -d ----

TEST(Definitions, SelectVariantsInIfAndIfdef) {
    const std::string if_src = " IF X\n DB 1\n ELSE\n DB 2\n ENDIF\n";
    const std::string ifdef_src = " IFDEF FLAG\n DB 1\n ELSE\n DB 2\n ENDIF\n";
    struct Case {
        std::vector<std::string> switches;
        std::string src;
        std::string bytes;
    };
    const Case cases[] = {
        {{"-d", "X"}, if_src, "01"},
        {{"-dX=0"}, if_src, "02"},
        {{"-D", "X=1"}, if_src, "01"},
        {{"-dFLAG"}, ifdef_src, "01"},
        {{"-d", "OTHER"}, ifdef_src, "02"},
        {{}, ifdef_src, "02"},
        // An expression of the source language, also of names defined later.
        {{"-d", "X=2+3*4", "-d", "Y=LOW 1234H"}, " DB X,Y\n", "0E 34"},
        {{"-d", "X=LATER+1"}, "LATER EQU 7\n DB X\n", "08"},
        {{"-dP1.0=90H"}, " DB P1.0\n", "90"},
    };
    for (const auto& c : cases) {
        Result r = assemble(c.src, c.switches);
        EXPECT_EQ(r.status, 0) << c.src << r.err;
        EXPECT_EQ(to_hex(hex_data(r.hex)), c.bytes) << c.src;
    }
    // A symbol like any EQU: in the symbol file, and defined again by the source.
    Result r = assemble(" DB 1\n", {"-s", "-d", "SPEED=9600"});
    EXPECT_NE(r.sym.find("SPEED"), std::string::npos) << r.sym;
    EXPECT_NE(r.sym.find("2580"), std::string::npos) << r.sym;
    r = assemble("X EQU 5\n", {"-e", "-dX"});
    EXPECT_EQ(r.err, "t.asm:1: error: Multidefined Label: X\n");
}

TEST(Definitions, FaultyOnesEndTheRun) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"-d", "1X", "t"}, "VORN: Bad definition - 1X\n"},
        {{"-d", "=3", "t"}, "VORN: Bad definition - =3\n"},
        {{"-dX;", "t"}, "VORN: Bad definition - X;\n"},
        {{"-d", "X=1 2", "t"}, "VORN: Bad definition - X=1 2 (Operand syntax error)\n"},
        {{"-d", "X=", "t"}, "VORN: Bad definition - X= (Operand value error)\n"},
        {{"-d", "X=NOWHERE", "t"}, "VORN: Bad definition - X=NOWHERE (Undefined Label)\n"},
        {{"-d", "X", "-d", "X=2", "t"}, "VORN: Bad definition - X=2 (Multidefined Label)\n"},
    };
    for (const auto& c : cases) {
        Result r = run_args(c.args, {{"t.asm", " DB 1\n"}});
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
    // A switch without its value.
    for (const char* sw : {"-d", "-i"}) {
        Result r = run_args({sw}, {});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "VORN: Usage: VORNxx [-b][-h][-l][-r][-s][-v] filename\n");
    }
}

// ---- -m ----

TEST(MakeRule, ObjectFileDependsOnTheSourceAndEveryIncludedFile) {
    const std::map<std::string, std::string> files = {
        {"inc/a.inc", " INCL b.inc\n INCL b.inc\n"},
        {"inc/b.inc", " DB 1\n"},
        {"my dir/c$#.inc", " DB 2\n"},
    };
    const std::string src = " INCL inc/a.inc\n INCL 'my dir/c$#.inc'\n";
    struct Case {
        std::vector<std::string> switches;
        std::string rule;
    };
    const Case cases[] = {
        {{"-m"}, "t.hex: t.asm inc/a.inc inc/b.inc my\\ dir/c$$\\#.inc\n"},
        {{"-M", "-b"}, "t.bin: t.asm inc/a.inc inc/b.inc my\\ dir/c$$\\#.inc\n"},
        {{"-r", "-m"}, "t.obj: t.asm inc/a.inc inc/b.inc my\\ dir/c$$\\#.inc\n"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        Result r = assemble(src, c.switches, files);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.dep, c.rule);
    }
    // Files found in -i folders and the own include directory count too.
    Result r = assemble(lines({" INCL 8051.inc", " INCL d.inc"}), {"-m", "-i", "x"}, {{"x/d.inc", "\n"}});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.dep, "t.hex: t.asm " + vorn::own_include_dir() + "/8051.inc x/d.inc\n");
}

// ---- -i and the own include directory ----

TEST(IncludeFolders, SearchOrder) {
    const std::map<std::string, std::string> files = {
        {"one/x.inc", " DB 1\n"},
        {"two/x.inc", " DB 2\n"},
        {"two/y.inc", " DB 3\n"},
        {"sub/main.inc", " INCL x.inc\n"},
        {"sub/x.inc", " DB 4\n"},
        {"Q.INC", " DB 5\n"},
        {"one/q.inc", " DB 6\n"},
        {"two/8051.inc", "P1 EQU 1\n"},
    };
    struct Case {
        std::vector<std::string> switches;
        std::string src;
        std::string bytes;
    };
    const Case cases[] = {
        {{"-i", "one", "-i", "two"}, " INCL x.inc\n", "01"},
        {{"-itwo", "-ione"}, " INCL x.inc\n", "02"},
        {{"-I", "one/", "-i", "two"}, " INCL y.inc\n", "03"},
        // Beside the including file before the folders of -i.
        {{"-i", "two"}, " INCL sub/main.inc\n", "04"},
        // The upper-case name of the older rule before the folders of -i.
        {{"-i", "one"}, " INCL q.inc\n", "05"},
        // The folders of -i before the program's own.
        {{"-i", "two"}, lines({" INCL 8051.inc", " DB P1"}), "01"},
        {{}, lines({" INCL 8051.inc", " DB P1"}), "90"},
    };
    for (const auto& c : cases) {
        Result r = assemble(c.src, c.switches, files);
        EXPECT_EQ(r.status, 0) << c.src << r.err;
        EXPECT_EQ(to_hex(hex_data(r.hex)), c.bytes) << c.src;
    }
    // Not found anywhere: the name as written.
    Result r = assemble(" INCL zz.inc\n", {"-i", "one"}, files);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "VORN: File not found - zz.inc\n");
}

// The names and values of a definition file: NAME EQU VALUE lines.
std::map<std::string, long> definitions_of(const std::string& path) {
    std::map<std::string, long> defs;
    auto text = read_file(path);
    EXPECT_TRUE(text) << path;
    if (!text) return defs;
    std::istringstream in(*text);
    std::string l;
    const std::regex row(R"(^([A-Za-z_.?@][A-Za-z0-9_.?@]*)\s+EQU\s+([0-9A-F]+)H\b.*)");
    while (std::getline(in, l)) {
        if (l.empty() || l[0] == ';') continue;
        std::smatch m;
        EXPECT_TRUE(std::regex_match(l, m, row)) << path << ": " << l;
        if (!m.empty()) {
            EXPECT_TRUE(defs.emplace(m[1], std::stol(m[2], nullptr, 16)).second) << l;
        }
    }
    return defs;
}

std::string include_path(const std::string& name) {
    return std::string(VORN_SOURCE_DIR) + "/include/" + name;
}

TEST(RegisterFiles, ValuesOfTheDataSheets) {
    struct Value {
        const char* file;
        const char* name;
        long value;
    };
    const Value values[] = {
        {"8051.inc", "P0", 0x80},     {"8051.inc", "SP", 0x81},     {"8051.inc", "PCON", 0x87},
        {"8051.inc", "TMOD", 0x89},   {"8051.inc", "TH1", 0x8D},    {"8051.inc", "SBUF", 0x99},
        {"8051.inc", "IE", 0xA8},     {"8051.inc", "IP", 0xB8},     {"8051.inc", "PSW", 0xD0},
        {"8051.inc", "ACC", 0xE0},    {"8051.inc", "B", 0xF0},      {"8051.inc", "TR0", 0x8C},
        {"8051.inc", "TF1", 0x8F},    {"8051.inc", "REN", 0x9C},    {"8051.inc", "EA", 0xAF},
        {"8051.inc", "ES", 0xAC},     {"8051.inc", "RD", 0xB7},     {"8051.inc", "PS", 0xBC},
        {"8051.inc", "CY", 0xD7},     {"8051.inc", "OV", 0xD2},     {"8051.inc", "P1.0", 0x90},
        {"8051.inc", "ACC.7", 0xE7},  {"8051.inc", "B.3", 0xF3},    {"8051.inc", "PSW.1", 0xD1},
        {"8051.inc", "SMOD", 0x80},   {"8051.inc", "IDL", 0x01},
        {"8052.inc", "T2CON", 0xC8},  {"8052.inc", "RCAP2L", 0xCA}, {"8052.inc", "RCAP2H", 0xCB},
        {"8052.inc", "TL2", 0xCC},    {"8052.inc", "TH2", 0xCD},    {"8052.inc", "TF2", 0xCF},
        {"8052.inc", "EXF2", 0xCE},   {"8052.inc", "RCLK", 0xCD},   {"8052.inc", "TCLK", 0xCC},
        {"8052.inc", "EXEN2", 0xCB},  {"8052.inc", "TR2", 0xCA},    {"8052.inc", "C_T2", 0xC9},
        {"8052.inc", "CP_RL2", 0xC8}, {"8052.inc", "ET2", 0xAD},    {"8052.inc", "PT2", 0xBD},
        {"8052.inc", "T2", 0x90},     {"8052.inc", "T2EX", 0x91},   {"8052.inc", "T2CON.7", 0xCF},
        {"8085.inc", "M5.5", 0x01},   {"8085.inc", "M6.5", 0x02},   {"8085.inc", "M7.5", 0x04},
        {"8085.inc", "MSE", 0x08},    {"8085.inc", "R7.5", 0x10},   {"8085.inc", "SOE", 0x40},
        {"8085.inc", "SOD", 0x80},    {"8085.inc", "IE", 0x08},     {"8085.inc", "I7.5", 0x40},
        {"8085.inc", "SID", 0x80},    {"8085.inc", "TRAP", 0x24},   {"8085.inc", "RST7.5", 0x3C},
        {"8048.inc", "EXTINT", 0x03}, {"8048.inc", "TIMINT", 0x07}, {"8048.inc", "BANK1", 0x18},
        {"8048.inc", "BS", 0x10},     {"8048.inc", "F0", 0x20},
    };
    std::map<std::string, std::map<std::string, long>> files;
    for (const char* f : {"8051.inc", "8052.inc", "8085.inc", "8048.inc"}) files[f] = definitions_of(include_path(f));
    for (const auto& v : values) {
        auto it = files[v.file].find(v.name);
        ASSERT_NE(it, files[v.file].end()) << v.file << " " << v.name;
        EXPECT_EQ(it->second, v.value) << v.file << " " << v.name;
    }
    // 8052.inc holds all of 8051.inc; 8051.inc has none of the 8052's own.
    for (const auto& [name, value] : files["8051.inc"]) EXPECT_EQ(files["8052.inc"].count(name) ? files["8052.inc"][name] : -1, value) << name;
    for (const char* n : {"T2CON", "TL2", "TF2", "ET2", "T2", "T2CON.0"}) EXPECT_EQ(files["8051.inc"].count(n), 0u) << n;
    // Every bit of every bit-addressable register by number.
    for (const char* reg : {"P0", "TCON", "P1", "SCON", "P2", "IE", "P3", "IP", "T2CON", "PSW", "ACC", "B"})
        for (int i = 0; i < 8; ++i) {
            std::string n = std::string(reg) + "." + std::to_string(i);
            EXPECT_EQ(files["8052.inc"][n], files["8052.inc"][reg] + i) << n;
        }
}

// d52's names of the SFRs and bits against the files: an image of MOV A,dir
// and SETB bit for every address from 80H up, disassembled.
TEST(RegisterFiles, NamesAgreeWithTheDisassembler) {
    if (!tool_ready("d52", "d52")) return;
    std::vector<std::uint8_t> image{0xF4};  // d52 takes zero bytes at the edges for unused memory
    for (int a = 0x80; a < 0x100; ++a) image.insert(image.end(), {0xE5, static_cast<std::uint8_t>(a)});
    for (int a = 0x80; a < 0x100; ++a) image.insert(image.end(), {0xD2, static_cast<std::uint8_t>(a)});
    image.push_back(0xF4);
    std::string listing = run_disassembler("d52 -b -d -n t.bin > d52.log 2>&1", image, "t.d52");
    std::map<std::string, long> d52;  // upper-case name -> address
    std::istringstream in(listing);
    std::string l;
    // "mov a,p0 ; 0001   e5 80": the name and the operand byte.
    const std::regex row(R"(^\s*(?:mov\s+a,|setb\s+)([a-z][a-z0-9_.]*)\s*;\s*[0-9a-f]{4}\s+(?:e5|d2)\s+([0-9a-f]{2})\b.*)");
    while (std::getline(in, l)) {
        std::smatch m;
        if (!std::regex_match(l, m, row)) continue;
        long addr = std::stol(m[2], nullptr, 16);
        std::string name = m[1];
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        d52[name] = addr;
    }
    ASSERT_GT(d52.size(), 100u) << listing.substr(0, 2000);
    auto ours = definitions_of(include_path("8052.inc"));
    // d52 writes CP/RL2 and C/T2 without the mark.
    ours["CPRL2"] = ours["CP_RL2"];
    ours["CT2"] = ours["C_T2"];
    const char* compared[] = {"P0", "SP", "DPL", "DPH", "PCON", "TCON", "TMOD", "TL0", "TL1", "TH0", "TH1",
                              "P1", "SCON", "SBUF", "P2", "IE", "P3", "IP", "T2CON", "RCAP2L", "RCAP2H",
                              "TL2", "TH2", "PSW", "ACC", "B", "IT0", "IE0", "IT1", "IE1", "TR0", "TF0",
                              "TR1", "TF1", "RI", "TI", "RB8", "TB8", "REN", "SM2", "SM1", "SM0", "EX0",
                              "ET0", "EX1", "ET1", "ES", "EA", "RXD", "TXD", "INT0", "INT1", "T0", "T1",
                              "WR", "RD", "PX0", "PT0", "PX1", "PT1", "PS", "CPRL2", "CT2", "TR2", "EXEN2",
                              "TCLK", "RCLK", "EXF2", "TF2", "P", "OV", "RS0", "RS1", "F0", "AC", "CY",
                              "P0.0", "P1.7", "P2.3", "ACC.7", "B.0", "PSW.1", "IE.6"};
    for (const char* n : compared) {
        ASSERT_TRUE(d52.count(n)) << n << " is not a name of d52";
        ASSERT_TRUE(ours.count(n)) << n << " is not in 8052.inc";
        EXPECT_EQ(ours[n], d52[n]) << n;
    }
}

// ---- --help, --version and the switches' spelling ----

TEST(Switches, HelpAndVersion) {
    Result r = run_args({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    std::istringstream in(r.out);
    std::string first, l;
    std::getline(in, first);
    EXPECT_EQ(first.rfind("Usage: VORNxx ", 0), 0u) << first;
    std::vector<std::string> options;
    while (std::getline(in, l)) {
        EXPECT_LE(l.size(), 80u) << l;
        std::istringstream w(l);
        std::string o;
        w >> o;
        options.push_back(o);
    }
    EXPECT_EQ(options, (std::vector<std::string>{"-b", "-d", "-e", "-h", "-i", "-l", "-m", "-r", "-s", "-v",
                                                 "--help", "--version"}));
    r = run_args({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "VORNxx Version 5.0A\n");
    EXPECT_EQ(r.err, "");
    // The first argument that is not a switch ends them; other "--" words are unknown.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--HELP"}, {"--help2"}, {"--", "t"}, {"--verbose", "t"}}) {
        r = run_args(args, {{"t.asm", "\n"}});
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.err, "VORN: Unknown Option\n") << args[0];
    }
    r = run_args({"t", "--help"}, {{"t.asm", "\n"}});
    EXPECT_EQ(r.status, 1);
}

// ---- Editors read the lines ----

TEST(Editors, VsCodeProblemMatcherPattern) {
    // The pattern README.md gives, as JavaScript reads it.
    const std::regex matcher(R"(^(.*):(\d+): (error|warning): (.*)$)");
    Result r = assemble(" INCL sub/a.inc\nEND\n", {"-e"}, {{"sub/a.inc", "\n DW OFSET\n"}});
    std::istringstream in(r.err);
    std::string l;
    std::vector<std::string> got;
    while (std::getline(in, l)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, matcher)) << l;
        got.push_back(m[1].str() + "|" + m[2].str() + "|" + m[3].str() + "|" + m[4].str());
    }
    EXPECT_EQ(got, (std::vector<std::string>{
                       "sub/a.inc|2|error|Undefined Label: OFSET",
                       "t.asm|2|warning|END in the first column is a label; a statement needs a blank before it"}));
}

TEST(Editors, VimErrorformat) {
    if (!tool_ready("vim", "vim")) return;
    fs::path dir = fs::temp_directory_path() / ("vorndiag-vim-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Result r = assemble(" INCL sub/a.inc\nEND\n", {"-e"}, {{"sub/a.inc", "\n DW OFSET\n"}});
    std::ofstream(dir / "errors.txt") << r.err;
    // The quickfix list vim reads with an errorformat (no vimrc), as
    // file|line|type|valid|text.
    auto quickfix = [&](const std::string& efm) {
        fs::remove(dir / "qf.txt");
        std::string cmd = "cd '" + dir.string() + "' && vim -es -N -u NONE -i NONE -c '" + efm +
                          "' -c 'cgetfile errors.txt' "
                          "-c 'call writefile(map(getqflist(), {_, e -> bufname(e.bufnr) . \"|\" . e.lnum . \"|\" . "
                          "e.type . \"|\" . e.valid . \"|\" . e.text}), \"qf.txt\")' -c 'qa!' </dev/null >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return read_file((dir / "qf.txt").string()).value_or("(no quickfix list)");
    };
    // Vim's default takes the file and the line; the rest is the text.
    EXPECT_EQ(quickfix("set efm&"),
              "sub/a.inc|2||1| error: Undefined Label: OFSET\n"
              "t.asm|2||1| warning: END in the first column is a label; a statement needs a blank before it\n");
    // With the two patterns README.md adds in front, the type too.
    EXPECT_EQ(quickfix("set efm& efm^=%f:%l:\\ %trror:\\ %m,%f:%l:\\ %tarning:\\ %m"),
              "sub/a.inc|2|e|1|Undefined Label: OFSET\n"
              "t.asm|2|w|1|END in the first column is a label; a statement needs a blank before it\n");
    fs::remove_all(dir);
}

// ---- The four programs ----

struct Program {
    const char* name;
    const char* nop;       // a one-byte instruction that emits 00H
    const char* bare;      // a mnemonic of this program
    const char* inc;       // its register definition file ("" for none)
    const char* use;       // statements with names of that file
    const char* use_bytes; // their bytes
};

const Program programs[] = {
    {"vorn51", "NOP", "RETI", "8051.inc", " MOV A,P1\n SETB TR0\n CLR ACC.7\n", "E5 90 D2 8C C2 E7"},
    {"vorn51", "NOP", "RETI", "8052.inc", " MOV RCAP2L,A\n SETB TR2\n JB T2EX,$\n", "F5 CA D2 CA 20 91 FD"},
    {"vornz80", "NOP", "HALT", "", "", ""},
    {"vorn48", "NOP", "RETR", "8048.inc", " JMP TIMINT\n ANL A,#BS\n", "04 07 53 10"},
    {"vorn85", "NOP", "HLT", "8085.inc", " MVI A,MSE OR M7.5\n SIM\n JMP RST7.5\n", "3E 0C 30 C3 3C 00"},
};

struct ProgramRun {
    int status = -1;
    std::string out, err;
    std::map<std::string, std::string> files;  // t.* written
};

// Runs a built program in a scratch folder holding `files`.
ProgramRun run_program(const std::string& prog, const std::string& args, const std::map<std::string, std::string>& files) {
    static int counter = 0;
    fs::path dir = fs::temp_directory_path() /
                   ("vorndiag-prog-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& [name, text] : files) {
        fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    std::string cmd = "cd '" + dir.string() + "' && '" + std::string(VORN_BINARY_DIR) + "/" + prog + "' " + args +
                      " >out.txt 2>err.txt";
    int rc = std::system(cmd.c_str());
    ProgramRun r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = read_file((dir / "out.txt").string()).value_or("");
    r.err = read_file((dir / "err.txt").string()).value_or("");
    for (const char* ext : {"hex", "bin", "lst", "d"})
        if (auto f = read_file((dir / ("t." + std::string(ext))).string())) r.files[ext] = *f;
    fs::remove_all(dir);
    return r;
}

std::string hex_bytes(const std::string& hex) { return to_hex(hex_data(hex)); }

TEST(Programs, EverySwitchOnEachProgram) {
    for (const Program& p : programs) {
        SCOPED_TRACE(std::string(p.name) + " " + p.inc);
        const std::string nop = std::string(" ") + p.nop + "\n";
        // -e: the program's own mnemonics in errors and warnings, inside an include file.
        std::string bare = std::string(p.bare) + "\n";
        ProgramRun r = run_program(p.name, "-e -l t",
                            {{"t.asm", nop + " INCL sub/a.inc\n FOO\n"}, {"sub/a.inc", nop + bare + " DW OFSET\n"}});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "sub/a.inc:2: warning: " + std::string(p.bare) +
                             " in the first column is a label; a statement needs a blank before it\n"
                             "sub/a.inc:3: error: Undefined Label: OFSET\n"
                             "t.asm:3: error: Illegal Mnemonic: FOO\n");
        ProgramRun plain = run_program(p.name, "-l t",
                                {{"t.asm", nop + " INCL sub/a.inc\n FOO\n"}, {"sub/a.inc", nop + bare + " DW OFSET\n"}});
        EXPECT_EQ(plain.files["lst"], r.files["lst"]);
        EXPECT_EQ(plain.out, r.out);
        // -b: the image moved back.
        r = run_program(p.name, "-B -e t", {{"t.asm", nop + nop + " ORG 1\n" + nop}});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.files["bin"], std::string(3, '\0'));
        EXPECT_EQ(r.err, "t.asm:3: warning: location counter moved back from 0002H to 0001H: the bytes that follow are appended\n");
        // -d with and without a value, both spellings.
        r = run_program(p.name, "-d ONE -dTWO=2 t", {{"t.asm", " IF ONE\n DB TWO\n ENDIF\n"}});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(hex_bytes(r.files["hex"]), "02");
        // -i and -m.
        r = run_program(p.name, "-m -i lib -Ilib2 t", {{"t.asm", " INCL x.inc\n"}, {"lib2/x.inc", nop}});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.files["d"], "t.hex: t.asm lib2/x.inc\n");
        // The shipped register definitions assemble clean and are found without -i.
        if (*p.inc) {
            r = run_program(p.name, "-l t", {{"t.asm", std::string(" INCL ") + p.inc + "\n" + p.use}});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(hex_bytes(r.files["hex"]), p.use_bytes);
            for (const auto& l : listing_lines(r.files["lst"])) EXPECT_EQ(l[0], ' ') << l;
        }
        // --help and --version.
        r = run_program(p.name, "--help", {});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("Usage: ", 0), 0u);
        r = run_program(p.name, "--version", {});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "VORNxx Version 5.0A\n");
    }
}

TEST(Programs, EachRegisterFileAssemblesCleanWithEveryProgram) {
    for (const char* prog : {"vorn51", "vornz80", "vorn48", "vorn85"})
        for (const char* inc : {"8051.inc", "8052.inc", "8048.inc", "8085.inc"}) {
            ProgramRun r = run_program(prog, "-e -l t", {{"t.asm", std::string(" INCL ") + inc + "\n"}});
            EXPECT_EQ(r.status, 0) << prog << " " << inc << r.err;
            EXPECT_EQ(r.err, "") << prog << " " << inc;
        }
}

TEST(Programs, RegisterErrorOfABackEnd) {
    ProgramRun r = run_program("vorn51", "-e t", {{"t.asm", " INC @R2\n"}});
    EXPECT_EQ(r.err, "t.asm:1: error: Invalid register definition\n");
}

}  // namespace

namespace {

// An expansion line is reported at the call's line in its file, with a note
// at the body line of the definition; nested expansions give a note each,
// the innermost first.
TEST(FileLine, ExpansionLinesNameTheCallAndTheBodyLine) {
    vorntest::Result r = vorntest::assemble(
        "INNER MACRO V\n DB V\n ENDM\nOUTER MACRO\n INNER 300\n FOO\n ENDM\n NOP2\n OUTER\n", {"-e"});
    EXPECT_EQ(r.err,
              "t.asm:8: error: Illegal Mnemonic: NOP2\n"
              "t.asm:9: error: Byte overflow error\n"
              "t.asm:2: note: in expansion of INNER\n"
              "t.asm:5: note: in expansion of OUTER\n"
              "t.asm:9: error: Illegal Mnemonic: FOO\n"
              "t.asm:6: note: in expansion of OUTER\n");
    EXPECT_EQ(r.status, 2);
}

}  // namespace

namespace {

// A false ASSERT's message follows its Operand value error.
TEST(FileLine, AssertMessage) {
    vorntest::Result r = vorntest::assemble(" ASSERT 0,\"too long\"\n ASSERT 0\n", {"-e"});
    EXPECT_EQ(r.err,
              "t.asm:1: error: Operand value error: too long\n"
              "t.asm:2: error: Operand value error\n");
}

}  // namespace
