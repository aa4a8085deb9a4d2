// Driver: command line, output files, the two passes and the per-line loop;
// the source reader with its stack of line sources, and the label scanner.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "vorn.h"

namespace vorn {

// ---- Driver state ----

int outflag, lstflag, symflag, vrbflag;
int pass;
int pc;
int errflag;
std::string modnam;
Stream oout, lout, sout;
Stream con_out, con_err;

std::string_view buf;
const char* cptr = "";
std::string label;
long lineseq;

namespace {

struct FatalExit {};

constexpr int STATUS_FAULTY = 2;  // the run completed with faulty lines

constexpr std::size_t CHUNK = 1 << 16;

// One source of lines on the reader's stack: a file read in large chunks,
// or lines held in memory.
struct Source {
    SourceKind kind = SourceKind::file;
    std::string name;  // the file as opened; the name of held lines
    // An expansion: its macro's name, kept by the macro subsystem while the
    // expansion stands on the stack.
    std::string_view macro;
    long lineno = 0;   // lines handed out from this source
    // A file: opened when its first line is wanted.
    std::FILE* file = nullptr;
    bool open = false;
    // One byte more than is ever read: a line in the chunk can always be
    // terminated in place.
    std::vector<char> chunk;
    std::size_t pos = 0, end = 0;
    bool eof = false;
    // Whether the chunk holds a CR or a NUL anywhere: lines of a chunk
    // without them need no scan for either.
    bool has_cr = false, has_nul = false;
    // Held lines, each with its line end.
    std::vector<std::string> lines;
    std::size_t next = 0;
    // An expansion: its last line and where that stands in the definition.
    std::string text;
    LineOrigin origin;
    bool done = false;  // ended early: dropped before the next line is read
};
std::vector<std::unique_ptr<Source>> sources;  // the stack; the main source first
std::vector<std::unique_ptr<Source>> spare;    // expansion sources kept for reuse
int file_depth;  // include files on the stack
std::size_t line_top;  // sources on the stack when the current line was read

struct RunError {
    std::string message;
    SourcePos where;
};
std::vector<RunError> run_errors;  // of pass 2

std::vector<bool> multidef;      // pass-1 lines that defined a label again
bool line_multi;                 // this line redefines its label (pass 1)
Symbol* line_label;              // label defined or read by this line

// Segment flags chosen by the switches, restored at each pass.
int sw_aseg, sw_cseg;

bool refill(Source& f, const std::string& name) {
    f.pos = 0;
    f.end = std::fread(f.chunk.data(), 1, CHUNK, f.file);
    if (f.end == 0) {
        if (std::ferror(f.file)) fatal("Unable to read file ", name);
        f.eof = true;
        return false;
    }
    f.has_cr = std::memchr(f.chunk.data(), '\r', f.end) != nullptr;
    f.has_nul = std::memchr(f.chunk.data(), '\0', f.end) != nullptr;
    return true;
}

// The line handed out last, when it stands in a chunk: the NUL written
// behind it and the byte that it replaced.
char* patched;
char patched_byte;
std::string spill;  // a line that crosses the end of a chunk
bool line_nul;      // the line handed out holds a NUL byte
bool line_expanded; // the line handed out came from an expansion

void unpatch() {
    if (patched) *patched = patched_byte;
    patched = nullptr;
}

void open_file(Source& f) {
    f.file = std::fopen(f.name.c_str(), "rb");
    struct stat st {};
    if (f.file && (fstat(fileno(f.file), &st) != 0 || S_ISDIR(st.st_mode))) {
        std::fclose(f.file);
        f.file = nullptr;
    }
    if (!f.file) fatal("File not found - ", f.name);
    f.open = true;
    if (f.chunk.empty()) f.chunk.resize(CHUNK + 1);
    f.pos = f.end = 0;
    f.eof = false;
    if (pass == 2 && vrbflag && sources.size() > 1) {
        con_out.put("Opened file ");
        con_out.put(f.name);
        con_out.put('\n');
    }
}

void close_source(Source& f) {
    if (f.file) std::fclose(f.file);
    f.file = nullptr;
    f.open = false;
    f.pos = f.end = 0;
}

void unpatch();

void close_sources() {
    unpatch();  // the line handed out last may stand in a chunk freed here
    for (auto& f : sources) close_source(*f);
    sources.clear();
    file_depth = 0;
}

// Makes buf the len characters at the chunk position: terminated in place.
void take(Source& f, std::size_t len) {
    char* start = f.chunk.data() + f.pos;
    patched = start + len;
    patched_byte = *patched;
    *patched = '\0';
    buf = std::string_view(start, len);
    line_nul = f.has_nul && std::memchr(start, '\0', len) != nullptr;
    f.pos += len;
}

// Makes buf the spilled line.
void take_spill() {
    buf = spill;
    line_nul = std::memchr(spill.data(), '\0', spill.size()) != nullptr;
}

// Reads one line of a file into buf; false at the end of the file.
bool read_file_line(Source& f) {
    spill.clear();
    for (;;) {
        if (f.pos == f.end && (f.eof || !refill(f, f.name))) {
            take_spill();
            return !spill.empty();
        }
        const char* start = f.chunk.data() + f.pos;
        std::size_t avail = f.end - f.pos;
        const void* nl = std::memchr(start, '\n', avail);
        std::size_t n = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - start) : avail;
        const void* cr = f.has_cr ? std::memchr(start, '\r', n) : nullptr;
        if (cr) {
            // A CR ends the line unless a LF follows it.
            std::size_t c = static_cast<std::size_t>(static_cast<const char*>(cr) - start);
            std::size_t len = c + 1 + (c + 1 < avail && start[c + 1] == '\n' ? 1 : 0);
            if (spill.empty() && c + 1 < avail) {
                take(f, len);
                return true;
            }
            spill.append(start, len);
            f.pos += len;
            if (f.pos == f.end && !f.eof) refill(f, f.name);
            if (len == c + 1 && f.pos < f.end && f.chunk[f.pos] == '\n') {
                spill.push_back('\n');
                ++f.pos;
            }
            take_spill();
            return true;
        }
        if (nl) {
            if (spill.empty()) {
                take(f, n + 1);
                return true;
            }
            spill.append(start, n + 1);
            f.pos += n + 1;
            take_spill();
            return true;
        }
        spill.append(start, avail);
        f.pos = f.end;
    }
}

void reset_driver() {
    outflag = lstflag = symflag = vrbflag = 0;
    pass = 0;
    pc = 0;
    errflag = 0;
    modnam.clear();
    unpatch();
    spill.clear();
    line_nul = false;
    line_expanded = false;
    buf = {};
    cptr = "";
    label.clear();
    close_sources();
    line_top = 0;
    run_errors.clear();
    lineseq = 0;
    multidef.clear();
    line_multi = false;
    line_label = nullptr;
    sw_aseg = sw_cseg = 0;
}

void close_all_quietly() {
    close_sources();
    for (Stream* s : {&oout, &lout, &sout}) {
        try {
            s->close();
        } catch (const FatalExit&) {
        }
    }
}

void assemble_line() {
    cptr = buf.data();
    operand_type = FMT_TEXT;
    error = 0;
    rflag = 0;
    if (!note.empty()) note.clear();
    byte1 = 0;
    byte = 0;
    ppc = pc;
    line_multi = false;
    line_label = nullptr;
    if (!label.empty()) label.clear();
    if (!undefined_name.empty()) undefined_name.clear();
    mnemonic_text = {};
    ++lineseq;
    bool statement = false;
    // The macro subsystem takes the lines of a body being read, and a line
    // can open a definition only with a name in its first column.
    char first = *cptr;
    if ((macro_body_open || (condflag && is_symf(first))) && macro_takes_line()) {
    } else if (first != comment1 && first != '*') {
        statement = getlabel() && *cptr != '\0';
        if (statement) getopcode();
    }
    // A NUL byte hides the rest of the line from the scanner.
    if (line_nul) error |= ERR_SYNTAX;
    // A byte emitted above FFFFH has no address.
    // (Only a line that ends past FFFFH, or wrapped, can have emitted there.)
    if (pc > ADDRESS_MAX + 1 || pc < ppc)
        if (int n = bytes_emitted(); n > 0 && ppc + n - 1 > ADDRESS_MAX) error |= ERR_RANGE;
    if (pass == 1) {
        if (line_multi) {
            if (multidef.size() <= static_cast<std::size_t>(lineseq)) multidef.resize(lineseq + 1);
            multidef[lineseq] = true;
        }
    } else if (line_label && !(error & ERR_MULTIPLE) && !label_takes_value() &&
               line_label->addr != ppc) {
        // The label moved between the passes: the statement sized differently.
        error |= ERR_MULTIPLE;
    }
    list(buf, lstflag ? &lout : nullptr);
    if (pass == 2) {
        if (error != 0) {
            ++errflag;
            con_out.flush();  // keep the console in order on a terminal
            if (diagflag)
                report_errors();
            else
                list(buf, &con_err);
            con_err.flush();
        }
        if (diagflag) check_line(statement);
        ++linenum;
    }
}

constexpr std::string_view version = "VORNxx Version 5.0A";

[[noreturn]] void usage() {
    con_out.put(version);
    con_out.put('\n');
    fatal("Usage: VORNxx [-b][-h][-l][-r][-s][-v] filename", "");
}

int run_passes(int argc, const char* const* argv) {
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const char* arg = argv[i];
        if (arg[1] == '-') {
            std::string_view word = arg + 2;
            if (word == "help") {
                print_help(con_out, version);
                return 0;
            }
            if (word == "version") {
                con_out.put(version);
                con_out.put('\n');
                return 0;
            }
            fatal("Unknown Option", "");
        }
        int letter = std::toupper(static_cast<unsigned char>(arg[1]));
        switch (letter) {
        case 'B':
            outflag = OUT_BIN;
            sw_aseg = 1, sw_cseg = 0;
            break;
        case 'H':
            outflag = OUT_HEX;
            sw_aseg = 1, sw_cseg = 0;
            break;
        case 'L':
            lstflag = 1;
            break;
        case 'R':
            outflag = OUT_REL;
            sw_aseg = 0, sw_cseg = 1;
            break;
        case 'S':
            symflag = 1;
            break;
        case 'V':
            vrbflag = 1;
            break;
        case 'E':
            diagflag = 1;
            break;
        case 'M':
            depflag = 1;
            break;
        case 'I':
        case 'D': {
            // The rest of the argument, else the next one.
            const char* value = arg[2] != '\0' ? arg + 2 : i + 1 < argc ? argv[++i] : nullptr;
            if (!value) usage();
            if (letter == 'I')
                add_include_dir(value);
            else if (!add_definition(value))
                fatal("Bad definition - ", value);
            break;
        }
        default:
            fatal("Unknown Option", "");
        }
    }
    if (argc - i != 1) usage();
    std::string name = argv[i];
    if (outflag == OUT_REL) {
        modnam = name;
        for (char& c : modnam) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::string path;
    switch (outflag) {
    case OUT_BIN:
        path = name + ".bin";
        if (!oout.create(path, true)) fatal("Unable to create binary file ", path);
        break;
    case OUT_REL:
        path = name + ".obj";
        if (!oout.create(path, true)) fatal("Unable to create object file ", path);
        break;
    default:
        path = name + ".hex";
        if (!oout.create(path, false)) fatal("Unable to create hex file ", path);
        break;
    }
    const std::string object = path;
    if (symflag) {
        path = name + ".sym";
        if (!sout.create(path, false)) fatal("Unable to create symbol file ", path);
    }
    if (lstflag) {
        path = name + ".lst";
        if (!lout.create(path, false)) fatal("Unable to create listing file ", path);
    }
    const std::string source = name + ".asm";
    con_out.put(version);
    con_out.put('\n');

    for (pass = 1; pass <= 2; ++pass) {
        con_out.put("Pass ");
        con_out.dec(pass);
        con_out.put('\n');
        condflag = 1;
        ifdepth = 0;
        aseg = sw_aseg;
        cseg = sw_cseg;
        dseg = sseg = mseg = 0;
        lineseq = 0;
        if (pass == 2) {
            f1c = f2c = f3c = 0;
            preamble(modnam);
        }
        pc = 0;
        start_pass();
        macro_start_pass();
        close_sources();
        predefine();
        push_file(source);
        while (getline()) assemble_line();
    }
    pass = 2;
    end_of_source();
    macro_end_of_source();

    for (const RunError& e : run_errors) {
        ++errflag;
        con_out.flush();
        if (diagflag) {
            put_diag(e.where, "error", e.message);
        } else {
            con_err.put("  *** ");
            con_err.put(e.message);
            con_err.put('\n');
        }
        con_err.flush();
        if (lstflag) {
            lout.put("  *** ");
            lout.put(e.message);
            lout.put('\n');
            ++line;
        }
    }
    if (lstflag) {
        while (line < linemax) {
            ++line;
            lout.put('\n');
        }
    }
    dump_sym(lout);
    dump_sym(sout);
    close_object();
    if (depflag) write_depfile(name, object, source);
    lout.flush();  // a write error is reported before the summary
    sout.flush();
    auto summary = [](Stream& s) {
        if (errflag)
            s.dec(errflag);
        else
            s.put("No");
        s.put(" error(s) found\n");
    };
    con_out.put("End of Assembly\n");
    summary(con_out);
    if (lstflag) {
        lout.put("\n\nEnd of Assembly\n");
        summary(lout);
        lout.close();
    }
    sout.close();
    return errflag ? STATUS_FAULTY : 0;
}

}  // namespace

void fatal(std::string_view msg, std::string_view name) {
    con_out.flush();
    con_err.put("VORN: ");
    con_err.put(msg);
    con_err.put(name);
    con_err.put('\n');
    con_err.flush();
    throw FatalExit{};
}

void advance_checked() {
    if (pc > PC_MASK || pc < 0) {
        pc &= PC_MASK;
        error |= ERR_RANGE;
    }
    // A relocatable segment holds 64 KiB: its offsets and length are words.
    if (outflag == OUT_REL && pc > 0xFFFF) error |= ERR_RANGE;
}

int run(int argc, const char* const* argv) {
    if (!con_out.is_open()) con_out.attach(stdout, "standard output", false);
    if (!con_err.is_open()) con_err.attach(stderr, "standard error", false);
    reset_driver();
    reset_symbols();
    reset_listing();
    reset_pseudo();
    reset_output();
    reset_diag();
    int status;
    try {
        status = run_passes(argc, argv);
        oout.close();
    } catch (const FatalExit&) {
        status = 1;
    }
    close_all_quietly();
    con_out.flush();
    con_err.flush();
    return status;
}

// ---- Source reader ----

namespace {

// getline() past its common case: every kind of source, the ends of files
// and sources, lines across chunks and lines with a CR.
bool next_line() {
    while (!sources.empty()) {
        Source& f = *sources.back();
        if (f.done) {
            pop_source();
            continue;
        }
        bool got;
        line_expanded = f.kind == SourceKind::expansion;
        if (f.kind == SourceKind::file) {
            if (!f.open) open_file(f);
            got = read_file_line(f);
        } else if (line_expanded) {
            bool nul = false;
            got = next_expansion_line(f.text, f.origin, nul);
            if (got) {
                buf = f.text;
                line_nul = nul;
            }
        } else {
            got = f.next < f.lines.size();
            if (got) {
                buf = f.lines[f.next++];
                line_nul = std::memchr(buf.data(), '\0', buf.size()) != nullptr;
            }
        }
        if (got) {
            ++f.lineno;
            cptr = buf.data();
            line_top = sources.size();
            return true;
        }
        bool was_file = f.kind == SourceKind::file;
        pop_source();
        if (sources.empty()) return false;
        if (was_file && pass == 2 && vrbflag) {
            for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
                if ((*it)->kind != SourceKind::file) continue;
                con_out.put("Continued in file ");
                con_out.put((*it)->name);
                con_out.put('\n');
                break;
            }
        }
    }
    return false;
}

}  // namespace

bool getline() {
    unpatch();
    // The common lines: the next of an open file, whole in its chunk, which
    // holds no CR; the next of an expansion.
    while (!sources.empty()) {
        Source& f = *sources.back();
        if (f.done) break;
        if (f.kind == SourceKind::file) {
            if (!f.open || f.has_cr || f.pos >= f.end) break;
            const char* start = f.chunk.data() + f.pos;
            const void* nl = std::memchr(start, '\n', f.end - f.pos);
            if (!nl) break;
            line_expanded = false;
            take(f, static_cast<std::size_t>(static_cast<const char*>(nl) - start) + 1);
        } else if (f.kind == SourceKind::expansion) {
            bool nul = false;
            if (!next_expansion_line(f.text, f.origin, nul)) {
                pop_source();
                continue;
            }
            line_expanded = true;
            buf = f.text;
            line_nul = nul;
        } else {
            break;
        }
        ++f.lineno;
        cptr = buf.data();
        line_top = sources.size();
        return true;
    }
    return next_line();
}

void push_file(std::string name) {
    auto f = std::make_unique<Source>();
    f->kind = SourceKind::file;
    f->name = std::move(name);
    if (!sources.empty()) ++file_depth;
    sources.push_back(std::move(f));
}

void push_lines(std::string name, std::vector<std::string> lines) {
    auto f = std::make_unique<Source>();
    f->kind = SourceKind::lines;
    f->name = std::move(name);
    f->lines = std::move(lines);
    sources.push_back(std::move(f));
}

void push_expansion(std::string_view name) {
    std::unique_ptr<Source> f;
    if (spare.empty()) {
        f = std::make_unique<Source>();
        f->kind = SourceKind::expansion;
    } else {
        f = std::move(spare.back());
        spare.pop_back();
    }
    f->macro = name;
    f->lineno = 0;
    f->origin = {};
    f->done = false;
    sources.push_back(std::move(f));
}

void end_sources(std::size_t from) {
    for (std::size_t i = from; i < sources.size(); ++i) sources[i]->done = true;
}

bool expanded_line() { return line_expanded; }

void pop_source() {
    if (sources.empty()) return;
    Source& f = *sources.back();
    if (f.kind == SourceKind::expansion) {
        // Its last line stays valid until the next line is read.
        spare.push_back(std::move(sources.back()));
        sources.pop_back();
        return;
    }
    if (f.kind == SourceKind::file && sources.size() > 1) --file_depth;
    unpatch();  // the line handed out last may stand in this source's chunk
    close_source(f);
    sources.pop_back();
}

std::size_t source_depth() { return sources.size(); }

std::size_t line_depth() { return std::min(line_top, sources.size()); }

SourceInfo source_info(std::size_t i) {
    if (i >= sources.size()) return {};
    const Source& f = *sources[i];
    return {f.kind, f.kind == SourceKind::expansion ? f.macro : std::string_view(f.name), f.lineno, f.origin};
}

SourcePos current_pos() {
    for (auto it = sources.rbegin(); it != sources.rend(); ++it)
        if ((*it)->kind == SourceKind::file) return {(*it)->name, (*it)->lineno};
    return {};
}

void run_error(std::string_view message, const SourcePos& where) {
    if (pass != 2) return;
    run_errors.push_back({std::string(message), where});
}

namespace {

// A regular file that can be opened for reading.
bool readable_file(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

std::string directory_of(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

}  // namespace

std::string find_include(std::string_view written, std::string_view upper) {
    // "\" separates directories as "/" does.
    std::string name(written);
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty()) return {};
    std::vector<std::string> tries{name};
    if (name.front() != '/') {
        std::string dir = directory_of(current_pos().file);
        if (!dir.empty()) tries.push_back(dir + name);
    }
    // Sources written for the upper-case rule.
    if (!upper.empty()) {
        tries.emplace_back(upper);
        std::string slashed(upper);
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        tries.push_back(std::move(slashed));
    }
    if (name.front() != '/')
        for (const std::string& dir : include_dirs())
            tries.push_back(dir.empty() || dir.back() == '/' ? dir + name : dir + '/' + name);
    for (const std::string& t : tries)
        if (readable_file(t)) return t;
    return {};
}

void include_file(std::string_view written, std::string_view upper) {
    if (file_depth >= MAX_INCLUDE) fatal("Files nested too deeply", "");
    std::string path = find_include(written, upper);
    if (path.empty()) fatal("File not found - ", written);
    if (depflag) note_dependency(path);
    push_file(std::move(path));
}

int getlabel() {
    if (is_symf(*cptr)) {
        std::uint32_t hash;
        label = parse_sym(hash);
        if (condflag) {
            Symbol* s = find_sym(label, hash);
            if (pass == 1) {
                if (!s) {
                    s = enter_sym(label, hash);
                    s->addr = pc;
                    s->seg = segment();
                    s->defline = lineseq;
                } else if (s->flag & SYM_UNDEF) {
                    s->addr = pc;
                    s->flag &= ~SYM_UNDEF;
                    s->seg = segment();
                    s->defline = lineseq;
                } else {
                    error |= ERR_MULTIPLE;
                    line_multi = true;
                }
            } else if (static_cast<std::size_t>(lineseq) < multidef.size() && multidef[lineseq]) {
                error |= ERR_MULTIPLE;
            }
            line_label = s;
        }
        if (*cptr == ':') ++cptr;
    }
    whitespace();
    return *cptr != comment1;
}

void label_not_redefined() { line_multi = false; }

}  // namespace vorn
