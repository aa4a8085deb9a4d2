#!/usr/bin/env python3
"""Generates a benchmark source for one processor.

Usage: gen.py CPU LINES [DIALECT]
CPU is z80 or 8051 (also 8085, 8048). DIALECT "gas" writes the same program
in the syntax of GNU as for the Z80, "as31" in that of as31. DIALECT "macro"
writes the same program with every instruction and data line made by the
call of a one-line macro; LINES then counts the lines assembled (the calls
and their expansion lines), so that its times compare with the plain ones.
"""
import sys

# The instruction lines of each processor: a jump forward or backward, a
# load of a constant expression, a call forward, one more instruction.
CODE = {
    "z80": ("\tjp nz,{target}\t; forward or backward", "\tld a,K{k}+2", "\tcall {target}",
            "\tld hl,1000+(K3*4)"),
    "8051": ("\tljmp {target}\t; forward or backward", "\tmov a,#K{k}+2", "\tlcall {target}", "\tadd a,r3"),
    "8085": ("\tJNZ {target}\t; forward or backward", "\tMVI A,K{k}+2", "\tCALL {target}",
             "\tLXI H,1000+(K3*4)"),
    "8048": ("\tJMP {target}\t; forward or backward", "\tMOV A,#K{k}+2", "\tCALL {target}", "\tADD A,R3"),
}

# The data lines of each syntax: bytes, words.
DATA = {
    "vorn": ("\tDB 1,2,K{k},7FH\t; data", "\tDW {label}{more}"),
    "gas": ("\t.db 1,2,K{k},0x7f\t; data", "\t.dw {label}{more}"),
    "as31": ("\t.db 1,2,K{k},7FH\t; data", "\t.dw {label}{more}"),
}

# The macros of the macro program, one for each instruction and data line
# of the table above: name and parameter. Their bodies are those lines with
# the parameter in the place of the label or constant.
MACROS = (("JF", "T"), ("LK", "P"), ("CL", "T"), ("OP", ""), ("DBK", "P"), ("DWL", "T"))


def main():
    cpu, lines = sys.argv[1], int(sys.argv[2])
    dialect = sys.argv[3] if len(sys.argv) > 3 else "vorn"
    macro = dialect == "macro"
    if macro:
        dialect = "vorn"
    if cpu not in CODE or dialect not in DATA:
        sys.exit(__doc__)
    more = "" if cpu == "8051" else ",1234"
    bodies = (CODE[cpu][0].format(target="T"), CODE[cpu][1].replace("K{k}", "P"), CODE[cpu][2].format(target="T"),
              CODE[cpu][3], DATA[dialect][0].replace("K{k}", "P"), DATA[dialect][1].format(label="T", more=more))
    definitions = []
    if macro:
        for (name, param), body in zip(MACROS, bodies):
            definitions += [f"{name}\tMACRO\t{param}", body, "\tENDM"]
    out = []
    calls = 0

    def emit(line):
        out.append(line)

    def statement(kind, plain, arg):
        """A line of the plain program, or the call of the macro that makes it."""
        nonlocal calls
        if macro:
            calls += 1
            emit(f"\t{MACROS[kind][0]}\t{arg}")
        else:
            emit(plain)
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
    # more), beyond that it starts over like the others; the 8048's within
    # one 2 KiB bank (a restart every 1024 lines,
    # its jumps all JMP); the others start over at 0 every 4096 lines.
    restart = 1024 if cpu == "8048" else 4096
    # A longer 8051 program (for this system alone) starts over too: no byte
    # is emitted past FFFFH.
    long_8051 = cpu == "8051" and dialect == "vorn" and lines > 33000
    chunk = 0
    while n + calls < lines:
        # Start over at address 0 now and then, so that the code never
        # passes 64 KiB (GNU as: a section of its own).
        if n % restart == 0 and n > consts and (cpu != "8051" or long_8051):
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
            statement(0, CODE[cpu][0].format(target=target), target)
        elif k == 2:
            statement(1, CODE[cpu][1].format(k=n % consts), f"K{n % consts}")
        elif k == 3:
            statement(2, CODE[cpu][2].format(target=f"L{label + 2}"), f"L{label + 2}")
        elif k == 4:
            statement(3, CODE[cpu][3], "")
        elif k == 5:
            statement(4, DATA[dialect][0].format(k=n % consts), f"K{n % consts}")
        elif k == 6:
            # The 8051 program's words are its labels alone (as31 takes it).
            statement(5, DATA[dialect][1].format(label=f"L{label - 1}", more=more), f"L{label - 1}")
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
    sys.stdout.write("\n".join(definitions + out) + "\n")

if __name__ == "__main__":
    main()
