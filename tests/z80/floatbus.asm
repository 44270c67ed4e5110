; floatbus: reads port 255, which no device answers, all through a frame,
; and shows what it read. The screen is filled first with bytes that tell
; their addresses apart (the address's low byte XOR its high byte), so
; each read is the byte the ULA was fetching for the picture at its
; T-state, or 255 where it fetches none. From just after a frame's
; interrupt: 1400 reads of port 0x00FF, 51 T-states apart, past the
; frame's end; then six INIRs of 256 reads, of port 0x00FF, then 0xFFFF
; down to 0x01FF (B counts down from 0), 0x40FF-0x7FFF among them, whose
; reads wait for the ULA as memory at those addresses. Then the reads are
; the screen's bitmap, black ink on white paper, and it stops (DI, HALT).
; Needs nothing from the ROM; load it at 32768, in a bare template.

        org 32768

reads:  equ 0xa000      ; 1400 + 1536 bytes
count:  equ 1400

start:  ld sp,0xfd00
        include "im2.inc"
        ld hl,16384
fill:   ld a,l
        xor h
        ld (hl),a
        inc hl
        ld a,h
        cp 0x5b
        jr nz,fill
        ei
        halt
        di
        ld hl,reads
        ld de,count
        ld bc,0x00ff
loop:   in a,(c)        ; 12
        ld (hl),a       ; 7
        inc hl          ; 6
        dec de          ; 6
        ld a,d          ; 4
        or e            ; 4
        jr nz,loop      ; 12: 51
        ld e,6
        ld c,0xff
runs:   ld b,0
        inir
        dec e
        jr nz,runs
        ld hl,reads     ; the reads on the screen
        ld de,16384
        ld bc,6144
        ldir
        ld hl,22528
        ld (hl),0x38    ; black ink, white paper
        ld de,22529
        ld bc,767
        ldir
        halt

interrupt:
        ei
        reti
