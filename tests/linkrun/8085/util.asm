; Linked program, subroutines: a jump vector, a table of code addresses in
; the data segment, and a counter; GETPC also stores its result in MAIN's
; RES through an external with an addend.
        EXTERN  RES
        PUBLIC  VECTOR, GETPC, JTAB, COUNT, INCR, DOUBLE

        CSEG
VECTOR: JMP     INCR
        JMP     DOUBLE
INCR:   INR     A               ; A+1, and count the call
        LXI     H,COUNT
        INR     M
        RET
DOUBLE: ADD     A               ; 2*A
        RET
GETPC:  POP     H               ; HL: the return address
        PUSH    H
        SHLD    RES+14
        RET

        DSEG
COUNT:  DS      1
JTAB:   DW      DOUBLE, INCR    ; code addresses in data
        END
