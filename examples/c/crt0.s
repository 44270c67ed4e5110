; crt0: the start of a C program for a template that starts it (tavrik-template
; --start ORG): sets up what C expects, opens the ROM's upper screen, calls
; main with interrupts off, and stops when main returns.
;
;   sdasz80 -plosgff crt0.rel crt0.s
;   sdcc -mz80 --reserve-regs-iy --code-loc ORG+16 --data-loc 0
;        -Wl-b_HEADER=ORG --no-std-crt0 crt0.rel prog.c
;
; (-g, among -plosgff, takes the symbols the linker makes, s__AREA and
; l__AREA, the start and length of each area, as global; without it they
; are undefined.) The stack is where the template leaves it: BASIC's, or the
; one of its --stack.

        .module crt0
        .globl  _main

; sdcc links the C file's module first, so its order of areas stands: the
; code, then its data (--data-loc 0 gives _DATA no address of its own, so it
; follows the code), then the rest. The areas it does not name follow in the
; order named here: the heap of SDCC's malloc, and last the header, the one
; area placed on its own (at ORG, by -b _HEADER): an area named after it
; would land just after the header, on the code.
        .area   _CODE
        .area   _HOME
        .area   _GSINIT
        .area   _GSFINAL
        .area   _INITIALIZER
        .area   _DATA
        .area   _INITIALIZED
        .area   _HEAP
        .area   _HEAP_END
        .area   _HEADER

; The header, at ORG, where the template calls the program: a jump to the
; start-up code, which lies after the C file's code. The code starts 16
; bytes on (--code-loc ORG+16), clear of it.
        .area   _HEADER
        jp      start

        .area   _CODE
start:
; Interrupts off, from here to the end unless the program turns them on: the
; ROM's frame interrupt writes where IY points once a key is pressed, and
; SDCC's library, built without --reserve-regs-iy, moves IY (its printf and
; malloc among others), so that an interrupt taken there would write into
; the program's memory.
        di
; C wants every global without an initialiser to be zero; _DATA holds them,
; and the template's RAM need not be zero there.
        ld      bc, #l__DATA
        ld      a, b
        or      a, c
        jr      z, zeroed
        ld      hl, #s__DATA
        ld      (hl), #0
        dec     bc
        ld      a, b
        or      a, c
        jr      z, zeroed
        ld      de, #s__DATA+1
        ldir
zeroed:
; The initial values of the initialised globals, kept after the code
; (_INITIALIZER), copied to where the program uses them (_INITIALIZED).
        ld      bc, #l__INITIALIZER
        ld      a, b
        or      a, c
        jr      z, copied
        ld      de, #s__INITIALIZED
        ld      hl, #s__INITIALIZER
        ldir
copied:
; The code the modules put in _GSINIT, run from the area's start, where the
; C file's part is: it sets the static variables in functions, those placed
; with __at, and malloc's heap. _GSFINAL ends it with a RET. It runs after
; the zeroing, which would undo it.
        call    s__GSINIT
; Stream 2, the upper part of the screen, so that RST 16 prints where
; PRINT does.
        ld      a, #2
        call    0x1601          ; CHAN-OPEN
        call    _main
; A program that printed through the ROM has changed BASIC's state, so it
; does not return to BASIC: the machine stops, interrupts off (main may have
; turned them on), and the screen stays as the program left it (tavrik-run
; --until-halt stops here).
        di
stop:   halt
        jr      stop            ; should a non-maskable interrupt end the halt

        .area   _GSFINAL
        ret
