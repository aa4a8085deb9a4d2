; Linking example, second module: the subroutine SUM and its table.
        PUBLIC  SUM, TABLE, COUNT

        CSEG
; SUM: HL = the sum of the B words from HL on (B at least 1).
SUM:    XCHG
        LXI     H,0
NEXT:   LDAX    D
        ADD     L
        MOV     L,A
        INX     D
        LDAX    D
        ADC     H
        MOV     H,A
        INX     D
        DCR     B
        JNZ     NEXT
        RET

        DSEG
COUNT:  DB      4
TABLE:  DW      1000, 2000, 3000, 4000
        END
