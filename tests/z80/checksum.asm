; checksum: sums a table in a subroutine, copies the table, and stops, leaving
; what it found at fixed addresses for the test to read. Load it at 50000.

        org 50000

sum:    equ 60000       ; the sum of the table, modulo 256
copy:   equ 60001       ; the table, copied with LDIR
entrysp: equ 60100      ; SP as the program found it, low byte first

start:  di
        ld (entrysp),sp
        ld hl,table
        ld b,tablen
        call add8
        ld (sum),a
        ld hl,table
        ld de,copy
        ld bc,tablen
        ldir
        halt            ; interrupts are off: the Z80 stays here

; A = the sum of the B bytes from HL on.
add8:   xor a
next:   add a,(hl)
        inc hl
        djnz next
        ret

table:  defb 3,1,4,1,5,9,2,6,5,3,5,8,9,7,9,255
tablen: equ $-table
