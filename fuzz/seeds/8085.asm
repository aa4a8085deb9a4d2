; 8085 instruction forms.
        ORG     100H
L:      NOP
        LXI     B,1234H
        LXI     D,L
        LXI     H,L+3
        LXI     SP,0FFFFH
        STAX    B
        STAX    D
        LDAX    B
        LDAX    D
        INX     B
        DCX     SP
        INR     A
        DCR     M
        MVI     A,5
        MVI     M,0FFH
        RLC
        RRC
        RAL
        RAR
        DAD     H
        SHLD    L
        LHLD    L
        STA     L
        LDA     L
        DAA
        CMA
        STC
        CMC
        RIM
        SIM
        MOV     A,B
        MOV     M,A
        MOV     B,M
        HLT
        ADD     B
        ADC     M
        SUB     C
        SBB     D
        ANA     E
        XRA     H
        ORA     L
        CMP     A
        ADI     1
        ACI     2
        SUI     3
        SBI     4
        ANI     5
        XRI     6
        ORI     7
        CPI     8
        RNZ
        RZ
        RNC
        RC
        RPO
        RPE
        RP
        RM
        RET
        POP     B
        POP     PSW
        PUSH    D
        PUSH    H
        JMP     L
        JNZ     L
        JZ      L
        JNC     L
        JC      L
        JPO     L
        JPE     L
        JP      L
        JM      L
        CALL    L
        CNZ     L
        CZ      L
        CNC     L
        CC      L
        CPO     L
        CPE     L
        CP      L
        CM      L
        RST     7
        IN      10H
        OUT     11H
        XTHL
        XCHG
        SPHL
        PCHL
        DI
        EI
        END
