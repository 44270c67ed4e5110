; stubbed: routines that call others, and write a buffer, for tavrik-test's
; stubs, counts of calls and confined writes. Load it at 32768, in a bare
; template, where nothing scans the keyboard: WAIT-KEY never returns unless
; it is stubbed.

        org 32768

waitkey: equ 0x15d4     ; the ROM's WAIT-KEY: A = the code of the next key

; Two keys, the first kept at keys, the second at keys+1.
twokeys: call waitkey   ;                                          17
        ld (keys),a     ;                                          13
        call waitkey    ;                                          17
        ld (keys+1),a   ;                                          13
        ret             ;                                          10: 70 and two WAIT-KEYs

; B stars (B from 1 to 255), each a call of putstar.
stars:  call putstar
        djnz stars
        ret
putstar: ld a,'*'       ; where a program would print it
        ret

; putstar called for ever, every 46 T-states.
ticks:  call putstar    ;                                          17
        jr ticks        ;                                          12, putstar's 17 between

; buffer's 8 bytes filled with A; fillpast fills 9, one past its end.
fill:   ld b,8          ;                                           7
fillfrom: ld hl,buffer  ;                                          10
fillnext: ld (hl),a     ;                                           7, its write 3 in
        inc hl          ;                                           6
        djnz fillnext   ;                                          13, but 8 the last
        ret
fillpast: ld b,9        ;                                           7
        jr fillfrom     ;                                          12

; fill, called: its return address pushed.
deepfill: call fill
        ret

; Waits for the frame's interrupt, taken where it halts.
waitframe: ei
        halt
        di
        ret

; Runs on until the next frame's interrupt comes, and is taken at spun:
; 4 + 10, then 26 each turn of BC but 5 less the last, 9 + 26 * 2687 =
; 69871 T-states from the start of a call, just after the interrupt, while
; INT is held again.
spin:   ei
        ld bc,2687
spinnext: dec bc
        ld a,b
        or c
        jr nz,spinnext
spun:   di
        ret

keys:   defw 0
buffer: defs 8
after:  defb 0
