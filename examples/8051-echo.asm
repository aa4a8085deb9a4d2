; 8051-echo: serial-port echo with a timer-driven LED blink for the 8051.
;
; Every character received on the serial port (9600 baud, 8 data bits, no
; parity, one stop bit, 11.0592 MHz crystal, timer 1 as baud-rate generator)
; is sent back, lower-case letters in upper case; a carriage return is
; followed by a line feed. Timer 0 interrupts every 50 ms; every tenth
; interrupt toggles the LED on P1.0, so it blinks at 1 Hz.
;
; Assemble: vorn51 -l examples/8051-echo

; Special-function registers
SP      EQU     81H
TCON    EQU     88H
TMOD    EQU     89H
TL0     EQU     8AH
TH0     EQU     8CH
TH1     EQU     8DH
P1      EQU     90H
SCON    EQU     98H
SBUF    EQU     99H
IE      EQU     0A8H
PSW     EQU     0D0H
ACC     EQU     0E0H

; Bit addresses
TR0     EQU     8CH             ; TCON.4 timer 0 run
TR1     EQU     8EH             ; TCON.6 timer 1 run
RI      EQU     98H             ; SCON.0 receive done
TI      EQU     99H             ; SCON.1 transmit done
LED     EQU     90H             ; P1.0

; Internal RAM
TICKS   EQU     30H             ; timer 0 interrupts until the next toggle
STACK   EQU     40H             ; stack grows upward from here

; Constants
RELOAD  EQU     4C00H           ; 65536 - 46080 machine cycles = 50 ms
BLINK   EQU     10              ; interrupts per LED toggle
BAUD    EQU     0FDH            ; timer 1 reload for 9600 baud
CR      EQU     0DH
LF      EQU     0AH

        ORG     0
        LJMP    START           ; reset vector

        ORG     0BH
        LJMP    T0ISR           ; timer 0 overflow

        ORG     30H
START:  MOV     SP,#STACK-1
        MOV     TMOD,#21H       ; timer 1 mode 2 (auto-reload), timer 0 mode 1
        MOV     TH1,#BAUD
        MOV     SCON,#50H       ; serial mode 1, receiver enabled
        MOV     TH0,#HIGH RELOAD
        MOV     TL0,#LOW RELOAD
        MOV     TICKS,#BLINK
        SETB    TR1
        SETB    TR0
        MOV     IE,#82H         ; EA and ET0

LOOP:   JNB     RI,LOOP         ; wait for a character
        CLR     RI
        MOV     A,SBUF
        ACALL   UPCASE
        ACALL   PUTC
        CJNE    A,#CR,LOOP
        MOV     A,#LF
        ACALL   PUTC
        SJMP    LOOP

; Turns a lower-case letter in A into upper case; other codes pass unchanged.
UPCASE: CJNE    A,#'a',UP1
UP1:    JC      UPX             ; below 'a'
        CJNE    A,#'z'+1,UP2
UP2:    JNC     UPX             ; above 'z'
        ANL     A,#0DFH
UPX:    RET

; Sends A and waits until it has left; A is kept.
PUTC:   MOV     SBUF,A
PUTW:   JNB     TI,PUTW
        CLR     TI
        RET

; Timer 0: reload for the next 50 ms, toggle the LED every BLINK times.
T0ISR:  PUSH    PSW
        PUSH    ACC
        CLR     TR0
        MOV     TH0,#HIGH RELOAD
        MOV     TL0,#LOW RELOAD
        SETB    TR0
        DJNZ    TICKS,T0X
        MOV     TICKS,#BLINK
        CPL     LED
T0X:    POP     ACC
        POP     PSW
        RETI

        END
