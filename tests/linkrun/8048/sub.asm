; Linked module pair, second module: a table in data and a subroutine.
        PUBLIC  TABLE, SUBR

        CSEG
        NOP
SUBR:   MOV     A,#LOW TABLE
        MOV     R2,#HIGH SUBR   ; the high byte of a code address
        RET

        DSEG
TABLE:  DB      1, 2, 3, 4
        DW      SUBR, TABLE+1
        END
