// Intel HEX writer: data records of up to 16 bytes; the end record is
// written once, when the object file is closed.
#include "vorn.h"

namespace vorn {

namespace {

constexpr int RECORD_MAX = 16;
constexpr int TYPE_DATA = 0x00;
constexpr int TYPE_EOF = 0x01;

std::array<std::uint8_t, RECORD_MAX> record;
int bytcnt;
int pcrcd;
int start_addr;

}  // namespace

void h_putrcd(int type) {
    pcrcd &= 0xFFFF;
    if (pass == 2) {
        // ":" count address type data checksum, all in upper-case hex.
        static constexpr char digits[] = "0123456789ABCDEF";
        std::array<char, 1 + 2 * (4 + RECORD_MAX + 1) + 1> text;
        std::size_t n = 0;
        int sum = 0;
        auto put = [&](int b) {
            sum += b;
            text[++n] = digits[(b >> 4) & 0xF];
            text[++n] = digits[b & 0xF];
        };
        text[0] = ':';
        put(bytcnt);
        put(pcrcd >> 8);
        put(pcrcd & 0xFF);
        put(type);
        for (int i = 0; i < bytcnt; ++i) put(record[i]);
        put(-sum & 0xFF);
        text[++n] = '\n';
        oout.put(std::string_view(text.data(), n + 1));
    }
    bytcnt = 0;
    pcrcd = opc;
}

void h_preamble() {
    bytcnt = 0;
    pcrcd = 0;
    start_addr = 0;
}

namespace {

void put_byte(int b) {
    // No address above FFFFH: such a byte is not written (its line shows A).
    if (opc > ADDRESS_MAX) {
        opc = (opc + 1) & PC_MASK;
        if (bytcnt == RECORD_MAX) h_putrcd(TYPE_DATA);
        return;
    }
    record[static_cast<std::size_t>(bytcnt++)] = static_cast<std::uint8_t>(b);
    ++opc;
    // No record crosses FFFFH.
    if (bytcnt == RECORD_MAX || opc > ADDRESS_MAX) h_putrcd(TYPE_DATA);
}

}  // namespace

void h_bytout(int b) { put_byte(b); }

void h_wrdout(int w) {
    put_byte(w & 0xFF);
    put_byte((w >> 8) & 0xFF);
}

void h_brkout() {
    if (pc == opc) return;
    if (bytcnt) h_putrcd(TYPE_DATA);
    opc = pcrcd = pc;
}

void h_endrcd(int kind, int addr) {
    if (pass != 2) return;
    if (bytcnt) h_putrcd(TYPE_DATA);
    if (kind) start_addr = addr;
}

void h_close() {
    if (bytcnt) h_putrcd(TYPE_DATA);
    pcrcd = start_addr;
    h_putrcd(TYPE_EOF);
}

}  // namespace vorn
