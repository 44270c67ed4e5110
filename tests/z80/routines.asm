; routines: small routines to call one at a time with tavrik-run --call, each
; at an address of its own, 32 bytes apart, with its T-states as the Z80's
; manuals give them (memory uncontended). Load it at 32768, in a bare template.

        org 32768

double: add hl,hl       ; 32768: HL = 2 HL                          11
        ret             ;                                           10: 21, 2 instructions

        ds 32800 - $
times:  xor a           ; 32800: A = B * C, adding C B times (B > 0) 4
more:   add a,c         ;                                            4 each
        djnz more       ;                                            13 each, but 8 the last
        ret             ;                                            10: 9 + 17 B, 2 + 2 B

        ds 32832 - $
bump:   ld ix,40000     ; 32832: counts at 40000 and 40001           14
        inc (ix+0)      ;                                            23
        inc (ix+1)      ;                                            23
        ret             ;                                            10: 70, 4 instructions

        ds 32864 - $
copy:   ld hl,0         ; 32864: the ROM's first BC bytes to 40016   10
        ld de,40016     ;                                            10
        ldir            ;                                            21 each, but 16 the last
        ret             ;                                            10: 25 + 21 BC, 3 + BC

        ds 32896 - $
forever: jr forever     ; 32896: never returns
