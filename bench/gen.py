#!/usr/bin/env python3
"""Generates a benchmark source for one processor.

Usage: gen.py CPU LINES [DIALECT]
CPU is z80 or 8051 (also 8085, 8048). DIALECT "gas" writes the same program
in the syntax of GNU as for the Z80, "as31" in that of as31.
"""
import sys

def main():
    cpu, lines = sys.argv[1], int(sys.argv[2])
    dialect = sys.argv[3] if len(sys.argv) > 3 else "vorn"
    out = []
    emit = out.append
    consts = 20
    for i in range(consts):
        if dialect == "gas":
            emit(f"K{i} = {i * 3 + 1}")
        elif dialect == "as31":
            emit(f"\t.equ K{i}, {i * 3 + 1}")
        else:
            emit(f"K{i} EQU {i * 3 + 1}")
    if cpu == "8051" and dialect == "vorn":
        emit(" ORG 0")
    emit("L0:")
    n = len(out)
    label = 1
    # 8051 code stays within 64 KiB up to about 33k lines (as31 takes no
    # more); the 8048's within one 2 KiB bank (a restart every 1024 lines,
    # its jumps all JMP); the others start over at 0 every 4096 lines.
    restart = 1024 if cpu == "8048" else 4096
    chunk = 0
    while n < lines:
        # Start over at address 0 now and then, so that the code never
        # passes 64 KiB (GNU as: a section of its own).
        if n % restart == 0 and n > consts and cpu != "8051":
            chunk += 1
            if dialect == "gas":
                emit(f"\t.section .text{chunk}")
            elif dialect == "as31":
                emit("\t.org 0")
            else:
                emit("\tORG 0")
            n += 1
            continue
        k = n % 8
        if k == 0:
            emit(f"L{label}:")
            label += 1
        elif k == 1:
            target = f"L{label + 3}" if label % 2 else f"L{max(label - 5, 0)}"
            if cpu == "z80":
                emit(f"\tjp nz,{target}\t; forward or backward")
            elif cpu == "8051":
                emit(f"\tljmp {target}\t; forward or backward")
            elif cpu == "8085":
                emit(f"\tJNZ {target}\t; forward or backward")
            else:
                emit(f"\tJMP {target}\t; forward or backward")
        elif k == 2:
            if cpu == "z80":
                emit(f"\tld a,K{n % consts}+2")
            elif cpu == "8051":
                emit(f"\tmov a,#K{n % consts}+2")
            elif cpu == "8085":
                emit(f"\tMVI A,K{n % consts}+2")
            else:
                emit(f"\tMOV A,#K{n % consts}+2")
        elif k == 3:
            target = f"L{label + 2}"
            if cpu == "z80":
                emit(f"\tcall {target}")
            elif cpu == "8051":
                emit(f"\tlcall {target}")
            else:
                emit(f"\tCALL {target}")
        elif k == 4:
            if cpu == "z80":
                emit("\tld hl,1000+(K3*4)")
            elif cpu == "8051":
                emit("\tadd a,r3")
            elif cpu == "8085":
                emit("\tLXI H,1000+(K3*4)")
            else:
                emit("\tADD A,R3")
        elif k == 5:
            if dialect == "gas":
                emit(f"\t.db 1,2,K{n % consts},0x7f\t; data")
            elif dialect == "as31":
                emit(f"\t.db 1,2,K{n % consts},7FH\t; data")
            else:
                emit(f"\tDB 1,2,K{n % consts},7FH\t; data")
        elif k == 6 and cpu == "8051":
            emit(f"\t.dw L{label - 1}" if dialect == "as31" else f"\tDW L{label - 1}")
        elif k == 6:
            if dialect == "gas":
                emit(f"\t.dw L{label - 1},1234")
            elif dialect == "as31":
                emit(f"\t.dw L{label - 1},1234")
            else:
                emit(f"\tDW L{label - 1},1234")
        else:
            emit("; a comment line between statements")
        n += 1
    # Every referenced label must exist.
    for extra in range(label, label + 6):
        emit(f"L{extra}:")
    if dialect == "vorn":
        emit("\tEND")
    elif dialect == "as31":
        emit("\t.end")
    sys.stdout.write("\n".join(out) + "\n")

if __name__ == "__main__":
    main()
