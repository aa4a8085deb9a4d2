// Object output dispatcher: forwards bytes, words and breaks to the writer
// of the selected object form.
#include "vorn.h"

namespace vorn {

int opc;

void reset_output() {
    opc = 0;
    h_preamble();
    b_preamble();
    reset_relocatable();
    f1c = f2c = f3c = 0;
}

namespace {

// On pass 1 the HEX and binary writers keep only their output counter:
// they start anew on pass 2 (the relocatable writer measures its segments).
bool counting_only() { return pass == 1 && outflag != OUT_REL; }

}  // namespace

void bytout(int b) {
    if (counting_only()) {
        opc = (opc + 1) & PC_MASK;
        return;
    }
    switch (outflag) {
    case OUT_BIN: b_bytout(b & 0xFF); break;
    case OUT_REL: r_bytout(b & 0xFF); break;
    default: h_bytout(b & 0xFF); break;
    }
}

void wrdout(int w) {
    if (counting_only()) {
        opc = (opc + 2) & PC_MASK;
        return;
    }
    switch (outflag) {
    case OUT_BIN: b_wrdout(w & 0xFFFF); break;
    case OUT_REL: r_wrdout(w & 0xFFFF); break;
    default: h_wrdout(w & 0xFFFF); break;
    }
}

void brkout() {
    switch (outflag) {
    case OUT_BIN: b_brkout(); break;
    case OUT_REL: r_brkout(); break;
    default: h_brkout(); break;
    }
}

void endrcd(int kind, Field addr) {
    switch (outflag) {
    case OUT_BIN: b_endrcd(); break;
    case OUT_REL: r_endrcd(kind, addr); break;
    default: h_endrcd(kind, addr); break;
    }
}

void preamble(const std::string& name) {
    opc = 0;
    switch (outflag) {
    case OUT_BIN: b_preamble(); break;
    case OUT_REL: r_preamble(name); break;
    default: h_preamble(); break;
    }
}

char tflag() { return outflag == OUT_REL ? r_tflag() : ' '; }

void settle_statement() {
    if (outflag != OUT_REL) return;
    if (relocation_lost()) error |= ERR_SEGMENT;
    r_settle();
}

void close_object() {
    switch (outflag) {
    case OUT_REL: r_close(); break;
    case OUT_HEX: h_close(); break;
    default: break;
    }
    oout.close();
}

}  // namespace vorn
