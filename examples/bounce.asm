; bounce: a ball that bounces round the screen, a cell of colour moved at
; each frame interrupt. Link it into a template that starts it with
; interrupts on, and record it:
;   tavrik-template --start 32768
;   tavrik bounce.bin 32768
;   tavrik-run -n 150 --every 2 --gif bounce.gif bounce.sna

        org 32768

paper:  equ 0x38        ; black ink on white paper, as BASIC leaves the screen
ball:   equ 0x50        ; bright red paper

        ld de,0x0305    ; the ball's row (D) and column (E)
        ld bc,0x0101    ; its steps down (B) and across (C), 1 or -1
frame:  halt            ; until the next frame
        call cell
        ld (hl),paper
        ld a,e          ; across, turning at the sides
        add a,c
        ld e,a
        or a
        jr z,turnx
        cp 31
        jr nz,down
turnx:  ld a,c
        neg
        ld c,a
down:   ld a,d          ; down, turning at the top and the bottom
        add a,b
        ld d,a
        or a
        jr z,turny
        cp 23
        jr nz,draw
turny:  ld a,b
        neg
        ld b,a
draw:   call cell
        ld (hl),ball
        jr frame

; HL = the attribute of the cell at row D, column E: 22528 + 32 D + E.
cell:   ld l,d
        ld h,0
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        add hl,hl
        ld a,l
        add a,e
        ld l,a
        ld a,h
        adc a,0x58
        ld h,a
        ret
