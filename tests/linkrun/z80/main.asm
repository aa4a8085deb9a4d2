; Linked program, main module: copies the strings of STRS through their
; table of addresses into BUF, calls UTIL directly, through its jump vector
; with an addend and through a table of code addresses, and stores addresses
; made by every kind of fixup in RES.
        EXTERN  VECTOR, GETPC, JTAB, COUNT, MSGTAB, TEXT2
        PUBLIC  START, RES, BUF, HERE, DONE, PTAB, PCOPY, STACK

        CSEG
START:  LD      SP,STACK        ; a data address in code
        LD      DE,(DSTPTR)     ; DE: where the strings go
        LD      IX,MSGTAB       ; an external word
NXTSTR: LD      L,(IX+0)        ; HL: the next string's address
        LD      H,(IX+1)
        INC     IX
        INC     IX
        LD      A,H
        OR      L
        JR      Z,ENDCPY        ; 0 ends the table
CPYCH:  LD      A,(HL)
        OR      A
        JR      Z,NXTSTR
        LDI
        JR      CPYCH
ENDCPY: LD      (DE),A
        LD      (COUNT),A       ; no INCR call yet
        LD      A,5
        CALL    VECTOR+3        ; DOUBLE
        LD      (RES),A         ; 0AH
        CALL    VECTOR          ; INCR
        LD      (RES+1),A       ; 0BH
        LD      HL,TEXT2+1      ; an external plus a number
        LD      (RES+2),HL
        LD      H,HIGH BUF      ; the bytes of a data address
        LD      L,LOW BUF
        LD      (RES+4),HL
        LD      H,HIGH TEXT2    ; the bytes of an external
        LD      L,LOW TEXT2
        LD      (RES+6),HL
        LD      H,HIGH HERE     ; the bytes of a code address
        LD      L,LOW HERE
        LD      (RES+8),HL
        CALL    GETPC           ; HL: where HERE really is
HERE:   LD      (RES+10),HL
        LD      HL,(JTAB)       ; DOUBLE, from a table of code addresses
        LD      A,21H
        CALL    CALLHL
        LD      IY,RES
        LD      (IY+12),A
        LD      A,(COUNT)       ; 1: INCR ran once
        LD      (IY+13),A
        LD      B,3             ; 3+2+1
        XOR     A
SUM:    ADD     A,B
        DJNZ    SUM
        LD      (IY+16),A
        LD      HL,PTAB         ; copy the table of addresses
        LD      DE,PCOPY
        LD      BC,PTEND-PTAB   ; two labels of one segment: a number
        LDIR
DONE:   HALT

CALLHL: JP      (HL)
DSTPTR: DW      BUF             ; a data address in code

        DSEG
RES:    DS      17              ; RES+14: written by GETPC
BUF:    DS      16
PTAB:   DW      GETPC, MSGTAB+2, RES, START
        DB      LOW BUF, HIGH BUF, LOW TEXT2, HIGH TEXT2
PTEND:
PCOPY:  DS      12
        DS      32
STACK:
        END     START
