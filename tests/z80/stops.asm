; stops: clears R, runs a few instructions and halts with interrupts off, so
; that R at the halt tells how many opcodes were fetched: 3 for the three
; instructions after LD R,A, 1 for the HALT. A machine saved at the halt, or a
; frame later, shows it. Load it at 32768, in a bare template.

        org 32768

        di
        xor a
        ld r,a
        nop
        nop
        ld a,7          ; one opcode fetch each
halt:   halt
