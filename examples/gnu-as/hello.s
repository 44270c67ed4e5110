; hello: examples/hello.asm for GNU as (binutils-z80): prints a line through
; the ROM, then waits. The address is the linker's, -Ttext=0x8000: GNU as
; has no org, and its .org moves within the section instead.

        .equ chanopen, 0x1601   ; CHAN-OPEN: A is the stream to print to
        .equ upper, 2           ; stream 2, the upper part of the screen
        .equ at, 22             ; the AT control: row and column follow

        .text
start:  ld a, upper
        call chanopen
        ld hl, text
        ld b, textend - text
next:   ld a, (hl)
        push bc
        push hl
        rst 16                  ; PRINT-A: prints the character in A
        pop hl
        pop bc
        inc hl
        djnz next
wait:   jr wait

text:   .byte at, 0, 0
        .ascii "Hello from GNU as!"
textend:
