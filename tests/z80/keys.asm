; keys: records three presses of keys as the ULA shows them, and stops.
; Needs nothing from the ROM. Load it at 32768, in a bare template.
;
; For each press it waits until a key is down and keeps 9 bytes, each the
; keys' bits 0-4 of a read of port 254 (a bit low for a key down): first
; all half-rows read at once, then each half-row alone, from the one on
; address line A8 to the one on A15. Then it waits until every key is up.

        org 32768

record: equ 40000       ; the 27 bytes of the three presses
presses: equ 3
nokey:  equ 31          ; bits 0-4 of a read with no key down

start:  di
        ld hl,record
        ld c,presses
down:   call allrows
        cp nokey
        jr z,down
        ld (hl),a
        inc hl
        ld b,0xfe       ; A8 low: the first half-row
row:    ld a,b
        in a,(254)      ; A goes out on the address lines A8 to A15
        and nokey
        ld (hl),a
        inc hl
        rlc b           ; the next address line low
        ld a,b
        cp 0xfe
        jr nz,row
up:     call allrows
        cp nokey
        jr nz,up
        dec c
        jr nz,down
        halt            ; interrupts are off: the Z80 stays here

; A = the keys of all half-rows at once: every address line A8 to A15 low.
allrows: xor a
        in a,(254)
        and nokey
        ret
