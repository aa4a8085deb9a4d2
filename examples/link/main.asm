; Linking example, main module: sums the table of sub.asm with its
; subroutine SUM and keeps the result in RESULT.
;   vorn85 -r main
;   vorn85 -r sub
;   vornlink -m -c 100H -d 8000H main.obj sub.obj
        EXTERN  SUM, TABLE, COUNT
        PUBLIC  START, RESULT

        CSEG
START:  LXI     SP,STACK        ; data of this module
        LXI     H,TABLE         ; data of sub.asm
        LDA     COUNT
        MOV     B,A
        CALL    SUM             ; code of sub.asm
        SHLD    RESULT
        HLT

        DSEG
RESULT: DS      2
        DS      32              ; the stack
STACK:
        END     START
