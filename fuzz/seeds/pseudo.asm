; Pseudo-operations of every deliverable.
        TITLE   Seed of the pseudo-operations
        PAGE    20
        EXTERN  EXT1,EXT2
        PUBLIC  START,DATA
CNT     SET     3
CNT     DEFL    CNT+1
VAL     EQU     (CNT*2+1) AND 0FFH
START:  DB      'AB',"cd",0,VAL,-1,LOW 1234H,HIGH 1234H
        DB      10 SHL 2, 100 SHR 1, 7 MOD 3, 5 EQ 5, 3 < 4, NOT 0
        DEFB    1,2,3,4,5,6
        DW      START,EXT1,EXT2+1,$,1,2,3
        DEFW    0FFFFH
        DEFS    3
        DS      2
        IF      VAL GT 5
        DB      1
        ELSE
        DB      2
        ENDIF
        IFDEF   START
        DB      3
        ENDIF
        COND    0
        DB      4
        ENDC
        INCL    I
        SPC     2
        CMT     1,2
        .DB     9
        TEXT    "text"
DATA:   DB      1011B, 17Q, 17O, 99D, 0AFH, 'x'
        ORG     $+4
        END     START
