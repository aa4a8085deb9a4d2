; Linked program, subroutines: a jump vector, a table of code addresses in
; the data segment, and a counter; GETPC also stores its result in MAIN's
; RES through an external with an addend.
        EXTERN  RES
        PUBLIC  VECTOR, GETPC, JTAB, COUNT, INCR, DOUBLE

        CSEG
VECTOR: JP      INCR
        JP      DOUBLE
INCR:   INC     A               ; A+1, and count the call
        LD      HL,COUNT
        INC     (HL)
        RET
DOUBLE: ADD     A,A             ; 2*A
        RET
GETPC:  POP     HL              ; HL: the return address
        PUSH    HL
        LD      (RES+14),HL
        RET

        DSEG
COUNT:  DS      1
JTAB:   DW      DOUBLE, INCR    ; code addresses in data
        END
