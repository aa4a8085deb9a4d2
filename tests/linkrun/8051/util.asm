; Linked program, subroutines: a jump vector, a table of code addresses and
; a counter in external RAM; GETPC also stores its result in MAIN's RES.
        EXTERN  RES
        PUBLIC  VECTOR, GETPC, JTAB, COUNT, INCR, DOUBLE
SP      EQU     81H
DPL     EQU     82H
DPH     EQU     83H
ACC     EQU     0E0H

        CSEG
VECTOR: LJMP    INCR
        LJMP    DOUBLE
INCR:   INC     A               ; A+1, and count the call
        PUSH    ACC
        MOV     DPTR,#COUNT
        MOVX    A,@DPTR
        INC     A
        MOVX    @DPTR,A
        POP     ACC
        RET
DOUBLE: ADD     A,ACC           ; 2*A
        RET
GETPC:  MOV     R0,SP           ; R7:R6: the return address
        MOV     A,@R0
        MOV     R7,A
        DEC     R0
        MOV     A,@R0
        MOV     R6,A
        MOV     DPL,#LOW(RES+14)
        MOV     DPH,#HIGH RES
        MOVX    @DPTR,A
        INC     DPTR
        MOV     A,R7
        MOVX    @DPTR,A
        RET
JTAB:   DW      DOUBLE, INCR

        DSEG
COUNT:  DS      1
        END
