; hello: prints a line through the ROM, then waits.
;
; Link it into a template that starts it and has the ROM ready:
;   tavrik-template --start 32768
;   tavrik hello.bin 32768
; Printing moves BASIC's print position and the channel it writes to, so the
; program does not return to BASIC: it stays in a loop.

        org 32768

chanopen: equ 0x1601             ; CHAN-OPEN: A is the stream to print to
upper:  equ 2                   ; stream 2, the upper part of the screen
at:     equ 22                  ; the AT control: row and column follow

        ld a,upper
        call chanopen
        ld hl,text
        ld b,textend-text
next:   ld a,(hl)
        push bc
        push hl
        rst 16                  ; PRINT-A: prints the character in A
        pop hl
        pop bc
        inc hl
        djnz next
wait:   jr wait

text:   defb at, 0, 0
        defm "Hello from tavrik!"
textend:
