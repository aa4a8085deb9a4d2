; Macros and repeat blocks (every deliverable).
        TITLE   Seed of the macros
PUT     MACRO   V,W
        LOCAL   L1,L2
L1:     DB      V,'&W&'
L2:     DW      L1,L2,V
        ENDM
TWICE   MACRO   X
        PUT     X,A
        PUT     <X+1>,"q,r"
        ENDM
MAKE    MACRO   N,V
N&M     MACRO
        DB      V
        ENDM
        ENDM
UPTO    MACRO   LIM
        REPT    LIM
        IF      $ GE 28H
        EXITM
        ENDIF
        NOP
        ENDM
        ENDM
START:  PUT     1,B
        TWICE   5
        MAKE    ONE,7
        ONEM
        UPTO    20
        IRP     Y,<3,4,5>
        DB      Y*2
        ENDM
        IRPC    C,xyz
        DB      '&C&'
        ENDM
        REPT    0
        DB      9
        ENDM
        IF      0
SKIP    MACRO
        ENDIF
        ENDM
        ENDIF
        PUT     1,2,3
        ENDM
        EXITM
        LOCAL   Q
        DB      1 & 3
        END     START
