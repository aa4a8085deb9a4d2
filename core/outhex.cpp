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
    int sum = bytcnt + (pcrcd >> 8) + (pcrcd & 0xFF) + type;
    for (int i = 0; i < bytcnt; ++i) sum += record[i];
    if (pass == 2) {
        oout.put(':');
        oout.hex(static_cast<std::uint32_t>(bytcnt), 2);
        oout.hex(static_cast<std::uint32_t>(pcrcd), 4);
        oout.hex(static_cast<std::uint32_t>(type), 2);
        for (int i = 0; i < bytcnt; ++i) oout.hex(record[i], 2);
        oout.hex(static_cast<std::uint32_t>(-sum & 0xFF), 2);
        oout.put('\n');
    }
    bytcnt = 0;
    pcrcd = opc;
}

void h_preamble() {
    bytcnt = 0;
    pcrcd = 0;
    start_addr = 0;
}

void h_bytout(int b) {
    record[bytcnt++] = static_cast<std::uint8_t>(b);
    opc = (opc + 1) & PC_MASK;
    if (bytcnt == RECORD_MAX) h_putrcd(TYPE_DATA);
}

void h_wrdout(int w) {
    h_bytout(w & 0xFF);
    h_bytout((w >> 8) & 0xFF);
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
