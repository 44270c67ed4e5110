; covered: a program whose coverage is worked out by hand, for the tests of
; --coverage. count runs its loop 5 times, and its JR NC goes 3 times of 5
; (for 5, 7 and 9) and falls through for 1 and 2; never is never called;
; start sets tick up as an IM 2 routine and halts 3 times, so that the frame
; interrupt runs tick 3 times.
        org 32768

count:  ld b,5
        ld c,0
        ld hl,values
next:   ld a,(hl)
        cp 3
        jr nc,big               ; 3 and more: 5, 7, 9
        inc c
big:    inc hl
        djnz next
        ret

never:  ld a,1
        ret

start:  ld hl,tick
        ld (0x90ff),hl          ; IM 2's vector, with 0xFF on the bus
        ld a,0x90
        ld i,a
        im 2
        ei
        halt
        halt
        halt
        di
        im 1
        ret

tick:   push af
        ld a,(ticks)
        inc a
        ld (ticks),a
        pop af
        ei
        reti

values: defb 5, 1, 7, 2, 9
ticks:  defb 0
