; retake: IM 2 routines short enough to run EI and one instruction more
; while the ULA still holds INT: the Z80 looks at INT again after that
; instruction and, INT still held, takes the interrupt again in the same
; frame. Each routine is EI, an instruction that counts its entry in E,
; and RET; the Z80 looks again 19 T-states (the acknowledge) + 4 (EI) + L
; after the interrupt came, L the count's length: 4 (INC E), 6 (INC DE),
; 8 (DD INC E: a prefix that changes nothing) or 10 (DD INC DE). INT is
; held for T-states 0 to 31, counted from its rise: so a routine entered
; at T-state t is entered again when 23 + L + t is 31 or less, and once
; only from 32 on.
;
; A frame for each routine of the table, the vector set to it: E zeroed,
; a wait of DJNZ $ with B the entry's third byte, then EI and HALT, which
; the interrupt ends at the first of the HALT's 4 T-state steps from INT
; on; the waits put that at the T-state t that the table gives (as Fuse
; and tavrik-run time the program from its load). E, the entries counted,
; goes to the next byte of the screen's top pixel row: 2 1 2 1 2 1. Then
; the border turns blue and the program stops. Needs nothing from the ROM;
; load it at 32768, in a bare template. Code, stack and vector are in the
; upper 32K, where no access waits for the ULA.

        org 32768

start:  di
        ld sp,0xfd00
        ld a,0xbe       ; the vector at 0xBEFF: the bus holds 0xFF
        ld i,a
        im 2
        ld hl,16384     ; where the counts go
        ld ix,routines
        ld b,6
next:   ld a,(ix+0)
        ld (0xbeff),a
        ld a,(ix+1)
        ld (0xbf00),a
        ld e,0
        ld c,b
        ld b,(ix+2)
        djnz $          ; 13 a turn: the HALT's steps moved a T-state
        ld b,c
        ei
        halt
        di
        ld (hl),e
        inc l
        inc ix
        inc ix
        inc ix
        djnz next
        ld a,1
        out (254),a
        halt

; The routine, the wait, and where the interrupt comes: the look again
; at T-state 23 + L + t.
routines:
        defw count8     ; t 0: again at 31, entered twice
        defb 2
        defw count8     ; t 1: looks at 32, once
        defb 4
        defw count6     ; t 2: again at 31
        defb 1
        defw count6     ; t 3: looks at 32
        defb 4
        defw count4     ; t 3: again at 30
        defb 2
        defw count10    ; t 0: looks at 33
        defb 4

count4: ei
        inc e
        ret

count6: ei
        inc de
        ret

count8: ei
        defb 0xdd
        inc e
        ret

count10:
        ei
        defb 0xdd
        inc de
        ret
