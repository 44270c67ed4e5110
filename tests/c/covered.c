/* covered: tests/z80/covered.asm in C, for the tests of --coverage: count's
   loop runs 5 times, its if holds for 1 and 2 only; never is never called;
   start sets tick up as an IM 2 routine and halts 3 times, so that the
   frame interrupt runs tick 3 times. */

/* In the code, so that a test that calls count needs no start-up code. */
const unsigned char values[5] = {5, 1, 7, 2, 9};
volatile unsigned char ticks;

unsigned char count(void)
{
    unsigned char small = 0;
    for (unsigned char i = 0; i < 5; i++)
        if (values[i] < 3)
            small++;
    return small;
}

unsigned char never(void)
{
    return 1;
}

void tick(void) __interrupt
{
    ticks++;
}

void start(void)
{
    *(void (**)(void))0x90ff = tick; /* IM 2's vector, with 0xFF on the bus */
    __asm
        ld a, #0x90
        ld i, a
        im 2
        ei
        halt
        halt
        halt
        di
        im 1
    __endasm;
}

void main(void)
{
}
