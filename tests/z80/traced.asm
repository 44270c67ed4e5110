; traced: a few instructions, a frame interrupt taken by a routine of its
; own (IM 2), instructions of DD CB and of negative displacements, the two
; that z80ex names in a form of its own (LD R,A and LD A,R), and a halt
; with interrupts off: what a trace shows. Needs nothing from the ROM; load
; it at 32768, in a bare template.

        org 32768

vector: equ 0x9dff      ; IM 2 with I = 0x9d reads the routine's address here

        ld hl,routine
        ld (vector),hl
        ld a,vector >> 8
        ld i,a
        im 2
        ei
        halt            ; until the frame interrupt
        ld ix,40000
        inc (ix+1)
        set 0,(ix+5)    ; DD CB d op, four bytes
        bit 0,(ix-2)
        ld a,(ix-2)
        ld r,a
        ld a,r
        ld (ix-128),0x12
        di
        halt

routine: ei
        reti
