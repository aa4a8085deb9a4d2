// One small macro on each program: the test is built once per back end
// (VORN_BACKEND names it) and assembles that processor's case.
#include <gtest/gtest.h>

#include <string_view>

#include "harness.h"

using namespace vorntest;

namespace {

struct CpuCase {
    std::string_view backend;
    const char* source;
    const char* bytes;  // from the processor's published instruction set
};

// Each: a macro with a parameter and a LOCAL label, called twice.
constexpr CpuCase cases[] = {
    // 8051: MOV Rn,#data 78+n; MOV A,Rn E8+n; LJMP addr16 02 hi lo.
    {"o8051",
     "LOADR   MACRO   N,V\n"
     "        LOCAL   HERE\n"
     "HERE:   MOV     R&N,#V\n"
     "        MOV     A,R&N\n"
     "        LJMP    HERE\n"
     "        ENDM\n"
     "        LOADR   3,12H\n"
     "        LOADR   7,<34H>\n",
     "7B 12 EB 02 00 00 7F 34 EF 02 00 06"},
    // Z80: LD rr,nn 01/11/21 lo hi; LD A,(nn) 3A; JR e 18 (e from the next byte).
    {"oz80",
     "LD16    MACRO   RR,V\n"
     "        LOCAL   HERE\n"
     "HERE:   LD      RR,V\n"
     "        JR      HERE\n"
     "        ENDM\n"
     "        LD16    BC,1234H\n"
     "        LD16    HL,<5+1>\n",
     "01 34 12 18 FB 21 06 00 18 FB"},
    // 8048: MOV A,#data 23; ADD A,Rr 68+r; JMP addr11 04 (page 0).
    {"o8048",
     "ADDI    MACRO   R,V\n"
     "        LOCAL   HERE\n"
     "HERE:   MOV     A,#V\n"
     "        ADD     A,R\n"
     "        JMP     HERE\n"
     "        ENDM\n"
     "        ADDI    R3,5\n"
     "        ADDI    R0,'A'\n",
     "23 05 6B 04 00 23 41 68 04 05"},
    // 8085: MVI r 06+8r; JMP C3 lo hi.
    {"o8085",
     "LOADI   MACRO   R,V\n"
     "        LOCAL   HERE\n"
     "HERE:   MVI     R,V\n"
     "        JMP     HERE\n"
     "        ENDM\n"
     "        LOADI   A,10H\n"
     "        LOADI   C,20H\n",
     "3E 10 C3 00 00 0E 20 C3 05 00"},
};

// The data bytes of a relocatable module's content records, in file order.
std::vector<std::uint8_t> content_bytes(const std::vector<std::uint8_t>& obj) {
    std::vector<std::uint8_t> data;
    for (std::size_t p = 0; p + 3 <= obj.size();) {
        std::size_t len = obj[p + 1] + 256u * obj[p + 2];
        if (len < 1 || p + 3 + len > obj.size()) break;
        // Type 06: segment, offset (two bytes), data, checksum.
        if (obj[p] == 0x06 && len > 4) data.insert(data.end(), obj.begin() + p + 6, obj.begin() + p + 2 + len);
        p += 3 + len;
    }
    return data;
}

TEST(MacroOnEachProgram, SmallMacroAssembles) {
    const CpuCase* c = nullptr;
    for (const auto& k : cases)
        if (k.backend == VORN_BACKEND) c = &k;
    ASSERT_NE(c, nullptr) << VORN_BACKEND;
    for (const char* form : {"-h", "-b", "-r"}) {
        Result r = assemble(c->source, {form, "-l"});
        if (std::string_view(VORN_BACKEND) == "o8048" && std::string_view(form) == "-r") {
            // The 8048's JMP holds address bits in its opcode: no module can
            // link it (S on each expanded JMP line, nothing else).
            EXPECT_EQ(r.status, 2);
            for (const auto& l : listing_lines(r.lst))
                EXPECT_EQ(l[0], l[6] == '+' && l.find("JMP") != std::string::npos ? 'S' : ' ') << l;
            continue;
        }
        EXPECT_EQ(r.status, 0) << form << r.err;
        EXPECT_EQ(r.err, "") << form;
        for (const auto& l : listing_lines(r.lst)) EXPECT_EQ(l[0], ' ') << l;
        std::string_view f = form;
        if (f == "-h") {
            EXPECT_EQ(to_hex(hex_data(r.hex)), c->bytes);
        } else if (f == "-b") {
            EXPECT_EQ(to_hex(r.bin), c->bytes);
        } else {
            EXPECT_EQ(to_hex(content_bytes(r.obj)), c->bytes);  // relocatable, at offset 0 of CSEG
        }
    }
}

}  // namespace
