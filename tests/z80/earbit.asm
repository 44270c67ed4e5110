; earbit: reads port 254's bit 6, the EAR input, as the ULA's own output
; feeds it back with no tape playing: once as loaded, then after each of
; four writes to the port, with MIC (bit 3) and EAR (bit 4) in turn. Each
; read, the keyboard's bits with no key down and the EAR input, is kept
; as a byte of the screen's top pixel row, then it stops (DI, HALT). A
; 48K issue 3, as Fuse's: 191 (a loaded SNA keeps no EAR bit), then 255,
; 191, 191, 255. Needs nothing from the ROM; load it at 32768, in a bare
; template.

        org 32768

start:  di
        ld hl,16384
        xor a           ; A is the port's high byte: no half-row matters
        call read
        ld a,0x11       ; EAR, the border blue
        call write
        ld a,0x01       ; neither
        call write
        ld a,0x09       ; MIC alone
        call write
        ld a,0x19       ; both
        call write
        halt

write:  out (254),a
read:   in a,(254)
        ld (hl),a
        inc hl
        ret
