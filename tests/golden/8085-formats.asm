; run: vorn85 -l -s -v
; status: 2
; Every statement format of the 8085 program, and the message lines of -v.
        TITLE   8085 formats
K       EQU     12H
V       SET     3
        ORG     100H
START:  NOP
        MVI     A,K
        LXI     H,TABLE
        DB      1,2,'AB',K
        DW      START,TABLE+2
        DS      4
TABLE:  DB      "xyz"
        MVI     B,300
        FOO     1
        IF      0
        NOP
        ENDIF
        END     START
