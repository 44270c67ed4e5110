; halts: waits for five frame interrupts with HALT, then marks the screen and returns.
; Load it at 32768 into a template that starts it: it gets past the HALTs
; only with interrupts on.

        org 32768

start:  ld b,5
wait:   halt            ; until the next frame interrupt
        djnz wait
        ld hl,16384     ; the first pixel row of the screen
        ld b,32
mark:   ld (hl),0x55
        inc hl
        djnz mark
        ret
