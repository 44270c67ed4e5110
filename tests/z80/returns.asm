; returns: marks the screen, changes every register it can, and returns.
; Load it at 32768 into a template that starts it and goes on in BASIC.

        org 32768

start:  di              ; IY is changed below, and the ROM's interrupt needs it
        ld hl,16384     ; the first pixel row of the screen
        ld b,32
mark:   ld (hl),0xaa
        inc hl
        djnz mark
        ld bc,0x1111    ; every register pair, the alternate ones too
        ld de,0x2222
        ld hl,0x3333
        ld ix,0x4444
        ld iy,0x5555
        exx
        ld bc,0x6666
        ld de,0x7777
        ld hl,0x8888
        exx
        ld a,0x99
        ex af,af'
        ld a,0x80       ; and the interrupt state: I, mode 2, interrupts off
        ld i,a
        im 2
        ret
