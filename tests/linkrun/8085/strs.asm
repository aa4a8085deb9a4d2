; Linked program, strings: a table of addresses of strings in both segments.
        PUBLIC  MSGTAB, TEXT2

        DSEG
MSGTAB: DW      TEXT1, TEXT2, TEXT3, 0
TEXT1:  DB      'LINK',0
TEXT2:  DB      'ED ',0

        CSEG
TEXT3:  DB      'RIGHT',0
        END
