; stopint: a stop with interrupts on. It waits with interrupts off, turns
; them on for a NOP, turns them off again at STOP, 140 T-states after
; loading and before the first frame interrupt, and counts 4096 turns of a
; loop in HL, each stored at 40000. No interrupt comes in all that time;
; but a machine saved at STOP has interrupts on, and one that took an
; interrupt there would count it in FRAMES, through the ROM. Then it waits
; for the next interrupt, so that the frame after shows its result whole:
; as the first three bytes of the screen, the count (16, 0) and the low
; byte of FRAMES before that interrupt (0), and border colour 2 (red).
; Load it at 32768, in a bare template; its first 14 bytes are those of the
; same loop left to run for ever.

        org 32768

start:  ld b,10
        djnz $
        ei
        nop
stop:   di              ; 32774
        ld hl,0
loop:   inc hl
        ld (40000),hl
        ld a,h
        cp 16
        jr nz,loop
        ld a,(23672)    ; FRAMES
        ld c,a
        ei
        halt
        di
        ld a,h
        ld (16384),a
        ld a,l
        ld (16385),a
        ld a,c
        ld (16386),a
        ld a,2
        out (254),a
        halt
