; profiled: routines whose profile is worked out by hand, each called on
; its own, their T-states as the Z80's manuals give them: load it at 32768,
; in a bare template, with the stack in the upper 32K too, where nothing
; waits for the ULA. A run stands at base, which each call returns to.

        org 32768

base:   halt            ; where the calls are made from

; tenfold: a routine of 21 T-states called 10 times, from a loop.
tenfold: ld b,10        ;  7
tenloop: call add21     ; 17 each: 170
        djnz tenloop    ; 13 each, 8 the last: 125
        ret             ; 10: 312 T-states, 22 instructions of its own
add21:  add hl,de       ; 11
        ret             ; 10: 21 and 2, 210 and 20 for the ten

; recurse: calls itself until A is 0; from A = 3, three deep.
recurse: dec a          ;  4
        ret z           ;  5, 11 taken
        call recurse    ; 17
        ret             ; 10: 36 and 4 at each level but the last,
                        ;     15 and 2 there: 87 and 10 from A = 3

; popper: calls a routine that returns by POP HL; JP (HL).
popper: call popret     ; 17
        ret             ; 10: 27 and 2
popret: inc a           ;  4
        pop hl          ; 10
        jp (hl)         ;  4: 18 and 3

; outer: calls middle, whose own call, to inner, returns from both: inner
; drops middle's return address and returns to outer.
outer:  call middle     ; 17
        ret             ; 10: 27 and 2
middle: call inner      ; 17
        nop             ; never runs
        ret
inner:  pop af          ; 10
        ret             ; 10: 20 and 2

; escape: calls bail, which drops its return address and jumps away, to
; home, which returns to escape's caller.
home:   ret             ; 10
escape: call bail       ; 17
bail:   pop hl          ; 10
        jp home         ; 10: 20 and 2

; hop: runs on a stack of its own, at 0xF000, and back.
hop:    ld (keep),sp    ; 20
        ld sp,0xf000    ; 10
        nop             ;  4
        call add21      ; 17
        ld sp,(keep)    ; 20
        ret             ; 10: 81 and 6
keep:   dw 0

; spin: calls a routine that drops its return address and jumps back, for
; ever.
spin:   call drop       ; 17
drop:   pop hl          ; 10
        jr spin         ; 12: 22 and 2

; waiter: halts until the frame interrupt, taken in IM 2 by isr.
vector: equ 0x9dff      ; IM 2 with I = 0x9d reads the routine's address here
waiter: ld hl,isr       ; 10
        ld (vector),hl  ; 16
        ld a,vector >> 8 ;  7
        ld i,a          ;  9
        im 2            ;  8
        ei              ;  4
        halt            ;  4, and 4 for each fetch while halted
        ret             ; 10: 68 and 8, and the halt's fetches
isr:    push af         ; 11, after the acknowledge's 19
        pop af          ; 10
        ei              ;  4
        reti            ; 14: 39 and 4, 58 T-states with the acknowledge
