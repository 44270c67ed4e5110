; tone: sounds A, 440 Hz, on the speaker for ever, EAR toggled every 3973
; T-states (the Spectrum runs 3500000 a second). Needs nothing from the ROM:
;   tavrik-template --bare --start 32768
;   tavrik tone.bin 32768
;   tavrik-run -n 100 --wav tone.wav tone.sna

        org 32768

        di
        ld a,16         ; EAR is bit 4 of the ULA's port
loop:   out (254),a     ; 11 T-states
        xor 16          ; 7
        ld b,255        ; 7
wait1:  djnz wait1      ; 13 each, 8 the last: 3310
        ld b,48         ; 7
wait2:  djnz wait2      ; 619
        jr loop         ; 12
