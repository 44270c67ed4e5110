; hello.asm as a tape: in this folder, pasmo --tapbas hello-tape.asm
; hello.tap writes a BASIC loader that loads the code and runs it from
; END's address. The END is here, not in hello.asm: z80asm takes no
; address after it.
        include "hello.asm"
        end 32768
