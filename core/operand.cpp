// Statement dispatch: the mnemonic, the back end's table first, then the
// pseudo-operation table.
#include "vorn.h"

namespace vorn {

namespace {

constexpr std::size_t MNEMONIC_MAX = 7;

// Lookups of a mnemonic: back-end row, pseudo-operation code, and the code of
// the name without its leading dot. Remembered per name (the tables never
// change), so every line costs one hash lookup.
struct Lookup {
    int row;
    int code;
    int dotted;
};
constexpr std::size_t MEMO_MAX = 4096;
struct Remembered {
    std::string name;
    Lookup look;
};
std::vector<Remembered> remembered;
struct RememberedName {
    std::string_view operator()(std::size_t i) const { return remembered[i].name; }
};
NameIndex<std::size_t, RememberedName> memo;

// Pseudo-operations by code (1-based slot); codes 1-5 run while assembly is off.
constexpr std::array<std::string_view, 30> ptab = {
    "IF",     "ELSE", "ENDIF", "COND", "ENDC", "CMT",    "DB",     "DEFB", "DEFS",   "DEFW",
    "DW",     "DS",   "END",   "EQU",  "EXTERN", "INCL", "ORG",    "PAGE", "PUBLIC", "SET",
    "SPC",    "TITLE", "DEFL", "DEFM", "DEFINE", "IFDEF", "ASEG",  "CSEG", "DSEG",   "TEXT"};

constexpr int PS_TITLE = 22;
constexpr int PS_CMT = 6;
constexpr int PS_DEFM = 24;
constexpr int PS_LAST_COND = 5;
constexpr int PS_IFDEF = 26;

bool is_mnemonic_char(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.';
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool skip_check;

bool is_alnum(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Runs a pseudo-operation and the leftover check for the operands it read.
void pseudo(int code) {
    skip_check = false;
    do_pseudo(code);
    if (code != PS_TITLE && code != PS_CMT && code != PS_DEFM && !skip_check) endstmt();
}

}  // namespace

int getpcode(std::string_view name) {
    for (std::size_t i = 0; i < ptab.size(); ++i)
        if (ptab[i] == name) return static_cast<int>(i) + 1;
    return 0;
}

void rest_ignored() { skip_check = true; }

void endstmt() {
    whitespace();
    if (*cptr != '\0' && *cptr != comment1) error |= ERR_SYNTAX;
}

void getopcode() {
    whitespace();
    std::array<char, MNEMONIC_MAX> word;
    std::size_t len = 0;
    while (is_mnemonic_char(*cptr)) {
        word[len++] = upper(*cptr++);
        if (len == MNEMONIC_MAX) {
            while (is_alnum(*cptr)) ++cptr;
            break;
        }
    }
    std::string_view mnem(word.data(), len);
    const std::size_t* found = memo.find(mnem);
    Lookup look;
    if (found) {
        look = remembered[*found].look;
    } else {
        std::string_view rest = mnem;
        bool dotted = !rest.empty() && rest.front() == '.';
        if (dotted) rest.remove_prefix(1);
        look = {getopcodex(mnem), getpcode(mnem), dotted ? getpcode(rest) : 0};
        if (remembered.size() < MEMO_MAX) {
            remembered.push_back({std::string(mnem), look});
            memo.insert(remembered.size() - 1);
        }
    }
    if (condflag) {
        if (look.row) {
            getoperandx(look.row - 1);
            endstmt();
            return;
        }
        int code = look.dotted ? look.dotted : look.code;
        if (code != 0) {
            pseudo(code);
            return;
        }
        error = ERR_MNEMONIC;
        return;
    }
    operand_type = FMT_SKIP;
    int code = look.code ? look.code : look.dotted;
    if ((code >= 1 && code <= PS_LAST_COND) || code == PS_IFDEF) pseudo(code);
}

}  // namespace vorn
