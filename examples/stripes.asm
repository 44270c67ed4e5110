; stripes: paints the screen in stripes of the eight paper colours and stops.
; Needs nothing from the ROM. Load it at 32768.

        org 32768

start:  di
        ld a,1
        out (254),a     ; blue border
        ld hl,22528     ; the first colour attribute
        ld c,0          ; the row, 0..23
row:    ld a,c
        and 7
        rlca
        rlca
        rlca            ; the row's colour as paper
        ld b,32         ; cells in a row
cell:   ld (hl),a
        inc hl
        djnz cell
        inc c
        ld a,c
        cp 24
        jr nz,row
        halt            ; interrupts are off: the Z80 stays here
