; Linked program, main module: copies the strings of STRS through their
; table of addresses into BUF, calls UTIL directly, through its jump vector
; with an addend and through a table of code addresses, and stores addresses
; made by every kind of fixup in RES.
        EXTERN  VECTOR, GETPC, JTAB, COUNT, MSGTAB, TEXT2
        PUBLIC  START, RES, BUF, HERE, DONE, PTAB, STACK

        CSEG
START:  LXI     SP,STACK        ; a data address in code
        LHLD    DSTPTR
        XCHG                    ; DE: where the strings go
        LXI     B,MSGTAB        ; an external word
NXTSTR: LDAX    B               ; HL: the next string's address
        MOV     L,A
        INX     B
        LDAX    B
        MOV     H,A
        INX     B
        ORA     L
        JZ      ENDCPY          ; 0 ends the table
CPYCH:  MOV     A,M
        STAX    D
        INX     H
        INX     D
        ORA     A
        JNZ     CPYCH
        DCX     D               ; the next string overwrites the 0
        JMP     NXTSTR
ENDCPY: XRA     A
        STA     COUNT           ; no INCR call yet
        MVI     A,5
        CALL    VECTOR+3        ; DOUBLE
        STA     RES             ; 0AH
        CALL    VECTOR          ; INCR
        STA     RES+1           ; 0BH
        LXI     H,TEXT2+1       ; an external plus a number
        SHLD    RES+2
        MVI     H,HIGH BUF      ; the bytes of a data address
        MVI     L,LOW BUF
        SHLD    RES+4
        MVI     H,HIGH TEXT2    ; the bytes of an external
        MVI     L,LOW TEXT2
        SHLD    RES+6
        MVI     H,HIGH HERE     ; the bytes of a code address
        MVI     L,LOW HERE
        SHLD    RES+8
        CALL    GETPC           ; HL: where HERE really is
HERE:   SHLD    RES+10
        LHLD    JTAB            ; DOUBLE, from a table of code addresses
        MVI     A,21H
        CALL    CALLHL
        STA     RES+12
        LDA     COUNT           ; 1: INCR ran once
        STA     RES+13
        LXI     H,BUFEND-BUF    ; two labels of one segment: a number
        SHLD    RES+16
DONE:   HLT

CALLHL: PCHL
DSTPTR: DW      BUF             ; a data address in code

        DSEG
RES:    DS      18              ; RES+14: written by GETPC
BUF:    DS      16
BUFEND:
PTAB:   DW      GETPC, MSGTAB+2, RES, START
        DB      LOW BUF, HIGH BUF, LOW TEXT2, HIGH TEXT2
        DS      32
STACK:
        END     START
