; seeded: paints 8 random cells of the screen's top two thirds each frame
; for 50 frames, then stops (DI, HALT). Its random numbers, a 16-bit
; shift register, are seeded from R and FRAMES as games seed theirs, and
; stirred with R after every frame's HALT, when R has counted the HALT's
; fetches: how long the Z80 waited for the interrupt, which the ULA's waits
; on the screen that the cells are painted in change. So the picture is
; the timing of every frame from the load on. The ROM's interrupt counts
; FRAMES. Load it at 32768, in a bare template.

        org 32768

start:  ld a,r
        ld hl,(23672)   ; FRAMES
        xor l
        ld l,a
        ld (seed),hl
        ei
        ld b,50
frame:  halt
        push bc
        ld hl,(seed)
        ld a,r
        xor l
        ld l,a
        or h
        jr nz,stirred
        inc l           ; the register never holds 0
stirred:
        ld b,8
cell:   call random
        ld a,h
        and 1
        or 0x58         ; 0x5800 to 0x59FF: the top two thirds' attributes
        ld d,a
        ld e,l
        call random
        ld a,l
        and 0x78        ; a paper, bright or not, ink 0
        ld (de),a
        djnz cell
        ld (seed),hl
        pop bc
        djnz frame
        di
        halt

; HL stepped on 8 times, as a Galois shift register of 16 bits with taps
; 0xB400, which runs through every value but 0. B kept.
random: ld c,8
step:   srl h
        rr l
        jr nc,next
        ld a,h
        xor 0xb4
        ld h,a
next:   dec c
        jr nz,step
        ret

seed:   defw 0
