; calc: routines to test as units, by name: calc.toml is their cases file,
; for tavrik-test. Build it with its labels, and link it into a bare
; template, whose interrupts are off:
;   z80asm -o calc.bin --label=calc.lbl calc.asm
;   tavrik-template --bare --start 32768
;   tavrik calc.bin 32768
;   tavrik-test calc.toml

        org 32768

addhl:  add hl,de               ; HL = HL + DE                      11
        ret                     ;                                   10: 21

; A = the sum of the B bytes at HL (B from 1 to 255), carries lost.
sum:    xor a
sumnext: add a,(hl)
        inc hl
        djnz sumnext
        ret

; The 16-bit HL stored at result, low byte first.
store:  ld (result),hl
        ret

; Fills the screen's first row of attributes with A: 32 cells from 22528.
paint:  ld hl,22528
        ld b,32
paintnext: ld (hl),a
        inc hl
        djnz paintnext
        ret

result: defw 0
table:  defb 1, 2, 3, 4

; Clicks the speaker B times (B from 1 to 255), the border black: the EAR
; bit (4) of port 254 set, then cleared.
beep:   ld a,16
        out (254),a
        xor a
        out (254),a
        djnz beep
        ret

; Waits for the fire button of a Kempston joystick, bit 4 of port 31: A is
; then that bit alone.
waitfire: in a,(31)
        and 16
        jr z,waitfire
        ret

; A = the digit of the next key, the code WAIT-KEY in the ROM gives less
; '0'. Nothing scans the keyboard in a bare template: a test stubs WAIT-KEY.
readdigit: call 0x15d4          ; WAIT-KEY
        sub '0'
        ret
