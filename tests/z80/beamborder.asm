; beamborder: the border a new colour every 27 T-states or so, from the load
; on, interrupts off: OUT, INC, JR round and round, never waiting for an
; interrupt. 69888 is no multiple of a turn, so every frame's border shows
; another pattern, set by where the loop stood when the snapshot started
; and by the ULA's waits for its port. Needs nothing from the ROM; load it
; at 32768, in a bare template.

        org 32768

start:  di
turn:   out (254),a     ; 11 and the ULA's waits
        inc a           ; 4
        jr turn         ; 12
