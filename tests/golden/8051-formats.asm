; run: vorn51 -l -s
; The three-byte formats of the 8051 program.
        ORG     0
        MOV     40H,#12H
        MOV     40H,41H
        CJNE    A,#5,NEXT
        LJMP    NEXT
        MOV     DPTR,#1234H
NEXT:   JB      0E0H,NEXT
        DJNZ    30H,NEXT
        END
