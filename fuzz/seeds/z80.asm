; Z80 instruction forms.
        ORG     0
L:      NOP
        LD      A,B
        LD      A,(HL)
        LD      (HL),A
        LD      A,5
        LD      (HL),5
        LD      A,(IX+5)
        LD      (IY-3),B
        LD      (IX+1),7
        LD      A,(BC)
        LD      A,(DE)
        LD      A,(L)
        LD      (L),A
        LD      A,I
        LD      R,A
        LD      BC,1234H
        LD      IX,L
        LD      IY,(L)
        LD      HL,(L)
        LD      (L),HL
        LD      (L),SP
        LD      SP,HL
        LD      SP,IX
        PUSH    AF
        POP     IY
        EX      DE,HL
        EX      AF,AF'
        EXX
        EX      (SP),HL
        EX      (SP),IX
        LDI
        LDIR
        LDD
        LDDR
        CPI
        CPIR
        CPD
        CPDR
        ADD     A,B
        ADD     A,(IX+2)
        ADC     A,5
        SUB     C
        SBC     A,(HL)
        AND     7
        XOR     A
        OR      (IY+0)
        CP      B
        INC     A
        INC     (HL)
        INC     (IX+3)
        DEC     IY
        DAA
        CPL
        NEG
        CCF
        SCF
        HALT
        DI
        EI
        IM      0
        IM      1
        IM      2
        ADD     HL,BC
        ADC     HL,DE
        SBC     HL,SP
        ADD     IX,BC
        ADD     IY,IY
        INC     BC
        DEC     SP
        RLCA
        RLA
        RRCA
        RRA
        RLC     B
        RL      (HL)
        RRC     (IX+1)
        RR      C
        SLA     D
        SRA     (IY+2)
        SRL     E
        RLD
        RRD
        BIT     7,A
        SET     0,(HL)
        RES     3,(IX+4)
        JP      L
        JP      NZ,L
        JP      (HL)
        JP      (IX)
        JR      L
        JR      C,L
        JR      NC,$+2
        DJNZ    L
        CALL    L
        CALL    PE,L
        RET
        RET     M
        RETI
        RETN
        RST     38H
        IN      A,(10H)
        IN      B,(C)
        OUT     (11H),A
        OUT     (C),D
        INI
        INIR
        IND
        INDR
        OUTI
        OTIR
        OUTD
        OTDR
        DEFB    1
        DEFW    L
        DEFS    2
        DEFM    "X"
        END
