/* hello: prints a line through the ROM, as examples/hello.asm does, from C. */

#include <stdio.h>

/* The ROM's control code for a print position: row and column follow. */
#define AT 22

/* Prints c where PRINT would, through the ROM's RST 16. SDCC 4.2 passes a
   char argument in A, where RST 16 takes it (__sdcccall(1) says so, whatever
   convention the compiler is told to use by default). The ROM wants IY at
   the system variables, and SDCC's library, which calls this through putchar
   (printf, puts), may have moved it: it is set for the ROM and put back. */
void print_char(char c) __naked __sdcccall(1)
{
    (void)c;
    __asm
        push iy
        ld iy, #0x5C3A
        rst 16
        pop iy
        ret
    __endasm;
}

/* What the library's printf and puts print with; the ROM ends a line with
   ENTER (13), not C's line feed. */
int putchar(int c)
{
    print_char(c == '\n' ? 13 : (char)c);
    return c;
}

void main(void)
{
    print_char(AT);
    print_char(0);
    print_char(0);
    printf("Hello from C!\n");
}
