; borderstripes: the border in eight stripes, a new colour every 16 lines, each
; change at its own point of its line, the same in every frame. Needs
; nothing from the ROM; load it at 32768, in a bare template.
;
; After each frame's HALT, every OUT to the ULA's port comes at a T-state
; fixed by the waits below: a DJNZ of 13 T-states a turn and a DEC C / JR NZ
; of 16, so that any wait past 180 T-states is made exactly. The code and
; its stack are in the upper 32K, so nothing waits but the OUTs themselves,
; for the ULA's port; the OUTs of the stripes at lines 56 and 88 come while
; the ULA draws the screen and wait.
;
; Where each change falls, in the 320 x 240 picture (columns of 8 pixels,
; 4 T-states each, the picture's top line 24 lines above the screen's and
; its left edge 32 pixels left of it), when no OUT waits: line 8, column 20
; (the top border); 24, 2 (the left border); 40, 37 (the right border); 56,
; 18 (behind the screen, waiting); 72, 2; 88, 25 (behind the screen); 104,
; 36; 120, 1. Between, each line is whole in the colour the stripe sets.

        org 32768

start:  ld sp,0xfd00
        include "im2.inc"
        ei
frame:  halt
        ld hl,stripes
        ld e,10
stripe: ld a,(hl)       ; 7  the colour
        inc hl          ; 6
        ld b,(hl)       ; 7  the 13s
        inc hl          ; 6
        ld c,(hl)       ; 7  the 16s
        inc hl          ; 6
wait13: djnz wait13     ; 13 B - 5
wait16: dec c           ; 4
        jr nz,wait16    ; 12, 7 the last: 16 C - 5
        out (254),a     ; 11, the colour set after 8
        dec e           ; 4
        jr nz,stripe    ; 12
        jr frame

interrupt:
        ei
        reti

; Colour, then the wait in 13s and in 16s before its OUT: 56 + 13 B + 16 C
; T-states from one OUT to the next. The first two are waits that keep the
; colour the last stripe left, 3635 and 7225 T-states into the frame.
stripes:
        defb 7, 246, 21
        defb 7, 246, 21
        defb 0, 251, 17 ; 10816: line 8, column 20
        defb 1, 240, 21 ; 14328: line 24, column 2
        defb 2, 244, 31 ; 18052: line 40, column 37
        defb 3, 252, 11 ; 21560: line 56, column 18
        defb 4, 248, 15 ; 25084: line 72, column 2
        defb 5, 244, 28 ; 28760: line 88, column 25
        defb 6, 244, 25 ; 32392: line 104, column 36
        defb 7, 252, 7  ; 35836: line 120, column 1
