; floatsync: waits each frame for the ULA to fetch an attribute, as games
; that sync to the picture wait on the bus: the bitmap is 0 and every
; attribute 0x38 but those of row 12, 0x47, and port 255, which no device
; answers, reads the byte the ULA fetches. From each frame's interrupt it
; reads the port until it reads 0x47, in one of row 12's first pixel
; lines (from line 96), then turns the border red for a while and black
; again: a red stripe from where the beam was when a read saw the
; attribute. A turn of the loop, 31 T-states, catches the ULA's 2
; attributes in 8 T-states within 4 turns, a line or two later when those
; run past the line's fetches, by where each frame's HALT left the loop.
; Needs nothing from the ROM; load it at 32768, in a bare template.

        org 32768

start:  ld sp,0xfd00
        include "im2.inc"
        ld hl,16384
        ld de,16385
        ld bc,6143
        ld (hl),0
        ldir
        ld hl,22528
        ld de,22529
        ld bc,767
        ld (hl),0x38
        ldir
        ld hl,22528+12*32
        ld de,22528+12*32+1
        ld bc,31
        ld (hl),0x47
        ldir
        xor a
        out (254),a
        ld bc,0x00ff
        ei
frame:  halt
wait:   in a,(c)        ; 12
        cp 0x47         ; 7
        jr nz,wait      ; 12
        ld a,2
        out (254),a
        ld b,40
pause:  djnz pause       ; B 0 again: port 0x00FF
        xor a
        out (254),a
        jr frame

interrupt:
        ei
        reti
