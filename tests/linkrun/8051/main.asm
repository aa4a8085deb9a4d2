; Linked program, main module: copies the strings of STRS (code memory)
; through their table of addresses into BUF (external RAM), calls UTIL
; directly, through a table of its entries with an addend and through its
; table of code addresses, and stores bytes made by every kind of fixup in RES.
        EXTERN  VECTOR, GETPC, JTAB, COUNT, MSGTAB, TEXT2
        PUBLIC  START, RES, BUF, HERE, DONE, PTAB
SP      EQU     81H
DPL     EQU     82H
DPH     EQU     83H

        CSEG
START:  MOV     SP,#5FH
        MOV     DPTR,#PTAB      ; R3:R2: where the strings go
        CLR     A
        MOVC    A,@A+DPTR
        MOV     R2,A
        MOV     A,#1
        MOVC    A,@A+DPTR
        MOV     R3,A
        MOV     R4,#LOW MSGTAB  ; R5:R4: the table of strings
        MOV     R5,#HIGH MSGTAB
NXTSTR: MOV     DPL,R4          ; R7:R6: the next string's address
        MOV     DPH,R5
        CLR     A
        MOVC    A,@A+DPTR
        MOV     R6,A
        INC     DPTR
        CLR     A
        MOVC    A,@A+DPTR
        MOV     R7,A
        INC     DPTR
        MOV     R4,DPL
        MOV     R5,DPH
        ORL     A,R6
        JZ      ENDCPY          ; 0 ends the table
CPYCH:  MOV     DPL,R6
        MOV     DPH,R7
        CLR     A
        MOVC    A,@A+DPTR
        INC     DPTR
        MOV     R6,DPL
        MOV     R7,DPH
        JZ      NXTSTR
        MOV     DPL,R2
        MOV     DPH,R3
        MOVX    @DPTR,A
        INC     DPTR
        MOV     R2,DPL
        MOV     R3,DPH
        SJMP    CPYCH
ENDCPY: MOV     DPL,R2
        MOV     DPH,R3
        MOVX    @DPTR,A
        MOV     DPTR,#COUNT     ; no INCR call yet
        MOVX    @DPTR,A
        MOV     R0,#0           ; DOUBLE: VECTOR+3, from a table in code
        MOV     A,#5
        LCALL   VIAVEC
        MOV     DPTR,#RES
        MOVX    @DPTR,A         ; 0AH
        LCALL   VECTOR          ; INCR
        MOV     DPTR,#RES+1
        MOVX    @DPTR,A         ; 0BH
        MOV     A,#LOW TEXT2    ; the bytes of an external
        MOV     DPTR,#RES+2
        MOVX    @DPTR,A
        MOV     A,#HIGH TEXT2
        INC     DPTR
        MOVX    @DPTR,A
        MOV     A,#LOW(TEXT2+1) ; the low byte of an external plus a number
        INC     DPTR
        MOVX    @DPTR,A
        MOV     A,#LOW BUF      ; the bytes of a data address
        INC     DPTR
        MOVX    @DPTR,A
        MOV     A,#HIGH BUF
        INC     DPTR
        MOVX    @DPTR,A
        MOV     A,#LOW HERE     ; the bytes of a code address
        INC     DPTR
        MOVX    @DPTR,A
        MOV     A,#HIGH HERE
        INC     DPTR
        MOVX    @DPTR,A
        LCALL   GETPC           ; R7:R6: where HERE really is
HERE:   MOV     DPTR,#RES+9
        MOV     A,R6
        MOVX    @DPTR,A
        INC     DPTR
        MOV     A,R7
        MOVX    @DPTR,A
        MOV     DPTR,#JTAB      ; DOUBLE, from UTIL's table of code addresses
        CLR     A
        MOVC    A,@A+DPTR
        MOV     R6,A
        MOV     A,#1
        MOVC    A,@A+DPTR
        MOV     DPH,A
        MOV     DPL,R6
        MOV     A,#21H
        LCALL   CALLDP
        MOV     DPTR,#RES+11
        MOVX    @DPTR,A         ; 42H
        MOV     DPTR,#COUNT     ; 1: INCR ran once
        MOVX    A,@DPTR
        MOV     DPTR,#RES+12
        MOVX    @DPTR,A
        MOV     A,#BUFEND-BUF   ; two labels of one segment: a number
        INC     DPTR
        MOVX    @DPTR,A
DONE:   SJMP    DONE

; Calls the entry of UTIL that the R0-th word of VECS holds.
VIAVEC: MOV     R1,A
        MOV     DPTR,#VECS
        MOV     A,R0
        MOVC    A,@A+DPTR
        XCH     A,R0
        INC     A
        MOVC    A,@A+DPTR
        MOV     DPH,A
        MOV     DPL,R0
        MOV     A,R1
CALLDP: PUSH    DPL
        PUSH    DPH
        RET

VECS:   DW      VECTOR+3, VECTOR
PTAB:   DW      BUF, RES+14, START, MSGTAB+2, GETPC

        DSEG
RES:    DS      16              ; RES+14: written by GETPC
BUF:    DS      16
BUFEND:
        END     START
