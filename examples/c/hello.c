/* hello: prints a line through the ROM, as examples/hello.asm does, from C. */

/* The ROM's control code for a print position: row and column follow. */
#define AT 22

/* Prints c where PRINT would, through the ROM's RST 16. SDCC 4.2 passes a
   char argument in A, where RST 16 takes it (__sdcccall(1) says so, whatever
   convention the compiler is told to use by default). */
void print_char(char c) __naked __sdcccall(1)
{
    (void)c;
    __asm
        rst 16
        ret
    __endasm;
}

void print(const char *text)
{
    while (*text)
        print_char(*text++);
}

void main(void)
{
    print_char(AT);
    print_char(0);
    print_char(0);
    print("Hello from C!");
}
