; run: vornz80 -l -h
; The prefixed formats of the Z80 program.
        ORG     0
        LD      A,I
        LD      B,(IX+5)
        LD      (IY-3),7
        LD      IX,1234H
        BIT     3,(IX+2)
        SET     7,(IY+127)
        LD      (1000H),BC
        JR      $
        DJNZ    $-2
        SLL     (IX+1)
        LD      IXH,IXL
        LD      A,IXL
        END
