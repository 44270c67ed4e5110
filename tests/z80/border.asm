; border: the border in another colour every frame, waiting for each frame's
; interrupt. Load it at 32768 into a template that starts it, interrupts on.

        org 32768

        xor a
next:   halt
        inc a
        and 7
        out (254),a
        jr next
