/* figures: what crt0.s must set up before main, and SDCC's library
   multiply, divide, malloc, printf and sprintf, printed as lines for the
   tests to read. */

#include <stdio.h>
#include <stdlib.h>

#define AT 22

int table[4] = {1200, 5, 678, -34}; /* initialised: copied at the start */
int unset;                          /* zero at the start */

/* As examples/c/hello.c prints: IY at the system variables for the ROM,
   and put back, for the library may call it with IY moved. */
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

int putchar(int c)
{
    print_char(c == '\n' ? 13 : (char)c);
    return c;
}

void print(const char *text)
{
    while (*text)
        print_char(*text++);
}

/* Divides by ten through the library, as the numbers vary. */
void print_number(int n)
{
    if (n < 0) {
        print_char('-');
        n = -n;
    }
    if (n >= 10)
        print_number(n / 10);
    print_char('0' + n % 10);
}

/* Set by code in _GSINIT, not copied: counts the calls. */
int next_call(void)
{
    static int calls = 40;
    return calls++;
}

/* Enough locals that SDCC 4.2 takes IY for its stack frame unless told not
   to; with IY moved, the ROM's printing goes astray. */
int spread(int k)
{
    int parts[6];
    int sum = 0;
    for (int i = 0; i < 6; i++)
        parts[i] = table[i % 4] / k;
    for (int i = 0; i < 6; i++)
        sum += parts[i];
    return sum;
}

/* How far apart two blocks of malloc's heap are, which its code in _GSINIT
   sets up, once both are filled: a heap laid on the code wrecks it. */
int heap_apart(void)
{
    char *first = malloc(100);
    char *second = malloc(100);
    if (!first || !second)
        return -1;
    for (int i = 0; i < 100; i++)
        first[i] = second[i] = (char)0xC7; /* RST 0, should it be run */
    return second - first;
}

void line(char row, const char *label, int value)
{
    print_char(AT);
    print_char(row);
    print_char(0);
    print(label);
    print_number(value);
}

/* The digits of many numbers, each written by sprintf: the library's long
   divide, which runs for some frames with IY moved, while the tests press
   keys. */
long digit_sum(void)
{
    char digits[12];
    long number = 0;
    long sum = 0;
    for (int i = 0; i < 200; i++) {
        sprintf(digits, "%ld", number);
        for (char *d = digits; *d; d++)
            sum += *d - '0';
        number += 1200000L;
    }
    return sum;
}

void main(void)
{
    line(0, "1200*5=", table[0] * table[1]);
    line(1, "678/-34=", table[2] / table[3]);
    line(2, "678%-34=", table[2] % table[3]);
    line(3, "unset=", unset);
    line(4, "calls=", next_call());
    line(5, "calls=", next_call());
    line(6, "spread=", spread(3));
    line(7, "heap=", heap_apart());
    /* printf from here on, through putchar, its line ends as ENTER. */
    printf("\n%d*100000=%ld\n", table[0], table[0] * 100000L);
    printf("%d=%u=%x\n", table[3], table[3], table[3]);
    printf("digits=%ld\n", digit_sum());
}
