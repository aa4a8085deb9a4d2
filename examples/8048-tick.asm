; 8048-tick: a seconds counter on an 8048 with a seven-segment display.
;
; The timer interrupt runs in register bank 1, so it needs no stack space
; for registers: it reloads the timer for a 20 ms tick, counts 50 ticks to
; a second and steps the seconds digit (0 to 9) in data memory. The main
; loop shows the digit on a common-cathode display at port 1, looking its
; segment pattern up with MOVP, and clears the count while the key on
; P2.0 (to ground) is held down.
;
; Clock 6 MHz: one instruction cycle is 2.5 us, one timer count 80 us.
;
; Assemble with:  vorn48 -l examples/8048-tick
; (writes examples/8048-tick.hex and the listing examples/8048-tick.lst)

TICKS   EQU     50              ; timer interrupts per second
RELOAD  EQU     256-250         ; 250 counts of 80 us: 20 ms
SECS    EQU     20H             ; seconds digit, in data memory
KEY     EQU     01H             ; P2.0: clear key, active low

        ORG     0
        JMP     START           ; reset

        ORG     3
        RETR                    ; external interrupt: never enabled

; Timer/counter interrupt. Bank 1: R2 counts down the ticks of the current
; second, R7 keeps the interrupted program's accumulator. RETR restores the
; carry and the register bank from the stack.
        ORG     7
TIMER:  SEL     RB1
        MOV     R7,A
        MOV     A,#RELOAD
        MOV     T,A
        DJNZ    R2,TDONE
        MOV     R2,#TICKS
        MOV     R1,#SECS
        INC     @R1
        MOV     A,@R1
        ADD     A,#-10          ; carry when the digit has reached 10
        JNC     TDONE
        MOV     @R1,#0
TDONE:  MOV     A,R7
        RETR

START:  DIS     I
        MOV     R0,#SECS
        MOV     @R0,#0
        SEL     RB1
        MOV     R2,#TICKS
        SEL     RB0
        ORL     P2,#KEY         ; a quasi-bidirectional pin reads as input when high
        MOV     A,#RELOAD
        MOV     T,A
        STRT    T
        EN      TCNTI

LOOP:   MOV     A,@R0           ; R0 (bank 0) still points at SECS
        CALL    SEGMENTS
        OUTL    P1,A
        IN      A,P2
        CPL     A
        ANL     A,#KEY
        JZ      LOOP            ; key not pressed
        MOV     @R0,#0
        JMP     LOOP

; The segment pattern (bits a to g in 0 to 6) of the digit in A. MOVP
; reads from the page it stands in, so the table shares this page.
        ORG     100H
SEGMENTS:
        ADD     A,#LOW SEGTAB
        MOVP    A,@A
        RET

SEGTAB: DB      3FH, 06H, 5BH, 4FH, 66H, 6DH, 7DH, 07H, 7FH, 6FH

        END
