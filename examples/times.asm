; times: a routine to test on its own: A = B * C, adding C to A B times
; (B from 1 to 255). Call it with tavrik-run, its registers set and shown:
;   tavrik-template --bare --start 32768
;   tavrik times.bin 32768
;   tavrik-run --call 32768 --reg BC=0x0305 --regs --tstates times.sna

        org 32768

times:  xor a
more:   add a,c
        djnz more
        ret
