// Binary image writer: the emitted bytes as a flat image from the first
// emitted byte on; forward gaps are filled with zero bytes.
#include <algorithm>

#include "vorn.h"

namespace vorn {

namespace {

// The image covers the 64 KiB address space: gaps are filled up to here only.
constexpr int IMAGE_END = ADDRESS_MAX + 1;

bool image_started;  // bytes written in this pass
// A break that moved the location counter below the end of the image: the
// bytes after it are appended, at offsets that no longer match their
// addresses (warned with -e when bytes follow).
bool moved_back;
int back_from, back_to;
SourcePos back_at;

// Bytes go into the image.
void writing() {
    if (moved_back) {
        moved_back = false;
        char text[96];
        std::snprintf(text, sizeof text,
                      "location counter moved back from %04XH to %04XH: the bytes that follow are appended",
                      static_cast<unsigned>(back_from), static_cast<unsigned>(back_to));
        warn_at(back_at, text);
    }
    image_started = true;
}

}  // namespace

void b_preamble() {
    image_started = moved_back = false;
}

void b_bytout(int b) {
    // No address above FFFFH: such a byte is not written (its line shows A).
    if (pass == 2 && opc <= ADDRESS_MAX) {
        writing();
        oout.put(static_cast<char>(b));
    }
    opc = (opc + 1) & PC_MASK;
}

void b_wrdout(int w) {
    b_bytout(w & 0xFF);
    b_bytout((w >> 8) & 0xFF);
}

void b_brkout() {
    if (pc == opc) return;
    if (pass == 2 && diagflag && image_started && pc < opc) {
        moved_back = true;
        back_from = opc, back_to = pc;
        back_at = line_pos();
    }
    if (opc != 0 && pass == 2 && opc < pc && opc < IMAGE_END) {
        writing();
        oout.fill('\0', static_cast<std::size_t>(std::min(pc, IMAGE_END) - opc));
    }
    opc = pc;
}

void b_endrcd() {}

}  // namespace vorn
