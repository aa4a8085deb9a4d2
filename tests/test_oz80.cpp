// Tests of the Z80 back end: every documented instruction form and the
// undocumented ones against the Z80 opcode maps, an independent disassembler
// and GNU as, operand names, faulty operands, relative distances, and lengths.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "../fuzz/invariants.h"

namespace {

using vorntest::assemble;
using vorntest::to_hex;

using Form = vorntest::Case;

// Every documented Z80 instruction form with its bytes from the Zilog
// instruction set: all registers, pairs, conditions, bit numbers and
// restarts; indexed operands with positive, zero and negative displacement.
// (The bytes were also checked against binutils' Z80 assembler.)
const std::vector<Form> forms = {
    {"LD B,B", "40"},
    {"LD B,C", "41"},
    {"LD B,D", "42"},
    {"LD B,E", "43"},
    {"LD B,H", "44"},
    {"LD B,L", "45"},
    {"LD B,(HL)", "46"},
    {"LD B,A", "47"},
    {"LD C,B", "48"},
    {"LD C,C", "49"},
    {"LD C,D", "4A"},
    {"LD C,E", "4B"},
    {"LD C,H", "4C"},
    {"LD C,L", "4D"},
    {"LD C,(HL)", "4E"},
    {"LD C,A", "4F"},
    {"LD D,B", "50"},
    {"LD D,C", "51"},
    {"LD D,D", "52"},
    {"LD D,E", "53"},
    {"LD D,H", "54"},
    {"LD D,L", "55"},
    {"LD D,(HL)", "56"},
    {"LD D,A", "57"},
    {"LD E,B", "58"},
    {"LD E,C", "59"},
    {"LD E,D", "5A"},
    {"LD E,E", "5B"},
    {"LD E,H", "5C"},
    {"LD E,L", "5D"},
    {"LD E,(HL)", "5E"},
    {"LD E,A", "5F"},
    {"LD H,B", "60"},
    {"LD H,C", "61"},
    {"LD H,D", "62"},
    {"LD H,E", "63"},
    {"LD H,H", "64"},
    {"LD H,L", "65"},
    {"LD H,(HL)", "66"},
    {"LD H,A", "67"},
    {"LD L,B", "68"},
    {"LD L,C", "69"},
    {"LD L,D", "6A"},
    {"LD L,E", "6B"},
    {"LD L,H", "6C"},
    {"LD L,L", "6D"},
    {"LD L,(HL)", "6E"},
    {"LD L,A", "6F"},
    {"LD (HL),B", "70"},
    {"LD (HL),C", "71"},
    {"LD (HL),D", "72"},
    {"LD (HL),E", "73"},
    {"LD (HL),H", "74"},
    {"LD (HL),L", "75"},
    {"LD (HL),A", "77"},
    {"LD A,B", "78"},
    {"LD A,C", "79"},
    {"LD A,D", "7A"},
    {"LD A,E", "7B"},
    {"LD A,H", "7C"},
    {"LD A,L", "7D"},
    {"LD A,(HL)", "7E"},
    {"LD A,A", "7F"},
    {"LD B,11H", "06 11"},
    {"LD C,22H", "0E 22"},
    {"LD D,33H", "16 33"},
    {"LD E,44H", "1E 44"},
    {"LD H,55H", "26 55"},
    {"LD L,66H", "2E 66"},
    {"LD (HL),77H", "36 77"},
    {"LD A,88H", "3E 88"},
    {"LD B,(IX+5)", "DD 46 05"},
    {"LD C,(IX+5)", "DD 4E 05"},
    {"LD D,(IX+5)", "DD 56 05"},
    {"LD E,(IX+5)", "DD 5E 05"},
    {"LD H,(IX+5)", "DD 66 05"},
    {"LD L,(IX+5)", "DD 6E 05"},
    {"LD A,(IX+5)", "DD 7E 05"},
    {"LD B,(IX)", "DD 46 00"},
    {"LD C,(IX)", "DD 4E 00"},
    {"LD D,(IX)", "DD 56 00"},
    {"LD E,(IX)", "DD 5E 00"},
    {"LD H,(IX)", "DD 66 00"},
    {"LD L,(IX)", "DD 6E 00"},
    {"LD A,(IX)", "DD 7E 00"},
    {"LD B,(IX+-3)", "DD 46 FD"},
    {"LD C,(IX+-3)", "DD 4E FD"},
    {"LD D,(IX+-3)", "DD 56 FD"},
    {"LD E,(IX+-3)", "DD 5E FD"},
    {"LD H,(IX+-3)", "DD 66 FD"},
    {"LD L,(IX+-3)", "DD 6E FD"},
    {"LD A,(IX+-3)", "DD 7E FD"},
    {"LD B,(IY+5)", "FD 46 05"},
    {"LD C,(IY+5)", "FD 4E 05"},
    {"LD D,(IY+5)", "FD 56 05"},
    {"LD E,(IY+5)", "FD 5E 05"},
    {"LD H,(IY+5)", "FD 66 05"},
    {"LD L,(IY+5)", "FD 6E 05"},
    {"LD A,(IY+5)", "FD 7E 05"},
    {"LD B,(IY)", "FD 46 00"},
    {"LD C,(IY)", "FD 4E 00"},
    {"LD D,(IY)", "FD 56 00"},
    {"LD E,(IY)", "FD 5E 00"},
    {"LD H,(IY)", "FD 66 00"},
    {"LD L,(IY)", "FD 6E 00"},
    {"LD A,(IY)", "FD 7E 00"},
    {"LD B,(IY+-3)", "FD 46 FD"},
    {"LD C,(IY+-3)", "FD 4E FD"},
    {"LD D,(IY+-3)", "FD 56 FD"},
    {"LD E,(IY+-3)", "FD 5E FD"},
    {"LD H,(IY+-3)", "FD 66 FD"},
    {"LD L,(IY+-3)", "FD 6E FD"},
    {"LD A,(IY+-3)", "FD 7E FD"},
    {"LD (IX+5),B", "DD 70 05"},
    {"LD (IX+5),C", "DD 71 05"},
    {"LD (IX+5),D", "DD 72 05"},
    {"LD (IX+5),E", "DD 73 05"},
    {"LD (IX+5),H", "DD 74 05"},
    {"LD (IX+5),L", "DD 75 05"},
    {"LD (IX+5),A", "DD 77 05"},
    {"LD (IX),B", "DD 70 00"},
    {"LD (IX),C", "DD 71 00"},
    {"LD (IX),D", "DD 72 00"},
    {"LD (IX),E", "DD 73 00"},
    {"LD (IX),H", "DD 74 00"},
    {"LD (IX),L", "DD 75 00"},
    {"LD (IX),A", "DD 77 00"},
    {"LD (IX+-3),B", "DD 70 FD"},
    {"LD (IX+-3),C", "DD 71 FD"},
    {"LD (IX+-3),D", "DD 72 FD"},
    {"LD (IX+-3),E", "DD 73 FD"},
    {"LD (IX+-3),H", "DD 74 FD"},
    {"LD (IX+-3),L", "DD 75 FD"},
    {"LD (IX+-3),A", "DD 77 FD"},
    {"LD (IY+5),B", "FD 70 05"},
    {"LD (IY+5),C", "FD 71 05"},
    {"LD (IY+5),D", "FD 72 05"},
    {"LD (IY+5),E", "FD 73 05"},
    {"LD (IY+5),H", "FD 74 05"},
    {"LD (IY+5),L", "FD 75 05"},
    {"LD (IY+5),A", "FD 77 05"},
    {"LD (IY),B", "FD 70 00"},
    {"LD (IY),C", "FD 71 00"},
    {"LD (IY),D", "FD 72 00"},
    {"LD (IY),E", "FD 73 00"},
    {"LD (IY),H", "FD 74 00"},
    {"LD (IY),L", "FD 75 00"},
    {"LD (IY),A", "FD 77 00"},
    {"LD (IY+-3),B", "FD 70 FD"},
    {"LD (IY+-3),C", "FD 71 FD"},
    {"LD (IY+-3),D", "FD 72 FD"},
    {"LD (IY+-3),E", "FD 73 FD"},
    {"LD (IY+-3),H", "FD 74 FD"},
    {"LD (IY+-3),L", "FD 75 FD"},
    {"LD (IY+-3),A", "FD 77 FD"},
    {"LD (IX+5),0A5H", "DD 36 05 A5"},
    {"LD (IX),0A5H", "DD 36 00 A5"},
    {"LD (IX+-3),0A5H", "DD 36 FD A5"},
    {"LD (IY+5),0A5H", "FD 36 05 A5"},
    {"LD (IY),0A5H", "FD 36 00 A5"},
    {"LD (IY+-3),0A5H", "FD 36 FD A5"},
    {"LD (IX+127),A", "DD 77 7F"},
    {"LD A,(IY+-128)", "FD 7E 80"},
    {"LD (IX+0),B", "DD 70 00"},
    {"LD A,(BC)", "0A"},
    {"LD A,(DE)", "1A"},
    {"LD A,(1234H)", "3A 34 12"},
    {"LD (BC),A", "02"},
    {"LD (DE),A", "12"},
    {"LD (1234H),A", "32 34 12"},
    {"LD A,I", "ED 57"},
    {"LD A,R", "ED 5F"},
    {"LD I,A", "ED 47"},
    {"LD R,A", "ED 4F"},
    {"LD BC,1234H", "01 34 12"},
    {"LD DE,1234H", "11 34 12"},
    {"LD HL,1234H", "21 34 12"},
    {"LD SP,1234H", "31 34 12"},
    {"LD IX,1234H", "DD 21 34 12"},
    {"LD IY,1234H", "FD 21 34 12"},
    {"LD HL,(5678H)", "2A 78 56"},
    {"LD IX,(5678H)", "DD 2A 78 56"},
    {"LD IY,(5678H)", "FD 2A 78 56"},
    {"LD BC,(5678H)", "ED 4B 78 56"},
    {"LD DE,(5678H)", "ED 5B 78 56"},
    {"LD SP,(5678H)", "ED 7B 78 56"},
    {"LD (9ABCH),HL", "22 BC 9A"},
    {"LD (9ABCH),IX", "DD 22 BC 9A"},
    {"LD (9ABCH),IY", "FD 22 BC 9A"},
    {"LD (9ABCH),BC", "ED 43 BC 9A"},
    {"LD (9ABCH),DE", "ED 53 BC 9A"},
    {"LD (9ABCH),SP", "ED 73 BC 9A"},
    {"LD SP,HL", "F9"},
    {"LD SP,IX", "DD F9"},
    {"LD SP,IY", "FD F9"},
    {"PUSH BC", "C5"},
    {"PUSH DE", "D5"},
    {"PUSH HL", "E5"},
    {"PUSH AF", "F5"},
    {"PUSH IX", "DD E5"},
    {"PUSH IY", "FD E5"},
    {"POP BC", "C1"},
    {"POP DE", "D1"},
    {"POP HL", "E1"},
    {"POP AF", "F1"},
    {"POP IX", "DD E1"},
    {"POP IY", "FD E1"},
    {"EX DE,HL", "EB"},
    {"EX AF,AF'", "08"},
    {"EXX", "D9"},
    {"EX (SP),HL", "E3"},
    {"EX (SP),IX", "DD E3"},
    {"EX (SP),IY", "FD E3"},
    {"LDI", "ED A0"},
    {"LDIR", "ED B0"},
    {"LDD", "ED A8"},
    {"LDDR", "ED B8"},
    {"CPI", "ED A1"},
    {"CPIR", "ED B1"},
    {"CPD", "ED A9"},
    {"CPDR", "ED B9"},
    {"ADD A,B", "80"},
    {"ADD A,C", "81"},
    {"ADD A,D", "82"},
    {"ADD A,E", "83"},
    {"ADD A,H", "84"},
    {"ADD A,L", "85"},
    {"ADD A,(HL)", "86"},
    {"ADD A,A", "87"},
    {"ADD A,5AH", "C6 5A"},
    {"ADD A,(IX+5)", "DD 86 05"},
    {"ADD A,(IX)", "DD 86 00"},
    {"ADD A,(IX+-3)", "DD 86 FD"},
    {"ADD A,(IY+5)", "FD 86 05"},
    {"ADD A,(IY)", "FD 86 00"},
    {"ADD A,(IY+-3)", "FD 86 FD"},
    {"ADC A,B", "88"},
    {"ADC A,C", "89"},
    {"ADC A,D", "8A"},
    {"ADC A,E", "8B"},
    {"ADC A,H", "8C"},
    {"ADC A,L", "8D"},
    {"ADC A,(HL)", "8E"},
    {"ADC A,A", "8F"},
    {"ADC A,5AH", "CE 5A"},
    {"ADC A,(IX+5)", "DD 8E 05"},
    {"ADC A,(IX)", "DD 8E 00"},
    {"ADC A,(IX+-3)", "DD 8E FD"},
    {"ADC A,(IY+5)", "FD 8E 05"},
    {"ADC A,(IY)", "FD 8E 00"},
    {"ADC A,(IY+-3)", "FD 8E FD"},
    {"SUB B", "90"},
    {"SUB C", "91"},
    {"SUB D", "92"},
    {"SUB E", "93"},
    {"SUB H", "94"},
    {"SUB L", "95"},
    {"SUB (HL)", "96"},
    {"SUB A", "97"},
    {"SUB 5AH", "D6 5A"},
    {"SUB (IX+5)", "DD 96 05"},
    {"SUB (IX)", "DD 96 00"},
    {"SUB (IX+-3)", "DD 96 FD"},
    {"SUB (IY+5)", "FD 96 05"},
    {"SUB (IY)", "FD 96 00"},
    {"SUB (IY+-3)", "FD 96 FD"},
    {"SBC A,B", "98"},
    {"SBC A,C", "99"},
    {"SBC A,D", "9A"},
    {"SBC A,E", "9B"},
    {"SBC A,H", "9C"},
    {"SBC A,L", "9D"},
    {"SBC A,(HL)", "9E"},
    {"SBC A,A", "9F"},
    {"SBC A,5AH", "DE 5A"},
    {"SBC A,(IX+5)", "DD 9E 05"},
    {"SBC A,(IX)", "DD 9E 00"},
    {"SBC A,(IX+-3)", "DD 9E FD"},
    {"SBC A,(IY+5)", "FD 9E 05"},
    {"SBC A,(IY)", "FD 9E 00"},
    {"SBC A,(IY+-3)", "FD 9E FD"},
    {"AND B", "A0"},
    {"AND C", "A1"},
    {"AND D", "A2"},
    {"AND E", "A3"},
    {"AND H", "A4"},
    {"AND L", "A5"},
    {"AND (HL)", "A6"},
    {"AND A", "A7"},
    {"AND 5AH", "E6 5A"},
    {"AND (IX+5)", "DD A6 05"},
    {"AND (IX)", "DD A6 00"},
    {"AND (IX+-3)", "DD A6 FD"},
    {"AND (IY+5)", "FD A6 05"},
    {"AND (IY)", "FD A6 00"},
    {"AND (IY+-3)", "FD A6 FD"},
    {"XOR B", "A8"},
    {"XOR C", "A9"},
    {"XOR D", "AA"},
    {"XOR E", "AB"},
    {"XOR H", "AC"},
    {"XOR L", "AD"},
    {"XOR (HL)", "AE"},
    {"XOR A", "AF"},
    {"XOR 5AH", "EE 5A"},
    {"XOR (IX+5)", "DD AE 05"},
    {"XOR (IX)", "DD AE 00"},
    {"XOR (IX+-3)", "DD AE FD"},
    {"XOR (IY+5)", "FD AE 05"},
    {"XOR (IY)", "FD AE 00"},
    {"XOR (IY+-3)", "FD AE FD"},
    {"OR B", "B0"},
    {"OR C", "B1"},
    {"OR D", "B2"},
    {"OR E", "B3"},
    {"OR H", "B4"},
    {"OR L", "B5"},
    {"OR (HL)", "B6"},
    {"OR A", "B7"},
    {"OR 5AH", "F6 5A"},
    {"OR (IX+5)", "DD B6 05"},
    {"OR (IX)", "DD B6 00"},
    {"OR (IX+-3)", "DD B6 FD"},
    {"OR (IY+5)", "FD B6 05"},
    {"OR (IY)", "FD B6 00"},
    {"OR (IY+-3)", "FD B6 FD"},
    {"CP B", "B8"},
    {"CP C", "B9"},
    {"CP D", "BA"},
    {"CP E", "BB"},
    {"CP H", "BC"},
    {"CP L", "BD"},
    {"CP (HL)", "BE"},
    {"CP A", "BF"},
    {"CP 5AH", "FE 5A"},
    {"CP (IX+5)", "DD BE 05"},
    {"CP (IX)", "DD BE 00"},
    {"CP (IX+-3)", "DD BE FD"},
    {"CP (IY+5)", "FD BE 05"},
    {"CP (IY)", "FD BE 00"},
    {"CP (IY+-3)", "FD BE FD"},
    {"INC B", "04"},
    {"INC C", "0C"},
    {"INC D", "14"},
    {"INC E", "1C"},
    {"INC H", "24"},
    {"INC L", "2C"},
    {"INC (HL)", "34"},
    {"INC A", "3C"},
    {"INC (IX+5)", "DD 34 05"},
    {"INC (IX)", "DD 34 00"},
    {"INC (IX+-3)", "DD 34 FD"},
    {"INC (IY+5)", "FD 34 05"},
    {"INC (IY)", "FD 34 00"},
    {"INC (IY+-3)", "FD 34 FD"},
    {"DEC B", "05"},
    {"DEC C", "0D"},
    {"DEC D", "15"},
    {"DEC E", "1D"},
    {"DEC H", "25"},
    {"DEC L", "2D"},
    {"DEC (HL)", "35"},
    {"DEC A", "3D"},
    {"DEC (IX+5)", "DD 35 05"},
    {"DEC (IX)", "DD 35 00"},
    {"DEC (IX+-3)", "DD 35 FD"},
    {"DEC (IY+5)", "FD 35 05"},
    {"DEC (IY)", "FD 35 00"},
    {"DEC (IY+-3)", "FD 35 FD"},
    {"DAA", "27"},
    {"CPL", "2F"},
    {"NEG", "ED 44"},
    {"CCF", "3F"},
    {"SCF", "37"},
    {"NOP", "00"},
    {"HALT", "76"},
    {"DI", "F3"},
    {"EI", "FB"},
    {"IM 0", "ED 46"},
    {"IM 1", "ED 56"},
    {"IM 2", "ED 5E"},
    {"ADD HL,BC", "09"},
    {"ADD HL,DE", "19"},
    {"ADD HL,HL", "29"},
    {"ADD HL,SP", "39"},
    {"ADC HL,BC", "ED 4A"},
    {"ADC HL,DE", "ED 5A"},
    {"ADC HL,HL", "ED 6A"},
    {"ADC HL,SP", "ED 7A"},
    {"SBC HL,BC", "ED 42"},
    {"SBC HL,DE", "ED 52"},
    {"SBC HL,HL", "ED 62"},
    {"SBC HL,SP", "ED 72"},
    {"ADD IX,BC", "DD 09"},
    {"ADD IX,DE", "DD 19"},
    {"ADD IX,IX", "DD 29"},
    {"ADD IX,SP", "DD 39"},
    {"ADD IY,BC", "FD 09"},
    {"ADD IY,DE", "FD 19"},
    {"ADD IY,IY", "FD 29"},
    {"ADD IY,SP", "FD 39"},
    {"INC BC", "03"},
    {"INC DE", "13"},
    {"INC HL", "23"},
    {"INC SP", "33"},
    {"INC IX", "DD 23"},
    {"INC IY", "FD 23"},
    {"DEC BC", "0B"},
    {"DEC DE", "1B"},
    {"DEC HL", "2B"},
    {"DEC SP", "3B"},
    {"DEC IX", "DD 2B"},
    {"DEC IY", "FD 2B"},
    {"RLCA", "07"},
    {"RLA", "17"},
    {"RRCA", "0F"},
    {"RRA", "1F"},
    {"RLC B", "CB 00"},
    {"RLC C", "CB 01"},
    {"RLC D", "CB 02"},
    {"RLC E", "CB 03"},
    {"RLC H", "CB 04"},
    {"RLC L", "CB 05"},
    {"RLC (HL)", "CB 06"},
    {"RLC A", "CB 07"},
    {"RLC (IX+5)", "DD CB 05 06"},
    {"RLC (IX)", "DD CB 00 06"},
    {"RLC (IX+-3)", "DD CB FD 06"},
    {"RLC (IY+5)", "FD CB 05 06"},
    {"RLC (IY)", "FD CB 00 06"},
    {"RLC (IY+-3)", "FD CB FD 06"},
    {"RL B", "CB 10"},
    {"RL C", "CB 11"},
    {"RL D", "CB 12"},
    {"RL E", "CB 13"},
    {"RL H", "CB 14"},
    {"RL L", "CB 15"},
    {"RL (HL)", "CB 16"},
    {"RL A", "CB 17"},
    {"RL (IX+5)", "DD CB 05 16"},
    {"RL (IX)", "DD CB 00 16"},
    {"RL (IX+-3)", "DD CB FD 16"},
    {"RL (IY+5)", "FD CB 05 16"},
    {"RL (IY)", "FD CB 00 16"},
    {"RL (IY+-3)", "FD CB FD 16"},
    {"RRC B", "CB 08"},
    {"RRC C", "CB 09"},
    {"RRC D", "CB 0A"},
    {"RRC E", "CB 0B"},
    {"RRC H", "CB 0C"},
    {"RRC L", "CB 0D"},
    {"RRC (HL)", "CB 0E"},
    {"RRC A", "CB 0F"},
    {"RRC (IX+5)", "DD CB 05 0E"},
    {"RRC (IX)", "DD CB 00 0E"},
    {"RRC (IX+-3)", "DD CB FD 0E"},
    {"RRC (IY+5)", "FD CB 05 0E"},
    {"RRC (IY)", "FD CB 00 0E"},
    {"RRC (IY+-3)", "FD CB FD 0E"},
    {"RR B", "CB 18"},
    {"RR C", "CB 19"},
    {"RR D", "CB 1A"},
    {"RR E", "CB 1B"},
    {"RR H", "CB 1C"},
    {"RR L", "CB 1D"},
    {"RR (HL)", "CB 1E"},
    {"RR A", "CB 1F"},
    {"RR (IX+5)", "DD CB 05 1E"},
    {"RR (IX)", "DD CB 00 1E"},
    {"RR (IX+-3)", "DD CB FD 1E"},
    {"RR (IY+5)", "FD CB 05 1E"},
    {"RR (IY)", "FD CB 00 1E"},
    {"RR (IY+-3)", "FD CB FD 1E"},
    {"SLA B", "CB 20"},
    {"SLA C", "CB 21"},
    {"SLA D", "CB 22"},
    {"SLA E", "CB 23"},
    {"SLA H", "CB 24"},
    {"SLA L", "CB 25"},
    {"SLA (HL)", "CB 26"},
    {"SLA A", "CB 27"},
    {"SLA (IX+5)", "DD CB 05 26"},
    {"SLA (IX)", "DD CB 00 26"},
    {"SLA (IX+-3)", "DD CB FD 26"},
    {"SLA (IY+5)", "FD CB 05 26"},
    {"SLA (IY)", "FD CB 00 26"},
    {"SLA (IY+-3)", "FD CB FD 26"},
    {"SRA B", "CB 28"},
    {"SRA C", "CB 29"},
    {"SRA D", "CB 2A"},
    {"SRA E", "CB 2B"},
    {"SRA H", "CB 2C"},
    {"SRA L", "CB 2D"},
    {"SRA (HL)", "CB 2E"},
    {"SRA A", "CB 2F"},
    {"SRA (IX+5)", "DD CB 05 2E"},
    {"SRA (IX)", "DD CB 00 2E"},
    {"SRA (IX+-3)", "DD CB FD 2E"},
    {"SRA (IY+5)", "FD CB 05 2E"},
    {"SRA (IY)", "FD CB 00 2E"},
    {"SRA (IY+-3)", "FD CB FD 2E"},
    {"SRL B", "CB 38"},
    {"SRL C", "CB 39"},
    {"SRL D", "CB 3A"},
    {"SRL E", "CB 3B"},
    {"SRL H", "CB 3C"},
    {"SRL L", "CB 3D"},
    {"SRL (HL)", "CB 3E"},
    {"SRL A", "CB 3F"},
    {"SRL (IX+5)", "DD CB 05 3E"},
    {"SRL (IX)", "DD CB 00 3E"},
    {"SRL (IX+-3)", "DD CB FD 3E"},
    {"SRL (IY+5)", "FD CB 05 3E"},
    {"SRL (IY)", "FD CB 00 3E"},
    {"SRL (IY+-3)", "FD CB FD 3E"},
    {"RLD", "ED 6F"},
    {"RRD", "ED 67"},
    {"BIT 0,B", "CB 40"},
    {"BIT 0,C", "CB 41"},
    {"BIT 0,D", "CB 42"},
    {"BIT 0,E", "CB 43"},
    {"BIT 0,H", "CB 44"},
    {"BIT 0,L", "CB 45"},
    {"BIT 0,(HL)", "CB 46"},
    {"BIT 0,A", "CB 47"},
    {"BIT 1,B", "CB 48"},
    {"BIT 1,C", "CB 49"},
    {"BIT 1,D", "CB 4A"},
    {"BIT 1,E", "CB 4B"},
    {"BIT 1,H", "CB 4C"},
    {"BIT 1,L", "CB 4D"},
    {"BIT 1,(HL)", "CB 4E"},
    {"BIT 1,A", "CB 4F"},
    {"BIT 2,B", "CB 50"},
    {"BIT 2,C", "CB 51"},
    {"BIT 2,D", "CB 52"},
    {"BIT 2,E", "CB 53"},
    {"BIT 2,H", "CB 54"},
    {"BIT 2,L", "CB 55"},
    {"BIT 2,(HL)", "CB 56"},
    {"BIT 2,A", "CB 57"},
    {"BIT 3,B", "CB 58"},
    {"BIT 3,C", "CB 59"},
    {"BIT 3,D", "CB 5A"},
    {"BIT 3,E", "CB 5B"},
    {"BIT 3,H", "CB 5C"},
    {"BIT 3,L", "CB 5D"},
    {"BIT 3,(HL)", "CB 5E"},
    {"BIT 3,A", "CB 5F"},
    {"BIT 4,B", "CB 60"},
    {"BIT 4,C", "CB 61"},
    {"BIT 4,D", "CB 62"},
    {"BIT 4,E", "CB 63"},
    {"BIT 4,H", "CB 64"},
    {"BIT 4,L", "CB 65"},
    {"BIT 4,(HL)", "CB 66"},
    {"BIT 4,A", "CB 67"},
    {"BIT 5,B", "CB 68"},
    {"BIT 5,C", "CB 69"},
    {"BIT 5,D", "CB 6A"},
    {"BIT 5,E", "CB 6B"},
    {"BIT 5,H", "CB 6C"},
    {"BIT 5,L", "CB 6D"},
    {"BIT 5,(HL)", "CB 6E"},
    {"BIT 5,A", "CB 6F"},
    {"BIT 6,B", "CB 70"},
    {"BIT 6,C", "CB 71"},
    {"BIT 6,D", "CB 72"},
    {"BIT 6,E", "CB 73"},
    {"BIT 6,H", "CB 74"},
    {"BIT 6,L", "CB 75"},
    {"BIT 6,(HL)", "CB 76"},
    {"BIT 6,A", "CB 77"},
    {"BIT 7,B", "CB 78"},
    {"BIT 7,C", "CB 79"},
    {"BIT 7,D", "CB 7A"},
    {"BIT 7,E", "CB 7B"},
    {"BIT 7,H", "CB 7C"},
    {"BIT 7,L", "CB 7D"},
    {"BIT 7,(HL)", "CB 7E"},
    {"BIT 7,A", "CB 7F"},
    {"BIT 0,(IX+5)", "DD CB 05 46"},
    {"BIT 0,(IX)", "DD CB 00 46"},
    {"BIT 0,(IX+-3)", "DD CB FD 46"},
    {"BIT 0,(IY+5)", "FD CB 05 46"},
    {"BIT 0,(IY)", "FD CB 00 46"},
    {"BIT 0,(IY+-3)", "FD CB FD 46"},
    {"BIT 1,(IX+5)", "DD CB 05 4E"},
    {"BIT 1,(IX)", "DD CB 00 4E"},
    {"BIT 1,(IX+-3)", "DD CB FD 4E"},
    {"BIT 1,(IY+5)", "FD CB 05 4E"},
    {"BIT 1,(IY)", "FD CB 00 4E"},
    {"BIT 1,(IY+-3)", "FD CB FD 4E"},
    {"BIT 2,(IX+5)", "DD CB 05 56"},
    {"BIT 2,(IX)", "DD CB 00 56"},
    {"BIT 2,(IX+-3)", "DD CB FD 56"},
    {"BIT 2,(IY+5)", "FD CB 05 56"},
    {"BIT 2,(IY)", "FD CB 00 56"},
    {"BIT 2,(IY+-3)", "FD CB FD 56"},
    {"BIT 3,(IX+5)", "DD CB 05 5E"},
    {"BIT 3,(IX)", "DD CB 00 5E"},
    {"BIT 3,(IX+-3)", "DD CB FD 5E"},
    {"BIT 3,(IY+5)", "FD CB 05 5E"},
    {"BIT 3,(IY)", "FD CB 00 5E"},
    {"BIT 3,(IY+-3)", "FD CB FD 5E"},
    {"BIT 4,(IX+5)", "DD CB 05 66"},
    {"BIT 4,(IX)", "DD CB 00 66"},
    {"BIT 4,(IX+-3)", "DD CB FD 66"},
    {"BIT 4,(IY+5)", "FD CB 05 66"},
    {"BIT 4,(IY)", "FD CB 00 66"},
    {"BIT 4,(IY+-3)", "FD CB FD 66"},
    {"BIT 5,(IX+5)", "DD CB 05 6E"},
    {"BIT 5,(IX)", "DD CB 00 6E"},
    {"BIT 5,(IX+-3)", "DD CB FD 6E"},
    {"BIT 5,(IY+5)", "FD CB 05 6E"},
    {"BIT 5,(IY)", "FD CB 00 6E"},
    {"BIT 5,(IY+-3)", "FD CB FD 6E"},
    {"BIT 6,(IX+5)", "DD CB 05 76"},
    {"BIT 6,(IX)", "DD CB 00 76"},
    {"BIT 6,(IX+-3)", "DD CB FD 76"},
    {"BIT 6,(IY+5)", "FD CB 05 76"},
    {"BIT 6,(IY)", "FD CB 00 76"},
    {"BIT 6,(IY+-3)", "FD CB FD 76"},
    {"BIT 7,(IX+5)", "DD CB 05 7E"},
    {"BIT 7,(IX)", "DD CB 00 7E"},
    {"BIT 7,(IX+-3)", "DD CB FD 7E"},
    {"BIT 7,(IY+5)", "FD CB 05 7E"},
    {"BIT 7,(IY)", "FD CB 00 7E"},
    {"BIT 7,(IY+-3)", "FD CB FD 7E"},
    {"SET 0,B", "CB C0"},
    {"SET 0,C", "CB C1"},
    {"SET 0,D", "CB C2"},
    {"SET 0,E", "CB C3"},
    {"SET 0,H", "CB C4"},
    {"SET 0,L", "CB C5"},
    {"SET 0,(HL)", "CB C6"},
    {"SET 0,A", "CB C7"},
    {"SET 1,B", "CB C8"},
    {"SET 1,C", "CB C9"},
    {"SET 1,D", "CB CA"},
    {"SET 1,E", "CB CB"},
    {"SET 1,H", "CB CC"},
    {"SET 1,L", "CB CD"},
    {"SET 1,(HL)", "CB CE"},
    {"SET 1,A", "CB CF"},
    {"SET 2,B", "CB D0"},
    {"SET 2,C", "CB D1"},
    {"SET 2,D", "CB D2"},
    {"SET 2,E", "CB D3"},
    {"SET 2,H", "CB D4"},
    {"SET 2,L", "CB D5"},
    {"SET 2,(HL)", "CB D6"},
    {"SET 2,A", "CB D7"},
    {"SET 3,B", "CB D8"},
    {"SET 3,C", "CB D9"},
    {"SET 3,D", "CB DA"},
    {"SET 3,E", "CB DB"},
    {"SET 3,H", "CB DC"},
    {"SET 3,L", "CB DD"},
    {"SET 3,(HL)", "CB DE"},
    {"SET 3,A", "CB DF"},
    {"SET 4,B", "CB E0"},
    {"SET 4,C", "CB E1"},
    {"SET 4,D", "CB E2"},
    {"SET 4,E", "CB E3"},
    {"SET 4,H", "CB E4"},
    {"SET 4,L", "CB E5"},
    {"SET 4,(HL)", "CB E6"},
    {"SET 4,A", "CB E7"},
    {"SET 5,B", "CB E8"},
    {"SET 5,C", "CB E9"},
    {"SET 5,D", "CB EA"},
    {"SET 5,E", "CB EB"},
    {"SET 5,H", "CB EC"},
    {"SET 5,L", "CB ED"},
    {"SET 5,(HL)", "CB EE"},
    {"SET 5,A", "CB EF"},
    {"SET 6,B", "CB F0"},
    {"SET 6,C", "CB F1"},
    {"SET 6,D", "CB F2"},
    {"SET 6,E", "CB F3"},
    {"SET 6,H", "CB F4"},
    {"SET 6,L", "CB F5"},
    {"SET 6,(HL)", "CB F6"},
    {"SET 6,A", "CB F7"},
    {"SET 7,B", "CB F8"},
    {"SET 7,C", "CB F9"},
    {"SET 7,D", "CB FA"},
    {"SET 7,E", "CB FB"},
    {"SET 7,H", "CB FC"},
    {"SET 7,L", "CB FD"},
    {"SET 7,(HL)", "CB FE"},
    {"SET 7,A", "CB FF"},
    {"SET 0,(IX+5)", "DD CB 05 C6"},
    {"SET 0,(IX)", "DD CB 00 C6"},
    {"SET 0,(IX+-3)", "DD CB FD C6"},
    {"SET 0,(IY+5)", "FD CB 05 C6"},
    {"SET 0,(IY)", "FD CB 00 C6"},
    {"SET 0,(IY+-3)", "FD CB FD C6"},
    {"SET 1,(IX+5)", "DD CB 05 CE"},
    {"SET 1,(IX)", "DD CB 00 CE"},
    {"SET 1,(IX+-3)", "DD CB FD CE"},
    {"SET 1,(IY+5)", "FD CB 05 CE"},
    {"SET 1,(IY)", "FD CB 00 CE"},
    {"SET 1,(IY+-3)", "FD CB FD CE"},
    {"SET 2,(IX+5)", "DD CB 05 D6"},
    {"SET 2,(IX)", "DD CB 00 D6"},
    {"SET 2,(IX+-3)", "DD CB FD D6"},
    {"SET 2,(IY+5)", "FD CB 05 D6"},
    {"SET 2,(IY)", "FD CB 00 D6"},
    {"SET 2,(IY+-3)", "FD CB FD D6"},
    {"SET 3,(IX+5)", "DD CB 05 DE"},
    {"SET 3,(IX)", "DD CB 00 DE"},
    {"SET 3,(IX+-3)", "DD CB FD DE"},
    {"SET 3,(IY+5)", "FD CB 05 DE"},
    {"SET 3,(IY)", "FD CB 00 DE"},
    {"SET 3,(IY+-3)", "FD CB FD DE"},
    {"SET 4,(IX+5)", "DD CB 05 E6"},
    {"SET 4,(IX)", "DD CB 00 E6"},
    {"SET 4,(IX+-3)", "DD CB FD E6"},
    {"SET 4,(IY+5)", "FD CB 05 E6"},
    {"SET 4,(IY)", "FD CB 00 E6"},
    {"SET 4,(IY+-3)", "FD CB FD E6"},
    {"SET 5,(IX+5)", "DD CB 05 EE"},
    {"SET 5,(IX)", "DD CB 00 EE"},
    {"SET 5,(IX+-3)", "DD CB FD EE"},
    {"SET 5,(IY+5)", "FD CB 05 EE"},
    {"SET 5,(IY)", "FD CB 00 EE"},
    {"SET 5,(IY+-3)", "FD CB FD EE"},
    {"SET 6,(IX+5)", "DD CB 05 F6"},
    {"SET 6,(IX)", "DD CB 00 F6"},
    {"SET 6,(IX+-3)", "DD CB FD F6"},
    {"SET 6,(IY+5)", "FD CB 05 F6"},
    {"SET 6,(IY)", "FD CB 00 F6"},
    {"SET 6,(IY+-3)", "FD CB FD F6"},
    {"SET 7,(IX+5)", "DD CB 05 FE"},
    {"SET 7,(IX)", "DD CB 00 FE"},
    {"SET 7,(IX+-3)", "DD CB FD FE"},
    {"SET 7,(IY+5)", "FD CB 05 FE"},
    {"SET 7,(IY)", "FD CB 00 FE"},
    {"SET 7,(IY+-3)", "FD CB FD FE"},
    {"RES 0,B", "CB 80"},
    {"RES 0,C", "CB 81"},
    {"RES 0,D", "CB 82"},
    {"RES 0,E", "CB 83"},
    {"RES 0,H", "CB 84"},
    {"RES 0,L", "CB 85"},
    {"RES 0,(HL)", "CB 86"},
    {"RES 0,A", "CB 87"},
    {"RES 1,B", "CB 88"},
    {"RES 1,C", "CB 89"},
    {"RES 1,D", "CB 8A"},
    {"RES 1,E", "CB 8B"},
    {"RES 1,H", "CB 8C"},
    {"RES 1,L", "CB 8D"},
    {"RES 1,(HL)", "CB 8E"},
    {"RES 1,A", "CB 8F"},
    {"RES 2,B", "CB 90"},
    {"RES 2,C", "CB 91"},
    {"RES 2,D", "CB 92"},
    {"RES 2,E", "CB 93"},
    {"RES 2,H", "CB 94"},
    {"RES 2,L", "CB 95"},
    {"RES 2,(HL)", "CB 96"},
    {"RES 2,A", "CB 97"},
    {"RES 3,B", "CB 98"},
    {"RES 3,C", "CB 99"},
    {"RES 3,D", "CB 9A"},
    {"RES 3,E", "CB 9B"},
    {"RES 3,H", "CB 9C"},
    {"RES 3,L", "CB 9D"},
    {"RES 3,(HL)", "CB 9E"},
    {"RES 3,A", "CB 9F"},
    {"RES 4,B", "CB A0"},
    {"RES 4,C", "CB A1"},
    {"RES 4,D", "CB A2"},
    {"RES 4,E", "CB A3"},
    {"RES 4,H", "CB A4"},
    {"RES 4,L", "CB A5"},
    {"RES 4,(HL)", "CB A6"},
    {"RES 4,A", "CB A7"},
    {"RES 5,B", "CB A8"},
    {"RES 5,C", "CB A9"},
    {"RES 5,D", "CB AA"},
    {"RES 5,E", "CB AB"},
    {"RES 5,H", "CB AC"},
    {"RES 5,L", "CB AD"},
    {"RES 5,(HL)", "CB AE"},
    {"RES 5,A", "CB AF"},
    {"RES 6,B", "CB B0"},
    {"RES 6,C", "CB B1"},
    {"RES 6,D", "CB B2"},
    {"RES 6,E", "CB B3"},
    {"RES 6,H", "CB B4"},
    {"RES 6,L", "CB B5"},
    {"RES 6,(HL)", "CB B6"},
    {"RES 6,A", "CB B7"},
    {"RES 7,B", "CB B8"},
    {"RES 7,C", "CB B9"},
    {"RES 7,D", "CB BA"},
    {"RES 7,E", "CB BB"},
    {"RES 7,H", "CB BC"},
    {"RES 7,L", "CB BD"},
    {"RES 7,(HL)", "CB BE"},
    {"RES 7,A", "CB BF"},
    {"RES 0,(IX+5)", "DD CB 05 86"},
    {"RES 0,(IX)", "DD CB 00 86"},
    {"RES 0,(IX+-3)", "DD CB FD 86"},
    {"RES 0,(IY+5)", "FD CB 05 86"},
    {"RES 0,(IY)", "FD CB 00 86"},
    {"RES 0,(IY+-3)", "FD CB FD 86"},
    {"RES 1,(IX+5)", "DD CB 05 8E"},
    {"RES 1,(IX)", "DD CB 00 8E"},
    {"RES 1,(IX+-3)", "DD CB FD 8E"},
    {"RES 1,(IY+5)", "FD CB 05 8E"},
    {"RES 1,(IY)", "FD CB 00 8E"},
    {"RES 1,(IY+-3)", "FD CB FD 8E"},
    {"RES 2,(IX+5)", "DD CB 05 96"},
    {"RES 2,(IX)", "DD CB 00 96"},
    {"RES 2,(IX+-3)", "DD CB FD 96"},
    {"RES 2,(IY+5)", "FD CB 05 96"},
    {"RES 2,(IY)", "FD CB 00 96"},
    {"RES 2,(IY+-3)", "FD CB FD 96"},
    {"RES 3,(IX+5)", "DD CB 05 9E"},
    {"RES 3,(IX)", "DD CB 00 9E"},
    {"RES 3,(IX+-3)", "DD CB FD 9E"},
    {"RES 3,(IY+5)", "FD CB 05 9E"},
    {"RES 3,(IY)", "FD CB 00 9E"},
    {"RES 3,(IY+-3)", "FD CB FD 9E"},
    {"RES 4,(IX+5)", "DD CB 05 A6"},
    {"RES 4,(IX)", "DD CB 00 A6"},
    {"RES 4,(IX+-3)", "DD CB FD A6"},
    {"RES 4,(IY+5)", "FD CB 05 A6"},
    {"RES 4,(IY)", "FD CB 00 A6"},
    {"RES 4,(IY+-3)", "FD CB FD A6"},
    {"RES 5,(IX+5)", "DD CB 05 AE"},
    {"RES 5,(IX)", "DD CB 00 AE"},
    {"RES 5,(IX+-3)", "DD CB FD AE"},
    {"RES 5,(IY+5)", "FD CB 05 AE"},
    {"RES 5,(IY)", "FD CB 00 AE"},
    {"RES 5,(IY+-3)", "FD CB FD AE"},
    {"RES 6,(IX+5)", "DD CB 05 B6"},
    {"RES 6,(IX)", "DD CB 00 B6"},
    {"RES 6,(IX+-3)", "DD CB FD B6"},
    {"RES 6,(IY+5)", "FD CB 05 B6"},
    {"RES 6,(IY)", "FD CB 00 B6"},
    {"RES 6,(IY+-3)", "FD CB FD B6"},
    {"RES 7,(IX+5)", "DD CB 05 BE"},
    {"RES 7,(IX)", "DD CB 00 BE"},
    {"RES 7,(IX+-3)", "DD CB FD BE"},
    {"RES 7,(IY+5)", "FD CB 05 BE"},
    {"RES 7,(IY)", "FD CB 00 BE"},
    {"RES 7,(IY+-3)", "FD CB FD BE"},
    {"JP 1234H", "C3 34 12"},
    {"JP NZ,1234H", "C2 34 12"},
    {"JP Z,1234H", "CA 34 12"},
    {"JP NC,1234H", "D2 34 12"},
    {"JP C,1234H", "DA 34 12"},
    {"JP PO,1234H", "E2 34 12"},
    {"JP PE,1234H", "EA 34 12"},
    {"JP P,1234H", "F2 34 12"},
    {"JP M,1234H", "FA 34 12"},
    {"JR $+2", "18 00"},
    {"JR $+129", "18 7F"},
    {"JR $-126", "18 80"},
    {"JR $", "18 FE"},
    {"JR NZ,$+10", "20 08"},
    {"JR Z,$+10", "28 08"},
    {"JR NC,$+10", "30 08"},
    {"JR C,$+10", "38 08"},
    {"JP (HL)", "E9"},
    {"JP (IX)", "DD E9"},
    {"JP (IY)", "FD E9"},
    {"DJNZ $+129", "10 7F"},
    {"DJNZ $-126", "10 80"},
    {"DJNZ $", "10 FE"},
    {"CALL 1234H", "CD 34 12"},
    {"CALL NZ,1234H", "C4 34 12"},
    {"CALL Z,1234H", "CC 34 12"},
    {"CALL NC,1234H", "D4 34 12"},
    {"CALL C,1234H", "DC 34 12"},
    {"CALL PO,1234H", "E4 34 12"},
    {"CALL PE,1234H", "EC 34 12"},
    {"CALL P,1234H", "F4 34 12"},
    {"CALL M,1234H", "FC 34 12"},
    {"RET", "C9"},
    {"RET NZ", "C0"},
    {"RET Z", "C8"},
    {"RET NC", "D0"},
    {"RET C", "D8"},
    {"RET PO", "E0"},
    {"RET PE", "E8"},
    {"RET P", "F0"},
    {"RET M", "F8"},
    {"RETI", "ED 4D"},
    {"RETN", "ED 45"},
    {"RST 0", "C7"},
    {"RST 8", "CF"},
    {"RST 10H", "D7"},
    {"RST 18H", "DF"},
    {"RST 20H", "E7"},
    {"RST 28H", "EF"},
    {"RST 30H", "F7"},
    {"RST 38H", "FF"},
    {"IN A,(12H)", "DB 12"},
    {"IN B,(C)", "ED 40"},
    {"IN C,(C)", "ED 48"},
    {"IN D,(C)", "ED 50"},
    {"IN E,(C)", "ED 58"},
    {"IN H,(C)", "ED 60"},
    {"IN L,(C)", "ED 68"},
    {"IN A,(C)", "ED 78"},
    {"INI", "ED A2"},
    {"INIR", "ED B2"},
    {"IND", "ED AA"},
    {"INDR", "ED BA"},
    {"OUT (34H),A", "D3 34"},
    {"OUT (C),B", "ED 41"},
    {"OUT (C),C", "ED 49"},
    {"OUT (C),D", "ED 51"},
    {"OUT (C),E", "ED 59"},
    {"OUT (C),H", "ED 61"},
    {"OUT (C),L", "ED 69"},
    {"OUT (C),A", "ED 79"},
    {"OUTI", "ED A3"},
    {"OTIR", "ED B3"},
    {"OUTD", "ED AB"},
    {"OTDR", "ED BB"},
};

// The undocumented forms that the Z80 executes, with their bytes from the
// Z80 opcode maps: the halves IXH, IXL, IYH, IYL where the documented set
// takes H or L behind a DD or FD prefix, SLL (also SL1, CB 30-37), IN F,(C)
// (ED 70) and OUT (C),0 (ED 71).
const std::vector<Form> undocumented = {
    {"LD IXH,B", "DD 60"},
    {"LD IXH,C", "DD 61"},
    {"LD IXH,D", "DD 62"},
    {"LD IXH,E", "DD 63"},
    {"LD IXH,IXH", "DD 64"},
    {"LD IXH,IXL", "DD 65"},
    {"LD IXH,A", "DD 67"},
    {"LD IXL,B", "DD 68"},
    {"LD IXL,C", "DD 69"},
    {"LD IXL,D", "DD 6A"},
    {"LD IXL,E", "DD 6B"},
    {"LD IXL,IXH", "DD 6C"},
    {"LD IXL,IXL", "DD 6D"},
    {"LD IXL,A", "DD 6F"},
    {"LD B,IXH", "DD 44"},
    {"LD B,IXL", "DD 45"},
    {"LD C,IXH", "DD 4C"},
    {"LD C,IXL", "DD 4D"},
    {"LD D,IXH", "DD 54"},
    {"LD D,IXL", "DD 55"},
    {"LD E,IXH", "DD 5C"},
    {"LD E,IXL", "DD 5D"},
    {"LD A,IXH", "DD 7C"},
    {"LD A,IXL", "DD 7D"},
    {"LD IXH,5AH", "DD 26 5A"},
    {"LD IXL,0A5H", "DD 2E A5"},
    {"INC IXH", "DD 24"},
    {"DEC IXH", "DD 25"},
    {"INC IXL", "DD 2C"},
    {"DEC IXL", "DD 2D"},
    {"ADD A,IXH", "DD 84"},
    {"ADD A,IXL", "DD 85"},
    {"ADC A,IXH", "DD 8C"},
    {"ADC A,IXL", "DD 8D"},
    {"SUB IXH", "DD 94"},
    {"SUB IXL", "DD 95"},
    {"SBC A,IXH", "DD 9C"},
    {"SBC A,IXL", "DD 9D"},
    {"AND IXH", "DD A4"},
    {"AND IXL", "DD A5"},
    {"XOR IXH", "DD AC"},
    {"XOR IXL", "DD AD"},
    {"OR IXH", "DD B4"},
    {"OR IXL", "DD B5"},
    {"CP IXH", "DD BC"},
    {"CP IXL", "DD BD"},
    {"LD IYH,B", "FD 60"},
    {"LD IYH,C", "FD 61"},
    {"LD IYH,D", "FD 62"},
    {"LD IYH,E", "FD 63"},
    {"LD IYH,IYH", "FD 64"},
    {"LD IYH,IYL", "FD 65"},
    {"LD IYH,A", "FD 67"},
    {"LD IYL,B", "FD 68"},
    {"LD IYL,C", "FD 69"},
    {"LD IYL,D", "FD 6A"},
    {"LD IYL,E", "FD 6B"},
    {"LD IYL,IYH", "FD 6C"},
    {"LD IYL,IYL", "FD 6D"},
    {"LD IYL,A", "FD 6F"},
    {"LD B,IYH", "FD 44"},
    {"LD B,IYL", "FD 45"},
    {"LD C,IYH", "FD 4C"},
    {"LD C,IYL", "FD 4D"},
    {"LD D,IYH", "FD 54"},
    {"LD D,IYL", "FD 55"},
    {"LD E,IYH", "FD 5C"},
    {"LD E,IYL", "FD 5D"},
    {"LD A,IYH", "FD 7C"},
    {"LD A,IYL", "FD 7D"},
    {"LD IYH,5AH", "FD 26 5A"},
    {"LD IYL,0A5H", "FD 2E A5"},
    {"INC IYH", "FD 24"},
    {"DEC IYH", "FD 25"},
    {"INC IYL", "FD 2C"},
    {"DEC IYL", "FD 2D"},
    {"ADD A,IYH", "FD 84"},
    {"ADD A,IYL", "FD 85"},
    {"ADC A,IYH", "FD 8C"},
    {"ADC A,IYL", "FD 8D"},
    {"SUB IYH", "FD 94"},
    {"SUB IYL", "FD 95"},
    {"SBC A,IYH", "FD 9C"},
    {"SBC A,IYL", "FD 9D"},
    {"AND IYH", "FD A4"},
    {"AND IYL", "FD A5"},
    {"XOR IYH", "FD AC"},
    {"XOR IYL", "FD AD"},
    {"OR IYH", "FD B4"},
    {"OR IYL", "FD B5"},
    {"CP IYH", "FD BC"},
    {"CP IYL", "FD BD"},
    {"SLL B", "CB 30"},
    {"SLL C", "CB 31"},
    {"SLL D", "CB 32"},
    {"SLL E", "CB 33"},
    {"SLL H", "CB 34"},
    {"SLL L", "CB 35"},
    {"SLL (HL)", "CB 36"},
    {"SLL A", "CB 37"},
    {"SLL (IX+5)", "DD CB 05 36"},
    {"SLL (IX)", "DD CB 00 36"},
    {"SLL (IY+-3)", "FD CB FD 36"},
    {"SL1 B", "CB 30"},
    {"SL1 (HL)", "CB 36"},
    {"SL1 (IY+7)", "FD CB 07 36"},
    {"IN F,(C)", "ED 70"},
    {"OUT (C),0", "ED 71"},
};

// Displacements written with a minus sign, in every instruction that takes
// an indexed operand.
const std::vector<Form> minus_displacements = {
    {"LD B,(IX-1)", "DD 46 FF"},
    {"LD C,(IX-1)", "DD 4E FF"},
    {"LD D,(IX-1)", "DD 56 FF"},
    {"LD E,(IX-1)", "DD 5E FF"},
    {"LD H,(IX-1)", "DD 66 FF"},
    {"LD L,(IX-1)", "DD 6E FF"},
    {"LD A,(IX-1)", "DD 7E FF"},
    {"LD (IX-2),B", "DD 70 FE"},
    {"LD (IX-2),C", "DD 71 FE"},
    {"LD (IX-2),D", "DD 72 FE"},
    {"LD (IX-2),E", "DD 73 FE"},
    {"LD (IX-2),H", "DD 74 FE"},
    {"LD (IX-2),L", "DD 75 FE"},
    {"LD (IX-2),A", "DD 77 FE"},
    {"LD (IX-3),0A5H", "DD 36 FD A5"},
    {"ADD A,(IX-4)", "DD 86 FC"},
    {"ADC A,(IX-4)", "DD 8E FC"},
    {"SUB (IX-4)", "DD 96 FC"},
    {"SBC A,(IX-4)", "DD 9E FC"},
    {"AND (IX-4)", "DD A6 FC"},
    {"XOR (IX-4)", "DD AE FC"},
    {"OR (IX-4)", "DD B6 FC"},
    {"CP (IX-4)", "DD BE FC"},
    {"INC (IX-5)", "DD 34 FB"},
    {"DEC (IX-5)", "DD 35 FB"},
    {"RLC (IX-6)", "DD CB FA 06"},
    {"RRC (IX-6)", "DD CB FA 0E"},
    {"RL (IX-6)", "DD CB FA 16"},
    {"RR (IX-6)", "DD CB FA 1E"},
    {"SLA (IX-6)", "DD CB FA 26"},
    {"SRA (IX-6)", "DD CB FA 2E"},
    {"SLL (IX-6)", "DD CB FA 36"},
    {"SRL (IX-6)", "DD CB FA 3E"},
    {"BIT 7,(IX-7)", "DD CB F9 7E"},
    {"SET 0,(IX-8)", "DD CB F8 C6"},
    {"RES 3,(IX-9)", "DD CB F7 9E"},
    {"LD A,(IY-1)", "FD 7E FF"},
    {"LD (IY-2),E", "FD 73 FE"},
    {"LD (IY-3),12H", "FD 36 FD 12"},
    {"CP (IY-4)", "FD BE FC"},
    {"INC (IY-5)", "FD 34 FB"},
    {"SRL (IY-6)", "FD CB FA 3E"},
    {"BIT 2,(IY-7)", "FD CB F9 56"},
    {"LD A,(IX-128)", "DD 7E 80"},
    {"LD (IY-128),B", "FD 70 80"},
};

// The displacement is the value of all that follows the index register.
const std::vector<Form> minus_spellings = {
    {"LD (IX-1),A", "DD 77 FF"},
    {"LD A,(IX-1+2)", "DD 7E 01"},
    {"LD A,(IX-2*3)", "DD 7E FA"},
    {"LD A,(IX-(1+2))", "DD 7E FD"},
    {"LD A,(IX - 1)", "DD 7E FF"},
    {"LD A,(IX -1)", "DD 7E FF"},
    {"ld a,(iy-1)", "FD 7E FF"},
    {"LD A,(IX-0)", "DD 7E 00"},
    {"LD (IY-10H),0", "FD 36 F0 00"},
    {"SET 1,(IY-1+1)", "FD CB 00 CE"},
    {"IN (C)", "ED 70"},
    {"in f,(c)", "ED 70"},
    {"SL1 A", "CB 37"},
    {"ld ixh,a", "DD 67"},
    {"Add A,iYl", "FD 85"},
};

// ---- Assembly in blocks ----

struct Outcome {
    // The statement as it was passed in, kept so that a failure message can name it without going
    // back to the input list.
    std::string text;
    // Two-digit hex with blanks between, as to_hex writes it, so it compares directly with the
    // byte strings of the tables. The marker byte of the block is taken off first.
    std::string bytes;  // the bytes emitted, in order
    // Counted from the image, not from the listing: the unbroken run of bytes in the block less
    // one for the marker. It is -1 when the block holds no byte at its first address, which no
    // real statement length can equal.
    int emitted = 0;
    // Taken from the listing, so it is a second source for the length beside emitted. It stays 0
    // if the marker's line is not found in the listing.
    int advance = 0;    // how far the statement moved pc
    // True only when the two lengths agree and the last byte of the run is 0EEH. A table row that
    // matches in its bytes can still fail here, because a wrong pc would displace all code after
    // the statement.
    bool marker = false;  // the byte after it landed where pc said
    // The error letter in the first column of the listing line, a blank when nothing was flagged.
    // The question mark stays when the statement has no listing line, and since no table expects
    // it, such a case fails.
    char letter = '?';
};

// The longest Z80 instruction has four bytes, so with the marker a block fills at most five of its
// eight addresses. The free ones behind the marker end the byte scan before the next block begins.
// Eight also bounds the number of statements in one run: the 64K address space holds 8192 blocks.
constexpr int BLOCK = 8;

// Assembles each statement in a block of its own: ORG i*8, the statement,
// then a marker byte DB 0EEH. The marker's listed address gives the pc
// advance; the HEX image gives the bytes emitted.
std::vector<Outcome> run_blocks(const std::vector<std::string>& stmts) {
    // All statements go into one source and one assembler run; the results are taken apart again
    // by address and by line number. This keeps thousands of statements affordable, but it means
    // that each block must have the same number of source lines.
    std::string src;
    char org[32];
    for (std::size_t i = 0; i < stmts.size(); ++i) {
        // The 0 in front of the digits is needed because a hex number that starts with a letter
        // would be read as a symbol: block 20 lies at 160, which is written 0A0H. The longest
        // text, with eight digits, takes 17 bytes with its terminator and fits the buffer.
        std::snprintf(org, sizeof org, " ORG 0%XH\n", static_cast<unsigned>(i * BLOCK));
        src += org;
        // The leading blank keeps the first word out of the label column, so a mnemonic is read as
        // an operation. The statement must be a single line, since the line arithmetic below
        // counts three lines a block.
        src += " " + stmts[i] + "\n DB 0EEH\n";
    }
    auto r = assemble(src, {"-l"});
    std::map<int, std::string> lines;
    // A listing line starts with the error letter, then five digits of line number, a blank and
    // four hex digits of address, as in "O00001 0000 3E 1FF". Columns 1 to 5 are the key here; if
    // two rows had the same number, the later one would stay in the map.
    for (const auto& l : vorntest::listing_lines(r.lst)) lines[std::stoi(l.substr(1, 5))] = l;
    auto image = vorntest::hex_image(r.hex);
    std::vector<Outcome> out;
    // Results are built in the order of the input, one for each statement even when the listing or
    // the image has nothing for it. Callers depend on this when they compare out[i] with row i of
    // their table.
    for (std::size_t i = 0; i < stmts.size(); ++i) {
        Outcome o;
        o.text = stmts[i];
        int at = static_cast<int>(i) * BLOCK;
        int line = static_cast<int>(i) * 3 + 2;
        // The count test comes first because indexing the map with an unknown line would create an
        // empty string, and the letter would then no longer be the question mark.
        if (lines.count(line)) o.letter = lines[line][0];
        // The marker is listed at the address where the assembler believes the statement ended.
        // For block 2, which starts at 16, a marker listed at 0012 is at 18, so the statement
        // moved pc by 2.
        if (lines.count(line + 1)) o.advance = std::stoi(lines[line + 1].substr(7, 4), nullptr, 16) - at;
        std::vector<std::uint8_t> got;
        // The scan stops at the first address without a byte or at the end of the block. LD A,88H
        // in block 2 gives bytes at 16 and 17 and the marker at 18; address 19 is empty, so three
        // bytes are collected.
        for (int a = at; a < at + BLOCK && image.count(a); ++a) got.push_back(image[a]);
        o.emitted = static_cast<int>(got.size()) - 1;
        // Guards back() and pop_back(), which must not be called on an empty vector. With nothing
        // collected, marker keeps its default of false and the test fails on it.
        if (o.emitted >= 0) {
            // If pc ran ahead of the bytes, a gap lies before the marker and the scan never
            // reaches it. Two bytes emitted with an advance of 3 give emitted 1 against advance 3.
            // The value test adds that the run really ends in the marker and not in a byte of the
            // statement.
            o.marker = o.advance == o.emitted && got.back() == 0xEE;
            // Removed whether or not it was the marker, so when marker is false the text in bytes
            // may lack the statement's own last byte. Read the two together when a test fails.
            got.pop_back();
        }
        o.bytes = to_hex(got);
        out.push_back(o);
    }
    return out;
}

// Keeps order and repeated entries, so position i in the result of run_blocks or disassemble
// belongs to row i of the table given here.
std::vector<std::string> texts(const std::vector<Form>& v) {
    std::vector<std::string> t;
    for (const auto& f : v) t.push_back(f.text);
    return t;
}

// ---- The independent disassembler ----

// Lower case, no blanks, numbers in decimal, (IX+-d) as (ix-d), zero
// displacement and "$+0" dropped, SLL and SL1 as sli, IN (C) as in f,(c):
// the spellings of source and disassembly meet here.
std::string normal(std::string_view s) {
    // First pass: lower case, with anything from a semicolon on cut away. A line that holds only a
    // comment therefore comes out empty in the end, which disassemble uses to skip such lines.
    std::string t;
    for (char c : s) {
        if (c == ';') break;
        // The cast to unsigned char is required, because tolower is undefined for a negative char
        // value; the same holds for the isdigit, isalnum and isxdigit calls below.
        t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Second pass: copies t into u, leaving out blanks and rewriting each number in decimal. It
    // reads t and not u for the character before a digit, because the blanks are still there: in
    // "rst 10h" the 1 follows a blank and starts a number, while in u it would follow the t of
    // "rst".
    std::string u;
    for (std::size_t i = 0; i < t.size();) {
        // A digit starts a number only if no letter or digit stands before it. The 1 of "sl1"
        // follows a letter and is copied as it is, so the mnemonic survives for the replacement at
        // the end.
        bool starts = std::isdigit(static_cast<unsigned char>(t[i])) &&
                      (i == 0 || !std::isalnum(static_cast<unsigned char>(t[i - 1])));
        // Characters outside numbers are copied one at a time. Dropping blanks here makes "LD (IX
        // + 5),A" and "ld (ix+5),a" the same text, and also joins mnemonic and operand, as in
        // "inf,(c)".
        if (!starts) {
            if (t[i] != ' ' && t[i] != '\t') u += t[i];
            ++i;
            continue;
        }
        // The scan accepts hex digits before it is known whether the number is hex, because the
        // sign of that, the h, stands at the end. In "0a5h" it stops at the h after three digits,
        // and the number becomes 165.
        std::size_t j = i;
        while (j < t.size() && std::isxdigit(static_cast<unsigned char>(t[j]))) ++j;
        // Only a lower-case h has to be looked for, since the first pass has already lowered the
        // text. Without it the digits are read as decimal, so "$+129" stays as it is, while "12h"
        // turns into "18".
        bool hex = j < t.size() && t[j] == 'h';
        // Printing the value again also removes leading zeros, so "05h" and "5" both give "5". The
        // "$+0" replacement below relies on that.
        u += std::to_string(std::stol(t.substr(i, j - i), nullptr, hex ? 16 : 10));
        // Steps over the h as well, or it would be copied as a letter behind the decimal number.
        i = hex ? j + 1 : j;
    }
    // Replaces until the search text no longer occurs, so the replacement must not contain the
    // search text, or the loop would not end. The four pairs used below keep to this.
    auto replace = [&](const std::string& from, const std::string& to) {
        for (std::size_t p; (p = u.find(from)) != std::string::npos;)
            u = u.substr(0, p) + to + u.substr(p + from.size());
    };
    // Turns "(ix+-3)" from the tables into "(ix-3)", the form in which a negative displacement is
    // compared.
    replace("+-", "-");
    // A displacement of zero may be written or left out in source: "LD (IX),B" and "LD (IX+0),B"
    // have the same bytes, and the disassembler can give one spelling only. The closing
    // parenthesis in the search text keeps "(ix+0" from matching an expression that goes on.
    replace("(ix+0)", "(ix)");
    replace("(iy+0)", "(iy)");
    // JR $ in the source has the distance byte FE and meets a disassembly with "$+0". Numbers have
    // lost their leading zeros by now, so "$+0" cannot be the start of a longer number such as
    // "$+08".
    replace("$+0", "$");
    // The search with start position 0 compared to 0 is a test for a prefix. The replace called on
    // u is the member of std::string, which exchanges the first three characters, not the lambda
    // above.
    if (u.rfind("sll", 0) == 0 || u.rfind("sl1", 0) == 0) u.replace(0, 3, "sli");
    // Compared with the whole text, after the blanks are gone, so "IN (C)" is the one statement it
    // changes. Both spellings stand for the bytes ED 70.
    if (u == "in(c)") u = "inf,(c)";
    return u;
}

// Assembles the statements into a binary image and returns z80dasm's
// disassembly (undocumented instructions included), one instruction a line.
std::vector<std::string> disassemble(const std::vector<std::string>& stmts) {
    // Here the statements follow each other without ORG or marker, unlike in run_blocks. A
    // statement thus gets a different address than in its block, which matters for operands that
    // use "$".
    std::string src;
    for (const auto& s : stmts) src += " " + s + "\n";
    // z80dasm gives the last instruction of an image as bytes when it has
    // fewer than four: a NOP ends the image and is dropped again.
    auto r = assemble(src + " NOP\n", {"-b"});
    // A flagged statement would still produce bytes and blur the comparison, so an error in the
    // run is reported here with the assembler's output. The check does not stop the function: the
    // fatal ASSERT macros need a function that returns void.
    EXPECT_NE(r.out.find("No error(s) found"), std::string::npos) << r.out;
    // The bytes in r.bin are put into t.bin for the command, and the text of t.txt comes back.
    // Option -u turns on the undocumented instructions, and -g 0 sets the origin to 0 in place of
    // the tool's own default of 100H.
    std::istringstream in(
        vorntest::run_disassembler("z80dasm -u -g 0 -o t.txt t.bin 2>/dev/null", r.bin, "t.txt"));
    std::vector<std::string> lines;
    // The tool's output holds more than instructions: comment lines, an org line and possibly an
    // end. They have to be left out, as expect_round_trip pairs lines with statements by position
    // alone.
    for (std::string l; std::getline(in, l);) {
        std::string n = normal(l);
        // The test on "org" is for a prefix, since normal has joined the address to the word: "org
        // 00000h" has become "org0".
        if (n.empty() || n.rfind("org", 0) == 0 || n == "end") continue;
        // The line is stored as the tool wrote it, so a failure can show the original spelling;
        // the comparison normalizes it again.
        lines.push_back(l);
    }
    // Confirms that the line about to be dropped is the NOP added above. If the tool had read it
    // as part of the instruction before, removing the last line would take away a real one.
    EXPECT_FALSE(lines.empty() || normal(lines.back()) != "nop") << "the image ends in the NOP";
    // The guard is needed because pop_back on an empty vector is undefined, and the check above
    // only records a failure and goes on.
    if (!lines.empty()) lines.pop_back();
    return lines;
}

// Proves the encoding by a second program: the statements are assembled, disassembled and compared
// as normalized text. Unlike the byte tables, this does not depend on the expected bytes having
// been typed correctly.
void expect_round_trip(const std::vector<std::string>& stmts) {
    auto dis = disassemble(stmts);
    // The count must be settled first. If one statement were read back as two instructions, each
    // later pair would be shifted by one, and dis could be indexed past its end. A failed ASSERT
    // leaves this helper only, not the test that called it; the present callers have nothing after
    // the call.
    ASSERT_EQ(dis.size(), stmts.size()) << "one disassembled line per statement";
    // Both sides go through normal: the source "RST 38H" and the line "rst 38h" meet as "rst56". A
    // mismatch does not end the loop, so one run shows every form that differs.
    for (std::size_t i = 0; i < stmts.size(); ++i)
        EXPECT_EQ(normal(dis[i]), normal(stmts[i])) << stmts[i] << " disassembles as " << dis[i];
}

// ---- Documented forms ----

TEST(Z80Forms, EveryDocumentedFormHasItsPublishedBytes) {
    // One assembler run serves the whole table. The rows need no particular order, as each is
    // placed in its own block and looked up by its index.
    auto out = run_blocks(texts(forms));
    for (std::size_t i = 0; i < forms.size(); ++i) {
        // Bytes, letter and marker are checked separately, since each can be wrong alone: right
        // bytes can come with an error letter, and right bytes without a letter can still move pc
        // by a wrong amount.
        EXPECT_EQ(out[i].bytes, forms[i].bytes) << forms[i].text;
        EXPECT_EQ(out[i].letter, ' ') << forms[i].text;
        EXPECT_TRUE(out[i].marker) << forms[i].text << ": emitted " << out[i].emitted << ", pc advanced "
                                   << out[i].advance;
    }
}

TEST(Z80Forms, DisassemblerReadsBackEveryForm) {
    // Where tool_ready gives false, the test returns here and makes no comparison; the byte table
    // above is checked without any outside tool.
    if (!vorntest::tool_ready("z80dasm", "z80dasm")) return;
    // The forms with "$", such as JR $+129, can be used here although their addresses differ from
    // those in the blocks, because the distance counts from the instruction itself.
    expect_round_trip(texts(forms));
}

// ---- Undocumented forms and minus displacements ----

std::vector<Form> operator+(std::vector<Form> a, const std::vector<Form>& b) {
    // The left table is taken by value, so the constant tables are not changed and the result can
    // be chained as in a + b + c. The order is that of the operands.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Z80Undocumented, EveryFormHasItsPublishedBytes) {
    // Joined into one list, so that the index i is valid for both the statements sent and the
    // bytes expected. Different spellings of one instruction may occur twice, as SLL B and SL1 B
    // do, since nothing is looked up by text.
    const auto all = undocumented + minus_displacements + minus_spellings;
    auto out = run_blocks(texts(all));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(out[i].bytes, all[i].bytes) << all[i].text;
        // An undocumented form has to pass without a letter, like a documented one. The assembler
        // gives no warning for it.
        EXPECT_EQ(out[i].letter, ' ') << all[i].text;
        EXPECT_TRUE(out[i].marker) << all[i].text << ": emitted " << out[i].emitted << ", pc advanced "
                                   << out[i].advance;
    }
}

TEST(Z80Undocumented, DisassemblerReadsBackEveryForm) {
    if (!vorntest::tool_ready("z80dasm", "z80dasm")) return;
    // The minus_spellings table is left out on purpose: its displacements are expressions such as
    // (IX-1+2) or (IX-2*3), and normal does no arithmetic, so the source text could not meet the
    // "(ix+1)" of a disassembler.
    expect_round_trip(texts(undocumented + minus_displacements));
}

// GNU as for the Z80, told to take the undocumented forms, assembles the same
// statements to the same bytes.
TEST(Z80Undocumented, GnuAssemblerAgrees) {
    if (!vorntest::tool_ready("z80-unknown-coff-as", "binutils-z80")) return;
    // The spellings with expressions can be included here, unlike in the round trip, because bytes
    // are compared and not text.
    const auto all = undocumented + minus_displacements + minus_spellings;
    // The statements go to GNU as as one text without markers, so its output is a single run of
    // bytes with no sign of where one statement ends.
    const std::string src = vorntest::source_of(all);
    // The source goes in as the image file: GNU as reads t.bin as its input.
    std::string dump = vorntest::run_disassembler(
        "z80-unknown-coff-as -march=z80+xyhl+infc+outc0+sli -o t.o t.bin && "
        "z80-unknown-coff-objcopy -O binary t.o g.bin && od -An -v -tx1 g.bin > g.txt",
        std::vector<std::uint8_t>(src.begin(), src.end()), "g.txt");
    // Reads the hex dump back into bytes. The od options matter for this: -An leaves out the
    // offsets, -tx1 gives single bytes, and -v prints repeated rows in full where od would
    // otherwise put an asterisk, which stoi cannot read.
    std::vector<std::uint8_t> theirs;
    std::istringstream in(dump);
    for (std::string b; in >> b;) theirs.push_back(static_cast<std::uint8_t>(std::stoi(b, nullptr, 16)));
    // The start of the current statement in the other assembler's output. It moves by the expected
    // length, so if GNU as gave one statement a different length, the rows after it would fail
    // too; look at the first failure.
    std::size_t at = 0;
    for (const auto& f : all) {
        std::size_t n = vorntest::parse_bytes(f.bytes).size();
        std::vector<std::uint8_t> got;
        // The second condition covers an output that ends early: the statement is then compared
        // with the bytes that are there, or with none, and fails without a read past the end.
        for (std::size_t i = at; i < at + n && i < theirs.size(); ++i) got.push_back(theirs[i]);
        EXPECT_EQ(to_hex(got), f.bytes) << f.text;
        at += n;
    }
    // The loop compares only as many bytes as the table expects. This catches bytes left over
    // after the last statement.
    EXPECT_EQ(theirs.size(), at);
}

// The halves are register names in the places of 8-bit operands; where a
// value or an address stands, a symbol of that name is still read.
TEST(Z80Undocumented, HalvesAreRegisterNamesOnlyWhereRegistersStand) {
    // One symbol with the value 5 is used in five places. Only LD A,IXH takes the register and
    // gives DD 7C; LD HL gives 21 05 00, DB gives 05, JP gives C3 05 00, and in (IX+IXH) the name
    // supplies the displacement 05.
    auto r = assemble("IXH EQU 5\n LD A,IXH\n LD HL,IXH\n DB IXH\n JP IXH\n LD A,(IX+IXH)\n", {"-l"});
    EXPECT_EQ(to_hex(vorntest::hex_data(r.hex)), "DD 7C 21 05 00 05 C3 05 00 DD 7E 05");
    // Defining a symbol with the name of a half is no error either, so older sources that use such
    // a name as a label or constant still assemble.
    EXPECT_NE(r.out.find("No error(s) found"), std::string::npos) << r.lst;
}

// A displacement defined later: the range is judged on pass 2.
TEST(Z80Undocumented, ForwardDisplacement) {
    // N and M are not yet known when the first pass meets them. An indexed load has three bytes
    // whatever the displacement is, so the first pass can place the code, and the value is filled
    // in later.
    auto r = assemble(" LD A,(IX-N)\n LD (IY-M),A\nN EQU 4\nM EQU 129\n", {"-l"});
    // The displacement -4 is the byte FC. For -129 the low byte is 7F, one step below the lowest
    // displacement -128, whose byte is 80.
    EXPECT_EQ(to_hex(vorntest::hex_data(r.hex)), "DD 7E FC FD 77 7F");
    auto lines = vorntest::listing_lines(r.lst);
    // The two instruction lines are indexed next. More lines follow them, for the two EQU
    // statements, so an exact count is not asked for.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0][0], ' ');
    // The displacement out of range gets its letter although its value was unknown on pass 1, and
    // N just above stays unflagged: an undefined value on the first pass must not leave a letter
    // behind.
    EXPECT_EQ(lines[1][0], 'O');
}

// Spellings the source language allows beside the Zilog ones.
TEST(Z80Forms, OtherSpellings) {
    const std::vector<Form> cases = {
        {"ld a,b", "78"},
        {"Ld Bc,1234h", "01 34 12"},
        {"ex af,af'", "08"},
        {"LD A , B", "78"},
        {"LD (IX + 5),A", "DD 77 05"},
        {"LD (IX+2+3),A", "DD 77 05"},
        {"LD (IX+0FFFEH),A", "DD 77 FE"},
        {"LD (BC), A", "02"},
        {"LD I, A", "ED 47"},
        {"LD R ,A", "ED 4F"},
        {"IN A,12H", "DB 12"},
        {"OUT 34H,A", "D3 34"},
        {"LD A,-1", "3E FF"},
        {"LD A,-128", "3E 80"},
        {"LD A,(1234H) ; load", "3A 34 12"},
        {"JP (HL) ; jump", "E9"},
        {"SET 7,(HL)", "CB FE"},
    };
    // The cases cover letter case, blanks around commas and inside parentheses, a comment after a
    // blank, and ports without parentheses. In LD (IX+0FFFEH),A the value is taken as 16-bit -2,
    // which is in range and gives FE.
    auto out = run_blocks(texts(cases));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(out[i].bytes, cases[i].bytes) << cases[i].text;
        EXPECT_EQ(out[i].letter, ' ') << cases[i].text;
        EXPECT_TRUE(out[i].marker) << cases[i].text;
    }
}

// ---- Relative jumps ----

TEST(Z80Relative, DistanceLimits) {
    // A type local to this test, with an error letter beside the bytes: rows on both sides of each
    // limit stand in the same table.
    struct Case {
        const char* text;
        // Given for the flagged rows too: a jump out of range still emits two bytes, with the low
        // byte of its distance.
        const char* bytes;
        char letter;
    };
    // The jump stands at 0100H and the distance counts from the next instruction at 0102H. Target
    // 0181H is 127 away and gives 7F; 0182H is 128 away, gives 80 and V. Backwards, 0082H is -128
    // and gives 80; 0081H is -129, gives 7F and V. JR has only the conditions NZ, Z, NC and C, so
    // PO and M get V and the opcode of the plain jump.
    const std::vector<Case> cases = {
        {"JR 0181H", "18 7F", ' '},  {"JR 0182H", "18 80", 'V'},  {"JR 0082H", "18 80", ' '},
        {"JR 0081H", "18 7F", 'V'},  {"DJNZ 0181H", "10 7F", ' '}, {"DJNZ 0182H", "10 80", 'V'},
        {"DJNZ 0082H", "10 80", ' '}, {"DJNZ 0081H", "10 7F", 'V'}, {"JR C,0181H", "38 7F", ' '},
        {"JR NZ,0182H", "20 80", 'V'}, {"JR 0100H", "18 FE", ' '}, {"JR NC,0102H", "30 00", ' '},
        {"JR PO,0100H", "18 FE", 'V'}, {"JR M,0100H", "18 FE", 'V'},
    };
    for (const auto& c : cases) {
        // Each case has its own run with a fixed ORG. In run_blocks the address would depend on
        // the row number, and the absolute targets of this table would mean other distances.
        auto r = assemble(std::string(" ORG 100H\n ") + c.text + "\n", {"-l"});
        auto lines = vorntest::listing_lines(r.lst);
        // One line for ORG and one for the jump. The count is asserted because lines[1] is read
        // next; a failure ends the whole test, not just this case.
        ASSERT_EQ(lines.size(), 2u) << c.text;
        EXPECT_EQ(lines[1][0], c.letter) << c.text;
        EXPECT_EQ(to_hex(vorntest::hex_data(r.hex)), c.bytes) << c.text;
    }
}

TEST(Z80Relative, ForwardLabelGetsItsPass2Distance) {
    // JR at 0100H and DJNZ at 0102H take two bytes each and NOP one, so NEXT is 0105H. JR counts
    // from 0102H and gets 3; DJNZ counts from 0104H and gets 1.
    auto r = assemble(" ORG 100H\n JR NEXT\n DJNZ NEXT\n NOP\nNEXT: RET\n", {"-l"});
    EXPECT_EQ(to_hex(vorntest::hex_data(r.hex)), "18 03 10 01 00 C9");
    // On the first pass NEXT has no value, so a distance worked out then could look out of range.
    // No such error may remain in the final result.
    EXPECT_NE(r.out.find("No error(s) found"), std::string::npos) << r.lst;
}

// ---- Operand names ----

TEST(Z80Operands, NamesNeedATerminator) {
    struct Case {
        // A complete source with its own line ends, since some cases need a definition first and
        // one tests a last line without a line end.
        const char* source;
        const char* bytes;  // nullptr: the value of an undefined symbol, not checked
        char letter;        // of the last statement line
    };
    // A name counts as a register or condition only if a proper end follows it. JP ZERO is a jump
    // to a symbol, while in "Z: JP Z" the Z is the condition; no target is left then, so the
    // address is 0000 with V. RET Z;x becomes a plain RET, C9, and the unread text gives X.
    const std::vector<Case> cases = {
        // C must not match the start of a label, nor B the start of BC.
        {"CLEAR EQU 5\n LD A,CLEAR\n", "3E 05", ' '},
        {"BC1 EQU 7\n LD A,BC1\n", "3E 07", ' '},
        {" INC BC\n", "03", ' '},
        // A label named like a condition is read as the condition.
        {"ZERO EQU 1234H\n JP ZERO\n", "C3 34 12", ' '},
        {" ORG 1234H\nZ: JP Z\n", "CA 00 00", 'V'},
        // ";" is no terminator: B; is read as a symbol B.
        {" LD A,B;x\n", nullptr, 'U'},
        // A register name at the very end of a file without a line end.
        {" LD A,B", nullptr, 'U'},
        {" RET Z;x\n", "C9", 'X'},
        // "-" ends the indexed operands only (the displacement's sign): B-1
        // is a value, and so is a symbol that begins with a register name.
        {" LD A,(IX-5)\n", "DD 7E FB", ' '},
        {"B EQU 3\n LD A,B-1\n", "3E 02", ' '},
        {"IXH1 EQU 5\n LD A,IXH1\n", "3E 05", ' '},
    };
    for (const auto& c : cases) {
        // The source is passed unchanged. The block helper would add a line end to each statement
        // and could not hold the definitions, so it does not suit these cases.
        auto r = assemble(c.source, {"-l"});
        auto lines = vorntest::listing_lines(r.lst);
        ASSERT_FALSE(lines.empty()) << c.source;
        // Definitions come before the statement under test, so the last listing line is the one
        // whose letter counts. The assert above makes back() valid.
        EXPECT_EQ(lines.back()[0], c.letter) << c.source;
        // The rows with a null pointer use an undefined symbol; for them the letter U is what
        // matters, and the bytes are left open.
        if (c.bytes) {
            EXPECT_EQ(to_hex(vorntest::hex_data(r.hex)), c.bytes) << c.source;
        }
    }
}

// In vornz80 SET is the bit instruction; the pseudo-operation is .SET or DEFL.
TEST(Z80Operands, SetIsTheBitInstruction) {
    // SET 1,B gives CB C8, while X and Y get 5 and 6 from the two pseudo-operations. Their sum 11
    // appears as 0B in LD A,X+Y, which shows that both definitions took effect.
    auto r = assemble(" SET 1,B\nX .SET 5\nY DEFL 6\n LD A,X+Y\n", {"-l"});
    EXPECT_EQ(to_hex(vorntest::hex_data(r.hex)), "CB C8 3E 0B");
    EXPECT_NE(r.out.find("No error(s) found"), std::string::npos) << r.lst;
}

// ---- Faulty operands ----

struct Fault {
    // The statement alone, without line end, as run_blocks expects it.
    const char* text;
    // What is emitted in spite of the error. The tables fix these bytes so that a faulty statement
    // keeps a known length, and the addresses of the code after it stay put.
    const char* bytes;
    // In these tables V marks a value that is not allowed, O a byte operand or displacement over
    // range, R a wrong register or operand kind, and X operand text left over. A blank marks a row
    // that is valid and stands beside a limit.
    char letter;
};

// Takes rows in the order given and checks them in one run. The marker check applies to faulty
// statements as well: pc has to follow the emitted bytes even when the operands make no sense.
void expect_faults(const std::vector<Fault>& cases) {
    std::vector<std::string> t;
    for (const auto& c : cases) t.push_back(c.text);
    auto out = run_blocks(t);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(out[i].bytes, cases[i].bytes) << cases[i].text;
        EXPECT_EQ(out[i].letter, cases[i].letter) << cases[i].text;
        EXPECT_TRUE(out[i].marker) << cases[i].text << ": emitted " << out[i].emitted << ", pc advanced "
                                   << out[i].advance;
    }
}

TEST(Z80Faults, ValuesOutOfRange) {
    // Values over range are cut to the bits that the field has. RST 39H becomes FF, the same as
    // RST 38H, and BIT 8,A becomes BIT 0,A. A displacement of 300 is 12CH and leaves 2C; -200
    // leaves 38. An immediate byte may be -128 to 255, so 0FF80H (-128) passes and 0FF7FH (-129)
    // gets O, while a displacement ends at 127.
    expect_faults({
        {"IM 3", "ED 46", 'V'},
        {"BIT 8,A", "CB 47", 'V'},
        {"RST 64", "C7", 'V'},
        {"RST 7", "C7", 'V'},
        {"RST 39H", "FF", 'V'},
        {"LD (IX+127),A", "DD 77 7F", ' '},
        {"LD (IX+128),A", "DD 77 80", 'O'},
        {"LD (IY+200),A", "FD 77 C8", 'O'},
        {"LD A,(IX+-128)", "DD 7E 80", ' '},
        {"LD A,(IX+-129)", "DD 7E 7F", 'O'},
        {"RES 0,(IY+300)", "FD CB 2C 86", 'O'},
        {"LD A,100H", "3E 00", 'O'},
        {"LD A,0FF7FH", "3E 7F", 'O'},
        {"LD A,0FF80H", "3E 80", ' '},
        {"CP 1234H", "FE 34", 'O'},
        {"ADC A,256", "CE 00", 'O'},
        {"LD (IX+1),300", "DD 36 01 2C", 'O'},
        {"LD A,(IX-129)", "DD 7E 7F", 'O'},
        {"LD A,(IX-200)", "DD 7E 38", 'O'},
        {"LD (IY-1-128),A", "FD 77 7F", 'O'},
        {"RES 0,(IX-300)", "DD CB D4 86", 'O'},
        {"SLL (IY-1000H)", "FD CB 00 36", 'O'},
        {"LD (IX-1),300", "DD 36 FF 2C", 'O'},
        {"LD (IX-1),-129", "DD 36 FF 7F", 'O'},
        {"OUT (C),1", "ED 71", 'V'},
        {"OUT (C),", "ED 71", 'V'},
        {"IN A,(100H)", "DB 00", 'O'},
        {"OUT (1FFH),A", "D3 FF", 'O'},
        {"OUT 200H,A", "D3 00", 'O'},
    });
}

// Operand combinations outside the instruction set never pass silently.
TEST(Z80Faults, FormsOutsideTheSetAreFlagged) {
    // The letter matters because the bytes often form a valid but different instruction. LD
    // B,(1234H) gives 3A 34 12, which loads A, and LD (HL),(HL) gives 76, which is HALT. The byte
    // strings record what is emitted now; a change in how operands are matched may show up here
    // first, even if the letter stays the same.
    expect_faults({
        // Bytes of the nearest rule, with Invalid register definition.
        {"LD B,(1234H)", "3A 34 12", 'R'},
        {"LD (1234H),B", "32 34 12", 'R'},
        {"IN B,(12H)", "ED 40", 'R'},
        {"ADD B,C", "80", 'R'},
        {"ADC (HL),A", "88", 'R'},
        {"LD HL,DE", "50", 'R'},
        {"LD IX,IY", "FD 60", 'R'},
        {"ADD HL,1234H", "09 34 12", 'R'},
        {"ADC HL,1234H", "ED 4A 34 12", 'R'},
        {"JP Z,(HL)", "E9", 'R'},
        {"JP NZ,(IX)", "DD E9", 'R'},
        {"JP (1234H)", "E9", 'R'},
        {"EX BC,HL", "E3", 'R'},
        {"EX (SP),DE", "E3", 'R'},
        {"EX AF,BC", "08", 'R'},
        {"EX DE,IX", "EB", 'R'},
        {"LD (BC),A;x", "0A", 'R'},
        {"LD B,I", "ED 57", 'R'},
        {"LD B,(DE)", "1A", 'R'},
        {"LD (HL),(HL)", "76", 'R'},
        {"LD (IX+1),(HL)", "DD 76 01", 'R'},
        {"LD (HL),(IX+1)", "DD 76 01", 'R'},
        {"LD A,(C)", "79", 'R'},
        {"LD AF,HL", "F9", 'R'},
        {"LD AF,1234H", "31 34 12", 'R'},
        {"LD (1234H),AF", "ED 73 34 12", 'R'},
        {"AND (C)", "A1", 'R'},
        {"AND I", "ED 57", 'R'},
        {"SUB (BC)", "0A", 'R'},
        {"ADD A,(C)", "81", 'R'},
        {"ADD A,R", "ED 5F", 'R'},
        {"ADD I,A", "ED 47", 'R'},
        {"ADD (1234H),A", "32 34 12", 'R'},
        {"EX A,B", "E3", 'R'},
        {"ADC IX,BC", "ED 4A", 'R'},
        {"SBC IY,DE", "ED 52", 'R'},
        {"ADD IX,HL", "DD 29", 'R'},
        {"ADD HL,IY", "FD 29", 'R'},
        {"ADD HL,AF", "39", 'R'},
        {"INC AF", "33", 'R'},
        {"DEC (SP)", "1B", 'R'},
        {"INC I", "ED 57", 'R'},
        {"INC (C)", "0C", 'R'},
        {"PUSH SP", "F5", 'R'},
        {"POP B", "C1", 'R'},
        {"PUSH (IX+1)", "DD F5 01", 'R'},
        {"IN (HL),(C)", "ED 70", 'R'},
        {"OUT (C),(HL)", "ED 71", 'R'},
        {"RL (C)", "CB 11", 'R'},
        // Index halves beside H, L, memory or the other index register's
        // halves; in places that take no register H or L behind a prefix.
        {"LD H,IXH", "DD 64", 'R'},
        {"LD IXL,L", "DD 6D", 'R'},
        {"LD IYH,H", "FD 64", 'R'},
        {"LD L,IYL", "FD 6D", 'R'},
        {"LD IXH,(HL)", "DD 66", 'R'},
        {"LD (HL),IXL", "DD 75", 'R'},
        {"LD IXH,IYL", "DD 65", 'R'},
        {"LD IYL,IXH", "FD 6C", 'R'},
        {"LD IXH,(IX+1)", "DD 66 01", 'R'},
        {"LD IYL,(IX+1)", "DD 6E 01", 'R'},
        {"LD (IY+1),IYL", "FD 75 01", 'R'},
        {"LD (IX-1),IYH", "DD 74 FF", 'R'},
        {"LD IXH,(1234H)", "3A 34 12", 'R'},
        {"LD IXH,I", "ED 57", 'R'},
        {"ADD IXH,A", "DD 80", 'R'},
        {"ADD A,IXH,IXL", "DD 84", 'X'},
        {"RL IXH", "CB 14", 'R'},
        {"SLL IYL", "CB 35", 'R'},
        {"BIT 0,IXL", "CB 45", 'R'},
        {"SET 7,IYH", "CB FC", 'R'},
        {"PUSH IXH", "DD E5", 'R'},
        {"OUT (C),IXH", "ED 61", 'R'},
        {"IN IXH,(C)", "ED 60", 'R'},
        {"OUT (12H),IXL", "D3 12", 'R'},
        {"LD (1234H),IYH", "32 34 12", 'R'},
        {"EX IXH,A", "DD E3", 'R'},
        {"JP (IX-1)", "E9", 'R'},
        // IN F,(C) and OUT (C),0 take no other operands.
        {"IN F,5", "ED 70", 'R'},
        {"IN F", "ED 70", 'R'},
        {"IN (C),5", "ED 48", 'R'},
        {"OUT (C),(0)", "ED 71", 'R'},
        // A value where memory is named.
        {"ADD A,(12H)", "C6 12", 'R'},
        {"AND (5)", "E6 05", 'R'},
        {"CALL (1234H)", "CD 34 12", 'R'},
        {"LD (IX+1),(12H)", "DD 36 01 12", 'R'},
        // IN and OUT outside the set: ED 40+8r, or the port form DB n / D3 n.
        {"OUT B,(12H)", "D3 00", 'R'},
        {"OUT A", "D3 00", 'R'},
        {"IN 12H", "DB 12", 'R'},
        {"OUT 12H", "D3 12", 'R'},
        {"OUT 12H,B", "D3 12", 'R'},
        {"IN (12H),A", "DB 12", 'R'},
        {"OUT (12H),HL", "D3 12", 'R'},
        {"IN HL,(C)", "DB 00", 'R'},
        {"IN A,(IX+1)", "ED 78", 'R'},
        {"OUT (C),(IX+1)", "ED 71", 'R'},
        {"OUT 12H,(IX+1)", "D3 12", 'R'},
        // A CB operation given a value: its (HL) form.
        {"RL 5", "CB 16", 'R'},
        {"BIT 3,5", "CB 5E", 'R'},
        // Two indexed operands: pc follows the bytes emitted.
        {"LD (IX+1),(IY+2)", "FD 76 02", 'R'},
        // Leftover operand text.
        {"NOP 5", "00", 'X'},
        {"RET NZ,5", "C0", 'X'},
        {"LD A,B,C", "78", 'X'},
        {"LD A,(1234H", "3A 34 12", 'X'},
        {"LD A,(IX+5", "DD 7E 05", 'X'},
        {"LD A,(1234H)+1", "3A 34 12", 'X'},
    });
}

// ---- Lengths ----

// Every row of the table with a spread of operand texts, good and bad:
// each statement emits exactly the bytes it adds to pc, and a statement
// without an error letter is a real instruction (the disassembler reads
// back the same text).
TEST(Z80Lengths, BytesEmittedEqualPcAdvanceForEveryRow) {
    // Combined with each operand text below, whether or not the two belong together. The 69 names
    // and 108 operand texts make 7452 statements, and at 8 bytes a block they reach up to address
    // 59616. The limit is 8192 blocks, so at 108 operands there is room for 75 mnemonics, but not
    // for 76.
    const std::vector<std::string> mnemonics = {
        "ADC",  "ADD",  "AND",  "BIT",  "CALL", "CCF", "CP",   "CPD",  "CPDR", "CPI",  "CPIR", "CPL",
        "DAA",  "DEC",  "DI",   "DJNZ", "EI",   "EX",  "EXX",  "HALT", "IM",   "IN",   "INC",  "IND",
        "INDR", "INI",  "INIR", "JP",   "JR",   "LD",  "LDD",  "LDDR", "LDI",  "LDIR", "NEG",  "NOP",
        "OR",   "OTDR", "OTIR", "OUT",  "OUTD", "OUTI", "POP", "PUSH", "RES",  "RET",  "RETI", "RETN",
        "RL",   "RLA",  "RLC",  "RLCA", "RLD",  "RR",  "RRA",  "RRC",  "RRCA", "RRD",  "RST",  "SBC",
        "SCF",  "SET",  "SLA",  "SRA",  "SRL",  "SUB", "XOR",  "SLL",  "SL1",
    };
    // A mix of right and wrong shapes: unclosed parentheses, an empty second operand, a third
    // operand, mixed index halves. With 69 mnemonics, 118 texts give 8142 blocks and still fit;
    // 119 give 8211 and would pass the end of the 64K address space.
    const std::vector<std::string> operands = {
        "",           "A",           "B",          "(HL)",        "(IX+5)",       "(IY)",
        "(C)",        "I",           "R",          "(BC)",        "(DE)",         "HL",
        "IX",         "SP",          "AF",         "(SP)",        "5",            "1234H",
        "(12H)",      "(1234H)",     "$",          "A,B",         "A,5",          "A,(HL)",
        "A,(IX+5)",   "(IX+5),A",    "(IX+5),5",   "(IX+5),(IY+3)", "(HL),(HL)",  "(HL),5",
        "HL,BC",      "IX,IY",       "IX,IX",      "HL,5",        "HL,(1234H)",   "(1234H),HL",
        "(1234H),A",  "(1234H),B",   "(1234H),5",  "(12H),A",     "A,(12H)",      "A,(C)",
        "B,(C)",      "(C),B",       "(C),(IX+1)", "B,(IX+1)",    "(IX+1),(C)",   "12H,A",
        "12H,B",      "12H,(IX+1)",  "12H,I",      "I,A",         "R,A",          "(BC),A",
        "(DE), A",    "A,I",         "A,R",        "B,I",         "I,(IX+1)",     "I,5",
        "AF,AF'",     "DE,HL",       "(SP),HL",    "(SP),IY",     "SP,HL",        "SP,IX",
        "Z,1234H",    "NZ,$",        "PO,$",       "Z,(HL)",      "(IX)",         "3,A",
        "3,(IX+5)",   "3,(HL)",      "8,B",        "7,5",         "38H",          "2",
        "(IX-5)",     "(IX+5",       "IX+5",       "A,",          "(HL",          "BC,DE",
        "(HL),A,B",   "AF',AF",      "C,$",        "M,1234H",     "HL,(SP)",      "1,(C)",
        "IXH",        "IYL",         "A,IXL",      "IXH,IXL",     "IXH,IYL",      "IXH,5",
        "B,IYH",      "IXH,(IX+1)",  "(IX-7)",     "(IY-3),B",    "3,(IX-2)",     "A,(IY-1)",
        "F,(C)",      "(C),0",       "(C),IXH",    "IXH,(C)",     "F",            "(C)",
    };
    // The mnemonic runs in the outer loop, so statement i has mnemonic i / 108 and operand i %
    // 108. A mnemonic with no operand is added without a trailing blank.
    std::vector<std::string> stmts;
    for (const auto& m : mnemonics)
        for (const auto& o : operands) stmts.push_back(o.empty() ? m : m + " " + o);
    auto out = run_blocks(stmts);
    // Collects the statements that got no error letter, respelled so that their text can be
    // compared with a disassembly. They are assembled a second time, back to back, in
    // expect_round_trip.
    std::vector<std::string> clean;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto& o = out[i];
        // Holds for each combination, flagged or not, and needs no table of expected bytes: the
        // image and the listing are two views of the length and have to agree.
        EXPECT_TRUE(o.marker) << o.text << ": emitted " << o.emitted << ", pc advanced " << o.advance;
        // A flagged statement emits the bytes of some other instruction, so reading it back could
        // not give the same text.
        if (o.letter != ' ') continue;
        // In the Zilog spelling for the disassembler: "$" as the block's
        // address (relative jumps keep it), ports in parentheses.
        std::string t = o.text;
        // JR and DJNZ store a distance and the other instructions store the address itself, so "$"
        // must be treated in two ways below.
        bool relative = t.rfind("JR", 0) == 0 || t.rfind("DJNZ", 0) == 0;
        // A target such as 5 or 1234H is in reach only from blocks near it. In the second assembly
        // the instruction stands elsewhere, so the same text could be out of range there.
        if (relative && t.find('$') == std::string::npos) continue;  // distance depends on the block
        // CALL $ is statement 4 * 108 + 20 = 452, whose block starts at 3616, so it is written as
        // CALL 3616. In the second assembly "$" would have another value, and a disassembler shows
        // a number there in any case. In a relative jump "$" stays, as the distance does not
        // change with the address.
        if (auto p = t.find('$'); p != std::string::npos && !relative)
            t.replace(p, 1, std::to_string(i * BLOCK));
        // The assembler accepts a port without parentheses, but the disassembler writes them: IN
        // A,5 becomes IN A,(5). IN A,(C) already starts with a parenthesis and is left alone. For
        // the text "IN A," index 5 is the end of the string, which std::string lets one read as a
        // null character.
        if (t.rfind("IN A,", 0) == 0 && t[5] != '(') t = "IN A,(" + t.substr(5) + ")";
        // The fixed parts "OUT " and ",A" take six characters, so a longer text has a port between
        // them. OUT 12H,A has nine, and the three from position 4 on, "12H", go into the
        // parentheses.
        if (t.rfind("OUT ", 0) == 0 && t[4] != '(' && t.size() > 6 && t.substr(t.size() - 2) == ",A")
            t = "OUT (" + t.substr(4, t.size() - 6) + "),A";
        clean.push_back(t);
    }
    // Placed after the loop so that the length checks on all combinations are made even where the
    // disassembler cannot be used.
    if (!vorntest::tool_ready("z80dasm", "z80dasm")) return;
    expect_round_trip(clean);
}

// ---- The example program ----

TEST(Z80Example, AssemblesCleanly) {
    // The path is built from a macro for the source directory, so the test does not depend on the
    // directory it is started in.
    auto r = vorntest::assemble_clean_file(std::string(VORN_SOURCE_DIR) + "/examples/z80-mul16.asm");
    // An input that yields no code could also assemble without errors, so the presence of bytes is
    // asked for separately.
    EXPECT_FALSE(vorntest::hex_data(r.hex).empty());
}

}  // namespace

namespace {

// A byte operand over range is listed with all its digits (O); its low byte
// is emitted. A negative byte in range is listed as its byte. The fuzz
// targets' listing reader takes a three-digit byte for what it is, also
// where the row then reaches the source column of a DB line.
TEST(Z80Listing, OverRangeByteKeepsItsDigits) {
    // The over-range operand 1FFH is tried as an immediate byte, behind a displacement and as a
    // port, and -1 as a byte in range. The four statements take 2, 4, 2 and 2 bytes, which gives
    // the addresses 0000, 0002, 0006 and 0008 expected below.
    vorntest::Result r = vorntest::assemble(" LD A,1FFH\n LD (IX+2),1FFH\n IN A,(1FFH)\n LD B,-1\n", {"-l"});
    auto lines = vorntest::listing_lines(r.lst);
    // All four lines are indexed below, so a different number has to end the test here.
    ASSERT_EQ(lines.size(), 4u);
    // The compared part is the letter, the line number, the address and the byte columns: 12
    // characters up to the first byte, then six for "3E 1FF". The source text behind it is not
    // compared.
    EXPECT_EQ(lines[0].substr(0, 18), "O00001 0000 3E 1FF") << lines[0];
    EXPECT_EQ(lines[1].substr(0, 24), "O00002 0002 DD 36 02 1FF") << lines[1];
    // The address 0006 shows that the three-digit value on the line before still counted as one
    // byte: 0002 plus four.
    EXPECT_EQ(lines[2].substr(0, 18), "O00003 0006 DB 1FF") << lines[2];
    // -1 is FFFF in 16 bits, but it is a valid byte and so appears with two digits and no letter.
    // Three digits are thus a sign of an operand over range.
    EXPECT_EQ(lines[3].substr(0, 17), " 00004 0008 06 FF") << lines[3];
    // The object code has FF in each place where the listing shows 1FF, so the listing and the
    // image differ in digits but not in the number of bytes.
    EXPECT_EQ(vorntest::to_hex(vorntest::hex_data(r.hex)), "3E FF DD 36 02 FF DB FF 06 FF");
    vorncheck::Image image;
    // This call also fills image, which the next check reads, so the two must stay in this order.
    EXPECT_EQ(vorncheck::check_hex(r.hex, &image), "");
    // Compares the bytes read from the listing rows with those of the HEX image. It holds only if
    // the reader takes 1FF as one byte with the low part FF; read as two bytes, it would shift the
    // rest of the row.
    EXPECT_EQ(vorncheck::check_listing_against_image(vorncheck::parse_listing(r.lst), image), "");
}

}  // namespace
