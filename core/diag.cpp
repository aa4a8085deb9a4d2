// Messages in file:line form (-e) with their warnings, the include folders
// (-i and the program's own), definitions before the first line (-d) and
// the make rule of the files read (-m).
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "vorn.h"

// The program's own include directory relative to the folder of the
// installed program (set by the build from the install layout).
#ifndef VORN_INCLUDE_RELATIVE
#define VORN_INCLUDE_RELATIVE "../share/vorn/include"
#endif

namespace vorn {

int diagflag, depflag;

namespace {

constexpr std::string_view installed_include = VORN_INCLUDE_RELATIVE;
constexpr std::string_view build_include = "include";  // beside the program in the build tree

struct Definition {
    std::string name, value;
};
std::vector<std::string> incdirs;       // -i, in order
std::vector<Definition> definitions;    // -d, in order
std::string definition_line;            // the line a definition is read from
std::vector<std::string> dependencies;  // files INCL opened, in order
bool end_warned;                        // bytes after END reported

// One line of the switch list of --help.
struct HelpRow {
    std::string_view option, text;
};
constexpr std::array<HelpRow, 12> help_rows = {{
    {"-b", "write a binary image (filename.bin)"},
    {"-d name[=value]", "define name as EQU would, value 1 when omitted; repeatable"},
    {"-e", "errors and warnings as file:line: messages on standard error"},
    {"-h", "write Intel HEX (filename.hex), the default"},
    {"-i dir", "look for INCL files in dir too; repeatable"},
    {"-l", "write a listing (filename.lst)"},
    {"-m", "write a make rule of the files read (filename.d)"},
    {"-r", "write a relocatable object module (filename.obj)"},
    {"-s", "write the symbol table (filename.sym)"},
    {"-v", "verbose: marker and message lines, include files opened"},
    {"--help", "print this text"},
    {"--version", "print the version line"},
}};

bool is_directory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The Illegal Mnemonic's name as written: the mnemonic read, or the word at
// the statement's start when no mnemonic character stood there.
std::string_view written_mnemonic() {
    std::string_view m = mnemonic_text;
    if (!m.empty() || m.data() == nullptr) return m;
    const char* end = m.data();
    while (*end != '\0' && !is_white(*end) && *end != comment1) ++end;
    return {m.data(), static_cast<std::size_t>(end - m.data())};
}

// The name at fault that follows the message of an error bit.
std::string_view name_at_fault(int bit) {
    switch (bit) {
    case ERR_UNDEFINED: return undefined_name;
    case ERR_MULTIPLE: return label;
    case ERR_MNEMONIC: return written_mnemonic();
    default: return {};
    }
}

// Where the line that the held-lines source at index i handed out last was
// written: an expansion's line in its definition; for other held lines the
// file line that pushed them.
SourcePos body_pos(std::size_t i) {
    SourceInfo held = source_info(i);
    if (held.origin.line > 0) return {std::string(held.origin.file), held.origin.line};
    while (i-- > 0) {
        SourceInfo s = source_info(i);
        if (s.kind == SourceKind::file) return {std::string(s.name), s.line};
    }
    return {};
}

std::string diag_text(const SourcePos& at, std::string_view kind, std::string_view message) {
    std::string t = at.file;
    t += ':';
    t += std::to_string(at.line);
    t += ": ";
    t += kind;
    t += ": ";
    t += message;
    t += '\n';
    return t;
}

// A file name in a make rule: blanks, "#" and "$" quoted.
std::string make_word(std::string_view path) {
    std::string w;
    for (char c : path) {
        if (c == '$')
            w += "$$";
        else if (c == ' ' || c == '\t' || c == '#')
            w += '\\', w += c;
        else
            w += c;
    }
    return w;
}

void put_notes(const std::vector<std::string>& notes) {
    for (const std::string& n : notes) con_err.put(n);
}

}  // namespace

void reset_diag() {
    diagflag = depflag = 0;
    incdirs.clear();
    definitions.clear();
    dependencies.clear();
    end_warned = false;
}

// ---- Switches ----

void add_include_dir(std::string dir) { incdirs.push_back(std::move(dir)); }

bool add_definition(std::string text) {
    std::size_t eq = text.find('=');
    Definition d{text.substr(0, eq), eq == std::string::npos ? "1" : text.substr(eq + 1)};
    if (d.name.empty() || !is_symf(static_cast<unsigned char>(d.name[0]))) return false;
    for (char c : d.name)
        if (!is_sym(static_cast<unsigned char>(c))) return false;
    definitions.push_back(std::move(d));
    return true;
}

void print_help(Stream& s, std::string_view version) {
    s.put("Usage: ");
    s.put(version.substr(0, version.find(' ')));
    s.put(" [-b][-e][-h][-l][-m][-r][-s][-v][-d name[=value]][-i dir] filename\n");
    for (const HelpRow& r : help_rows) {
        s.put("  ");
        s.ljust(r.option, 17);
        s.put(r.text);
        s.put('\n');
    }
}

// ---- Include folders ----

const std::string& own_include_dir() {
    static const std::string dir = [] {
        std::string exe(4096, '\0');
        ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= exe.size()) return std::string();
        exe.resize(static_cast<std::size_t>(n));
        std::string bindir = exe.substr(0, exe.rfind('/') + 1);
        for (std::string_view sub : {installed_include, build_include}) {
            std::string d = bindir + std::string(sub);
            // Named without "..": /usr/share/vorn/include, not /usr/bin/../share/...
            if (is_directory(d)) return std::filesystem::path(d).lexically_normal().string();
        }
        return std::string();
    }();
    return dir;
}

std::vector<std::string> include_dirs() {
    std::vector<std::string> dirs = incdirs;
    if (!own_include_dir().empty()) dirs.push_back(own_include_dir());
    return dirs;
}

// ---- Definitions ----

void predefine() {
    for (const Definition& d : definitions) {
        definition_line = d.name + " EQU " + d.value + "\n";
        buf = definition_line;
        cptr = buf.data();
        operand_type = FMT_TEXT;
        error = rflag = 0;
        byte = byte1 = 0;
        ppc = pc;
        label.clear();
        undefined_name.clear();
        if (getlabel() && *cptr != '\0') getopcode();
        // A name the source defines later is known on pass 2 only.
        int faults = pass == 1 ? error & ~ERR_UNDEFINED : error;
        if (faults == 0) continue;
        int bit = faults & -faults;
        fatal("Bad definition - ", d.name + "=" + d.value + " (" + std::string(error_text(bit)) + ")");
    }
}

// ---- Messages ----

SourcePos line_pos() {
    for (std::size_t i = line_depth(); i-- > 0;) {
        SourceInfo s = source_info(i);
        if (s.kind == SourceKind::file) return {std::string(s.name), s.line};
    }
    return {};
}

std::vector<std::string> expansion_notes() {
    std::vector<std::string> notes;
    for (std::size_t i = line_depth(); i-- > 0;) {
        SourceInfo s = source_info(i);
        if (s.kind == SourceKind::file) break;
        notes.push_back(diag_text(body_pos(i), "note", "in expansion of " + std::string(s.name)));
    }
    return notes;
}

void put_diag(const SourcePos& at, std::string_view kind, std::string_view message) {
    con_err.put(diag_text(at, kind, message));
}

void report_errors() {
    SourcePos at = line_pos();
    std::vector<std::string> notes = expansion_notes();
    for (int bit = 1; bit <= error && bit <= 0x8000; bit <<= 1) {
        if (!(error & bit)) continue;
        std::string message(error_text(bit));
        if (message.empty()) continue;
        std::string_view name = name_at_fault(bit);
        if (!name.empty()) {
            message += ": ";
            message += name;
        }
        // A line's own message (ASSERT) follows the error it raised.
        if (bit == ERR_VALUE && !note.empty()) {
            message += ": ";
            message += note;
        }
        put_diag(at, "error", message);
        put_notes(notes);
    }
}

void warn_at(const SourcePos& at, std::string_view message) {
    if (!diagflag || pass != 2) return;
    con_out.flush();
    put_diag(at, "warning", message);
    con_err.flush();
}

void warn(std::string_view message) {
    if (!diagflag || pass != 2) return;
    con_out.flush();
    put_diag(line_pos(), "warning", message);
    put_notes(expansion_notes());
    con_err.flush();
}

void check_line(bool statement) {
    // A mnemonic in the first column, alone: a label, not a statement.
    if (!statement && condflag && !label.empty()) {
        const char* end = buf.data();
        while (is_sym(static_cast<unsigned char>(*end))) ++end;
        std::string_view name(buf.data(), static_cast<std::size_t>(end - buf.data()));
        if (*end != ':' && is_statement_name(name))
            warn(std::string(name) + " in the first column is a label; a statement needs a blank before it");
    }
    if (!end_warned && after_end() && bytes_emitted() > 0) {
        end_warned = true;
        warn("bytes emitted after END");
    }
}

// ---- Make rule ----

void note_dependency(const std::string& path) {
    for (const std::string& d : dependencies)
        if (d == path) return;
    dependencies.push_back(path);
}

void write_depfile(const std::string& name, const std::string& target, const std::string& source) {
    std::string path = name + ".d";
    Stream s;
    if (!s.create(path, false)) fatal("Unable to create dependency file ", path);
    s.put(make_word(target));
    s.put(": ");
    s.put(make_word(source));
    for (const std::string& d : dependencies) {
        s.put(' ');
        s.put(make_word(d));
    }
    s.put('\n');
    s.close();
}

}  // namespace vorn
