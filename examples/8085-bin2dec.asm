; bin2dec: prints a table of 16-bit numbers in decimal on a serial port.
;
; BIN2DEC turns the binary number in HL into five ASCII characters by
; counting how often each power of ten (from a table) can be subtracted;
; leading zeros become blanks, the units digit is always shown. The main
; program converts every word of VALUES and sends each result, followed by
; CR LF, to an output port that it polls for transmitter ready.
;
; Assemble with:  vorn85 -l examples/8085-bin2dec
; (writes examples/8085-bin2dec.hex and the listing examples/8085-bin2dec.lst)

CONST   EQU     00H             ; status port
CONDAT  EQU     01H             ; data port
TXRDY   EQU     01H             ; status bit: transmitter ready
CR      EQU     0DH
LF      EQU     0AH

        ORG     0
START:  LXI     SP,STACK
        LXI     H,VALUES
        MVI     C,NVALUES       ; defined at the end of the data
NEXTV:  PUSH    H
        MOV     E,M             ; DE = next value
        INX     H
        MOV     D,M
        XCHG
        LXI     D,BUFFER
        CALL    BIN2DEC
        LXI     H,BUFFER
        CALL    PRINT
        POP     H
        INX     H
        INX     H
        DCR     C
        JNZ     NEXTV
        HLT

; BIN2DEC: HL = number, DE = buffer of 6 bytes.
; Stores five characters and a 0 terminator; keeps BC and DE.
BIN2DEC:
        PUSH    B
        PUSH    D
        MVI     A,' '           ; leading zeros print as blanks
        STA     FILL
        PUSH    H               ; the number, swapped with the table pointer
        LXI     H,POWERS
NEXTPW: MOV     C,M             ; BC = next power of ten
        INX     H
        MOV     B,M
        INX     H
        XTHL                    ; HL = number, table pointer on the stack
        MOV     A,B
        ORA     C
        JZ      UNITS           ; end of the table: L holds the units
        MVI     A,'0'
        STAX    D               ; the digit counts up in the buffer
SUBPW:  MOV     A,L             ; HL = HL - BC
        SUB     C
        MOV     L,A
        MOV     A,H
        SBB     B
        MOV     H,A
        JC      RESTOR          ; borrow: one subtraction too many
        LDAX    D
        INR     A
        STAX    D
        JMP     SUBPW
RESTOR: DAD     B               ; undo the last subtraction
        LDAX    D
        CPI     '0'
        JNZ     SIGNIF
        LDA     FILL            ; a leading zero becomes the fill character
        STAX    D
        JMP     STORED
SIGNIF: MVI     A,'0'           ; from here on a zero is a digit
        STA     FILL
STORED: INX     D
        XTHL                    ; HL = table pointer, number on the stack
        JMP     NEXTPW
UNITS:  MOV     A,L
        ADI     '0'
        STAX    D
        INX     D
        XRA     A
        STAX    D               ; terminator
        POP     H               ; drop the table pointer
        POP     D
        POP     B
        RET

; PRINT: sends the 0-terminated text at HL, then CR LF.
PRINT:  MOV     A,M
        ORA     A
        JZ      CRLF
        CALL    PUTCH
        INX     H
        JMP     PRINT
CRLF:   MVI     A,CR
        CALL    PUTCH
        MVI     A,LF            ; falls into PUTCH, which returns
; PUTCH: sends A when the port is ready; keeps every register.
PUTCH:  PUSH    PSW
WAITTX: IN      CONST
        ANI     TXRDY
        JZ      WAITTX
        POP     PSW
        OUT     CONDAT
        RET

POWERS: DW      10000,1000,100,10,0
VALUES: DW      0,7,42,1985,65535
VALEND:
NVALUES EQU     (VALEND-VALUES)/2

FILL:   DS      1
BUFFER: DS      6
        DS      32              ; stack space
STACK:
        END     START
