; prefixed: a loop of instructions with prefixes (ED, DD, FD, CB, DD CB d),
; counting as it goes. A machine saved between a prefix and its opcode goes
; on with another instruction, and the counts show it: the opcode of INC
; (IX+0) alone is INC (HL), of INC IX alone INC HL, with HL on a count.
; Needs nothing from the ROM; load it at 32768 into a bare template that
; starts it at 32768 (interrupts off) or at 32771 (on, through an interrupt
; routine of its own, which counts them).

        org 32768

counts: equ 40000       ; the loop's count, a byte rotated, a sum, interrupts, a trap
copy:   equ 40016       ; where each loop copies the ROM's first 16 bytes
vector: equ 0x9dff      ; IM 2 with I = 0x9d reads the routine's address here

        di
        jr main
        ld hl,counted   ; 32771
        ld (vector),hl
        ld a,vector >> 8
        ld i,a
        im 2
        ei
main:   ld ix,counts
        ld iy,counts
        ld (iy+1),0x81
        ld hl,counts+4  ; the trap: only an opcode run without its prefix counts here
loop:   inc (ix+0)      ; DD 34 d
        inc ix          ; DD 23
        dec ix          ; DD 2B
        rlc (iy+1)      ; FD CB d 06
        inc (iy+2)      ; FD 34 d
        bit 0,(ix+2)    ; DD CB d 46
        jr z,loop
        push hl
        ld hl,0
        ld de,copy
        ld bc,16
        ldir            ; ED B0, a step for each byte
        pop hl
        jr loop

counted: inc (iy+3)
        ei
        reti
