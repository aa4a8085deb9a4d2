; Linked module pair without a simulator: bytes of addresses of both
; segments and of externals, words in tables, an in-page jump.
        EXTERN  TABLE, SUBR
        PUBLIC  START, BUF, PTRS

        CSEG
START:  MOV     R0,#LOW BUF     ; the low byte of a data address
        MOV     A,#HIGH TABLE   ; the high byte of an external
        MOV     R1,#LOW(TABLE+3) ; the low byte of an external plus a number
        MOV     R7,#BUFEND-BUF  ; two labels of one segment: a number
LOOP:   MOV     @R0,A
        INC     R0
        DJNZ    R7,LOOP         ; in its page: the code is page aligned
        MOV     A,#LOW SUBR
PTRS:   DW      BUF, SUBR+2, START, TABLE
        DB      HIGH START, LOW BUF, HIGH BUF, LOW TABLE

        DSEG
BUF:    DS      8
BUFEND:
COPY:   DW      PTRS, BUF+1     ; a code address and a data address in data
        END     START
