; im2count: counts 100 frame interrupts in RAM, in an IM 2 routine of its
; own, in 50 turns of a loop that halts for one interrupt and then waits
; through the next: a wait of 69867 T-states from some 100 after the
; first, which the next breaks into 70 T-states before its end. So at the
; end of every other frame the loop is halted, and at the others busy in
; its wait, the interrupt due 224 T-states later; a machine that took that
; interrupt at once would end the wait first and halt for it, and count one
; fewer. Then it shows the count, 100 when no interrupt is lost or gained:
; as the first byte of the screen and as the border colour (4, green).
; Needs nothing from the ROM; load it at 32768, in a bare template. The
; code, its stack and its count are in the upper 32K, where no access
; waits for the ULA.
;
; Loaded, it halts in its first frame, at T-state 5530, past its interrupt,
; so that the interrupts of frames 2 to 101 are counted: the loop halts at
; the end of the odd frames and waits at the end of the even ones.

        org 32768

start:  jr setup
turn:   halt            ; 32770: an interrupt ends it
        ld de,2687
wait:   dec de          ; 6
        ld a,d          ; 4
        or e            ; 4
        jr nz,wait      ; 12: 26 a turn, and the next interrupt comes
        djnz turn
        di
        ld a,(count)
        ld (16384),a
        out (254),a
        halt

setup:  ld sp,0xfd00
        include "im2.inc"
        ld b,50
        ei
        jr turn

interrupt:
        push hl
        ld hl,count
        inc (hl)
        pop hl
        ei
        reti

count:  defb 0
