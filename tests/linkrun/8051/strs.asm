; Linked program, strings in code memory and the table of their addresses.
        PUBLIC  MSGTAB, TEXT2

        CSEG
MSGTAB: DW      TEXT1, TEXT2, TEXT3, 0
TEXT1:  DB      'LINK',0
TEXT2:  DB      'ED ',0
TEXT3:  DB      'RIGHT',0

        DSEG
SPARE:  DS      5
        END
