; tone: sounds the speaker for ever, EAR toggled every 29 + 13 K T-states,
; K the byte at 32769 (10 as assembled; --poke 32769,K sets another). Needs
; nothing from the ROM; load it at 32768, in a bare template.

        org 32768

        ld c,10         ; K
        ld a,16         ; EAR, bit 4 of the ULA's port
loop:   out (254),a     ; 11
        xor 16          ; 7
        ld b,c          ; 4
wait:   djnz wait       ; 13 each, but 8 the last: 13 K - 5
        jr loop         ; 12
