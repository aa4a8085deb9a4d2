; mul16: 32-bit products of 16-bit factors, kept in a table of records.
;
; Each record of RECORDS holds two 16-bit factors and room for their 32-bit
; product; the main program walks the table with IX and reads and writes
; the fields through (IX+d). MUL16 multiplies by shift and add: sixteen
; rounds that shift the product DE:HL left and add the multiplicand
; whenever a multiplier bit falls out of the top. FIND then looks a key up
; in a second table, also through IX, and the program stops at HALT with
; the value found in HL (carry set when the key is missing).
;
; Assemble with:  vornz80 -l examples/z80-mul16
; (writes examples/z80-mul16.hex and the listing examples/z80-mul16.lst)

FACT1   EQU     0               ; record: first factor (word)
FACT2   EQU     2               ;         second factor (word)
PROD    EQU     4               ;         product, low word first
RECLEN  EQU     8               ; bytes per record
ENDKEY  EQU     0FFH            ; key that ends the KEYS table
WANTED  EQU     'C'             ; key looked up at the end

        ORG     0
START:  LD      SP,STACK
        LD      IX,RECORDS
        LD      B,NRECS
NEXT:   PUSH    BC
        LD      C,(IX+FACT1)    ; BC = multiplicand
        LD      B,(IX+FACT1+1)
        LD      E,(IX+FACT2)    ; DE = multiplier
        LD      D,(IX+FACT2+1)
        CALL    MUL16
        LD      (IX+PROD),L     ; store DE:HL
        LD      (IX+PROD+1),H
        LD      (IX+PROD+2),E
        LD      (IX+PROD+3),D
        LD      DE,RECLEN
        ADD     IX,DE
        POP     BC
        DJNZ    NEXT
        LD      A,WANTED
        CALL    FIND
        HALT

; MUL16: DE:HL = BC * DE. Uses A; BC is kept.
MUL16:  LD      HL,0
        LD      A,16
MULLP:  ADD     HL,HL           ; shift DE:HL left one bit
        RL      E
        RL      D
        JR      NC,NOADD        ; the multiplier bit was 0
        ADD     HL,BC
        JR      NC,NOADD
        INC     DE              ; carry into the high word
NOADD:  DEC     A
        JR      NZ,MULLP
        RET

; FIND: HL = value of key A in KEYS, carry clear; carry set if missing.
; Each entry is a key byte and a value word; IX points past the key while
; the value is read, hence the negative displacement.
FIND:   LD      IX,KEYS
        LD      DE,2            ; from the value to the next key
FINDLP: LD      C,(IX)
        INC     IX
        LD      L,(IX)
        LD      H,(IX+1)
        LD      B,A
        LD      A,C
        CP      ENDKEY
        LD      A,B
        JR      Z,MISSING
        CP      (IX+-1)         ; the key again, behind IX
        RET     Z               ; found: carry is clear
        ADD     IX,DE
        JR      FINDLP
MISSING: SCF
        RET

RECORDS: DW     1234H,5678H, 0, 0
        DW      0FFFFH,0FFFFH, 0, 0
        DW      1000,1000, 0, 0
        DW      7,0, 0, 0
NRECS   EQU     ($-RECORDS)/RECLEN

KEYS:   DB      'A'
        DW      100
        DB      'B'
        DW      200
        DB      'C'
        DW      300
        DB      ENDKEY
        DW      0

        DS      32
STACK   EQU     $
        END     START
