; multicolour: colour attributes rewritten as the ULA draws them, the same
; in every frame. Needs nothing from the ROM; load it at 32768, in a bare
; template.
;
; Both rows have the left half of each cell ink, the right half paper.
;
; Row 8, cells 0-7: new attributes for each of its 8 pixel lines, so that
; each line shows colours of its own, a diagonal of the 8 paper colours
; (ink the opposite one), bright on the odd lines. In each line the Z80
; writes the next line's 8 attributes by PUSHes after the ULA has drawn
; the 8 cells and has stopped reading the screen (96 to 200 T-states from
; the line's start, where no access waits): the line's own colours show
; however its fetches are timed within the line.
;
; Row 16: its 32 attributes blue paper and yellow ink above the beam, and
; from just before the ULA draws its pixel line 3, one LDIR rewrites them
; left to right in bright green and red, 21 T-states a byte and waiting for
; the ULA besides, while the beam runs at 4 T-states a cell: each pixel line
; from 3 on shows the cells written before the beam passed them in the new
; colours and the others in the old, a staircase that only the exact
; timing of the writes and of the ULA's fetches draws.
;
; After each frame's HALT, everything happens at T-states fixed by the
; waits below. The code, the tables and the stack are in the upper 32K.

        org 32768

start:  ld sp,0xfd00
        include "im2.inc"
        ld hl,0x4800    ; row 8's first pixel line
        call halves
        ld hl,0x5000    ; row 16's
        call halves
        ei

frame:  halt            ; back here 47 T-states after the interrupt
        ld hl,before    ; row 16 as the frame starts
        ld de,0x5a00
        ld bc,32
        ldir
        ld hl,lines     ; row 8's first line
        ld de,0x5900
        ld bc,8
        ldir
        ld ix,lines+8
        exx
        ld c,7          ; the lines to set
        exx
        ld bc,255*256+255
        call wait       ; 27 + 13 B + 16 C T-states, here 7422
        ld bc,255*256+255
        call wait
        ld bc,255*256+255
        call wait
        ld bc,249*256+142
        call wait       ; 5536: the loop starts 28768 T-states after the
                        ; interrupt, 96 into the first pixel line of row 8

line:   ld sp,ix        ; 10 the next line's attributes, popped
        pop af          ; 10
        pop bc          ; 10
        pop de          ; 10
        pop hl          ; 10
        ld sp,0x5908    ; 10 and pushed from cell 7 down to cell 0
        push hl         ; 11
        push de         ; 11
        push bc         ; 11
        push af         ; 11
        ld de,8         ; 10
        add ix,de       ; 15
        ld b,5          ; 7
pause:  djnz pause      ; 60
        nop             ; 4
        exx             ; 4
        dec c           ; 4
        exx             ; 4
        jr nz,line      ; 12: 224, a line
        ld sp,0xfd00

        ld bc,244*256+215
        call wait       ; 6639
        ld bc,249*256+211
        call wait       ; 6640: the LDIR starts at 43650, its first write
                        ; 30 T-states before the beam's pixel line 3 of row 16
        ld hl,after
        ld de,0x5a00
        ld bc,32
        ldir
        jr frame

interrupt:
        ei
        reti

; Waits 13 B + 16 C - 10 T-states, and 27 more for the LD BC and CALL.
wait:   djnz wait
wait16: dec c
        jr nz,wait16
        ret

; The 32 cells of a row from HL on, all 8 pixel lines: ink left, paper right.
halves: ld c,8
half1:  push hl
        ld b,32
half2:  ld (hl),0xf0
        inc hl
        djnz half2
        pop hl
        inc h
        dec c
        jr nz,half1
        ret

; Row 8, cells 0 to 7, a line at a time.
lines:  defb 0x07, 0x0e, 0x15, 0x1c, 0x23, 0x2a, 0x31, 0x38   ; line 0
        defb 0x4e, 0x55, 0x5c, 0x63, 0x6a, 0x71, 0x78, 0x47   ; line 1
        defb 0x15, 0x1c, 0x23, 0x2a, 0x31, 0x38, 0x07, 0x0e   ; line 2
        defb 0x5c, 0x63, 0x6a, 0x71, 0x78, 0x47, 0x4e, 0x55   ; line 3
        defb 0x23, 0x2a, 0x31, 0x38, 0x07, 0x0e, 0x15, 0x1c   ; line 4
        defb 0x6a, 0x71, 0x78, 0x47, 0x4e, 0x55, 0x5c, 0x63   ; line 5
        defb 0x31, 0x38, 0x07, 0x0e, 0x15, 0x1c, 0x23, 0x2a   ; line 6
        defb 0x78, 0x47, 0x4e, 0x55, 0x5c, 0x63, 0x6a, 0x71   ; line 7

; Row 16 above the beam's change and below it.
before: defs 32,0x0e    ; blue paper, yellow ink
after:  defs 32,0x62    ; bright: green paper, red ink
