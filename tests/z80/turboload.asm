; turboload: a tape loader of its own, for a turbo speed block. It waits
; for the pilot tone (128 pulses of 20 turns or more in a row), takes the
; short sync pulse and the one after it, then reads each bit by the turns
; of its loop between two edges: 42 and more a 1, fewer a 0, the bits of a
; byte from bit 7 down. The 256 bytes go to the top of the screen. Every
; edge turns the border over, red and cyan in the pilot, blue and yellow in
; the data; loaded, the border turns green, or red when an edge did not
; come, and the loader halts with interrupts off.
;
; The edge loop counts its turns in B, 50 T-states each where the ULA
; waits for nothing, as the ROM's does: Fuse's loader detection takes it
; for a loader.

        org 32768

screen: equ 16384
count:  equ 256
pilotturns: equ 20
pilots: equ 128
bit1turns: equ 42

start:  di
        ld a,0x7f
        in a,(0xfe)
        and 0x40
        or 2                    ; red, and the level in bit 6
        ld c,a
        out (0xfe),a
leader: ld h,0                  ; pilot pulses in a row
pulse:  ld b,0
        call edge
        jr nc,leader
        ld a,b
        cp pilotturns
        jr c,short
        inc h
        jr nz,pulse
        dec h                   ; 255 at the most
        jr pulse
short:  ld a,h
        cp pilots
        jr c,leader             ; too few pilot pulses before it
        ld b,0                  ; the sync's second pulse
        call edge
        jr nc,failed
        ld a,c
        xor 3                   ; blue and yellow
        ld c,a
        ld ix,screen
        ld hl,count
nextbyte: ld e,1                 ; a marker, out of E once the byte is whole
nextbit: ld b,0
        call edge
        jr nc,failed
        call edge
        jr nc,failed
        ld a,b
        cp bit1turns
        ccf                     ; carry: a long bit, 1
        rl e
        jr nc,nextbit
        ld (ix+0),e
        inc ix
        dec hl
        ld a,h
        or l
        jr nz,nextbyte
        ld a,4                  ; green: loaded
        out (0xfe),a
done:   jr done
failed: ld a,2
        out (0xfe),a
        jr done

; Waits for the EAR input to leave the level in C's bit 6, counting turns
; in B; at the edge, turns C's level and border colour over and shows it,
; carry set. Carry clear when B wraps first.
edge:   inc b
        ret z
        ld a,0x7f
        in a,(0xfe)
        xor c
        and 0x40
        jr z,edge
        ld a,c
        xor 0x47
        ld c,a
        and 7
        out (0xfe),a
        scf
        ret
