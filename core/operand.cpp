// Statement dispatch: the mnemonic, the back end's table first, then the
// pseudo-operation table.
#include "vorn.h"

namespace vorn {

std::string_view mnemonic_text;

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
    const PseudoOp* op = pseudo_op(code);
    if (!op) return;
    skip_check = false;
    op->handler();
    if (!(op->flags & PSEUDO_FREE_TEXT) && !skip_check) endstmt();
}

}  // namespace

void rest_ignored() { skip_check = true; }

void endstmt() {
    whitespace();
    if (*cptr != '\0' && *cptr != comment1) error |= ERR_SYNTAX;
}

bool is_statement_name(std::string_view name) {
    if (name.empty() || name.size() > MNEMONIC_MAX) return false;
    std::array<char, MNEMONIC_MAX> word;
    for (std::size_t i = 0; i < name.size(); ++i) {
        word[i] = mnemonic_char[static_cast<unsigned char>(name[i])];
        if (word[i] == 0) return false;
    }
    std::string_view mnem(word.data(), name.size());
    if (getopcodex(mnem) || getpcode(mnem)) return true;
    return mnem.front() == '.' && getpcode(mnem.substr(1));
}

void getopcode() {
    whitespace();
    const char* start = cptr;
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
    mnemonic_text = std::string_view(start, static_cast<std::size_t>(cptr - start));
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
        if (call_macro(start)) return;
        error |= ERR_MNEMONIC;
        return;
    }
    operand_type = FMT_SKIP;
    int code = look.code ? look.code : look.dotted;
    const PseudoOp* op = pseudo_op(code);
    // Inside a skipped body only the words that open and close bodies count.
    if (op && (op->flags & PSEUDO_WHEN_OFF) && (!macro_skipping() || (op->flags & PSEUDO_BODY))) pseudo(code);
}

}  // namespace vorn
