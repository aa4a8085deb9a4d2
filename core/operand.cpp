// Statement dispatch: the mnemonic, the back end's table first, then the
// pseudo-operation table.
#include "vorn.h"

namespace vorn {

namespace {

constexpr std::size_t MNEMONIC_MAX = 7;

// Lookups of a mnemonic: back-end row, pseudo-operation code, and the code of
// the name without its leading dot. Remembered per name (the tables never
// change), keyed by the name packed into one word, so a line costs one probe.
struct Lookup {
    int row;
    int code;
    int dotted;
};
struct MemoSlot {
    std::uint64_t key = 0;  // 0: empty
    Lookup look{};
};
constexpr std::size_t MEMO_MAX = 4096;
constexpr int MEMO_BITS = 13;  // twice MEMO_MAX slots
std::array<MemoSlot, std::size_t{1} << MEMO_BITS> memo;
std::size_t memo_count;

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

// A mnemonic's characters mapped to upper case; 0 for any other.
constexpr std::array<char, 256> mnemonic_char = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.') t[c] = static_cast<char>(c);
        if (c >= 'a' && c <= 'z') t[c] = static_cast<char>(c - 'a' + 'A');
    }
    return t;
}();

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
    // The name packed into one word: up to seven characters and the length.
    std::uint64_t key = 0;
    std::size_t len = 0;
    while (char c = mnemonic_char[static_cast<unsigned char>(*cptr)]) {
        key |= static_cast<std::uint64_t>(static_cast<unsigned char>(c)) << (8 * len);
        ++cptr;
        if (++len == MNEMONIC_MAX) {
            while (is_alnum(*cptr)) ++cptr;
            break;
        }
    }
    key |= static_cast<std::uint64_t>(len + 1) << 56;  // never 0
    std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - MEMO_BITS));
    while (memo[slot].key != 0 && memo[slot].key != key) slot = (slot + 1) & (memo.size() - 1);
    Lookup look;
    if (memo[slot].key == key) {
        look = memo[slot].look;
    } else {
        std::array<char, MNEMONIC_MAX> word;
        for (std::size_t i = 0; i < len; ++i) word[i] = static_cast<char>(key >> (8 * i));
        std::string_view mnem(word.data(), len);
        std::string_view rest = mnem;
        bool dotted = !rest.empty() && rest.front() == '.';
        if (dotted) rest.remove_prefix(1);
        look = {getopcodex(mnem), getpcode(mnem), dotted ? getpcode(rest) : 0};
        if (memo_count < MEMO_MAX) {
            memo[slot] = {key, look};
            ++memo_count;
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
        error |= ERR_MNEMONIC;
        return;
    }
    operand_type = FMT_SKIP;
    int code = look.code ? look.code : look.dotted;
    if ((code >= 1 && code <= PS_LAST_COND) || code == PS_IFDEF) pseudo(code);
}

}  // namespace vorn
