; eishadow: an EI that comes while the ULA holds INT, and the instruction
; after it in its shadow, which the interrupt must wait for. Synchronised
; to a frame interrupt by a HALT, with interrupts then off, it waits for
; the next and turns them on with an EI that ends 24 T-states after INT
; rises: the LD A,(count) that follows ends after INT has gone (32 T-states
; on), so that no interrupt comes before it, nor after, and the HALT waits
; for the next. A Z80 without the shadow would take the interrupt first. It shows, as the first
; two bytes of the screen, the interrupts its IM 2 routine counted from
; the EI to the LD A,(count) (0) and to the instruction after the HALT (1),
; the second as the border colour too (blue). Needs nothing from the ROM;
; load it at 32768, in a bare template. Code, stack and count are in the
; upper 32K, where no access waits for the ULA.

        org 32768

start:  jr setup
on:     ei              ; 32770
after:  ld a,(count)    ; 32771: in the EI's shadow
        sub c
        ld d,a          ; 0: no interrupt before it
        halt            ; the next interrupt
        ld a,(count)
        sub c
        ld e,a          ; 1: that one
        di
        ld hl,16384
        ld (hl),d
        inc l
        ld (hl),e
        out (254),a
        halt

setup:  ld sp,0xfd00
        include "im2.inc"
        ei
        halt            ; an interrupt, and then none
        di
        ld a,(count)
        ld c,a          ; the count before the EI
        ld hl,2683
wait:   dec hl          ; 6
        ld a,h          ; 4
        or l            ; 4
        jr nz,wait      ; 12: 26 a turn, 21 the last
        nop
        nop
        nop
        nop
        nop
        jr on

interrupt:
        push hl
        ld hl,count
        inc (hl)
        pop hl
        ei
        reti

count:  defb 0
