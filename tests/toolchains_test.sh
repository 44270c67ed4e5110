#!/usr/bin/env bash
# The toolchains of doc/toolchains.md: a section's blocks run as the page
# gives them, the GNU as trap caught by what the page shows, the C
# example's Makefile as a user runs it, and the symbol file of each read.
#   usage: toolchains_test.sh SOURCE_DIR TAVRIK TAVRIK_TEMPLATE TAVRIK_RUN CASE [ARG...]
set -euo pipefail
src="$(cd "$1" && pwd)"
tavrik="$2"
template="$3"
run="$4"
case="$5"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "toolchains_test: $*" >&2; exit 1; }
mkdir "$scratch/bin" "$scratch/home"
ln -s "$tavrik" "$scratch/bin/tavrik"
ln -s "$template" "$scratch/bin/tavrik-template"
ln -s "$run" "$scratch/bin/tavrik-run"
# The commands the page names, as a user finds them after the quick start.
paged=(env -i "HOME=$scratch/home" "PATH=$scratch/bin:/usr/local/bin:/usr/bin:/bin" "LANG=C.UTF-8"
       "source=$src")
# The Makefile takes tavrik's commands from its variables, none on the PATH.
plain=(env -i "HOME=$scratch/home" "PATH=/usr/local/bin:/usr/bin:/bin" "LANG=C.UTF-8")
commands=("TAVRIK=$tavrik" "TAVRIK_TEMPLATE=$template")

# The blocks of a section of the page as a session.
section() { # anchor
    (cd "$src" && scripts/doc-blocks sh "doc/toolchains.md#$1") >"$scratch/session.sh"
    grep -q '^# doc/toolchains.md:' "$scratch/session.sh" || fail "section #$1 has no command block"
}

# A fresh copy of examples/c, with the files given beside.
cfolder() { # file...
    rm -rf "$scratch/c"
    cp -r "$src/examples/c" "$scratch/c"
    (($# == 0)) || cp "$@" "$scratch/c"
}

# The first lines of the screen once the program has returned from main.
screen() { # lines [option...] snapshot
    local lines="$1" text
    shift
    text="$("$run" --until-halt --text "$@")" || return 1
    sed -n "1,${lines}p" <<<"$text"
}

case "$case" in
PageBuildsAndRuns)
    section "$6"
    "${paged[@]}" bash -e "$scratch/session.sh" >"$scratch/log" 2>&1 ||
        { cat "$scratch/log"; fail "the blocks of doc/toolchains.md#$6 failed (above)"; }
    ;;
GnuAsDecimalTtextIsCaught)
    # Written in decimal, the address is read as 0x32768: the line the page
    # shows for nm, and the program's line, are not what the block prints.
    section gnu-as
    grep -q -- '-Ttext=0x8000 ' "$scratch/session.sh" || fail "the GNU as block does not link at -Ttext=0x8000"
    sed -i 's/-Ttext=0x8000 /-Ttext=32768 /' "$scratch/session.sh"
    if "${paged[@]}" bash -e "$scratch/session.sh" >"$scratch/log" 2>&1; then
        cat "$scratch/log"
        fail "-Ttext=32768 ran as the page shows"
    fi
    grep -q 'the page shows a line the block did not print' "$scratch/log" ||
        { cat "$scratch/log"; fail "-Ttext=32768 failed before the lines the page shows (above)"; }
    ;;
MakefileAtTwoOrgs)
    # The higher ORG first: a template left from it would call the program
    # where the later link has no code.
    cfolder
    for org in 40000 32768; do
        (cd "$scratch/c" && "${plain[@]}" make "${commands[@]}" "ORG=$org") >"$scratch/log" 2>&1 ||
            { cat "$scratch/log"; fail "make ORG=$org failed (above)"; }
        shown="$(screen 1 "$scratch/c/hello.sna")" || fail "make ORG=$org: hello.sna did not run to its end"
        [[ "$shown" == "Hello from C!" ]] || fail "make ORG=$org: hello.sna shows, instead of its line: $shown"
    done
    ;;
CProgramSetUpAsCWants)
    # Initialised data, a static set in _GSINIT, a global that must be zero
    # even where the template's RAM is not, a function that SDCC would give
    # IY, and the library's multiply, divide, heap, printf and sprintf, which
    # move IY: printed right, and not upset by the frame interrupt when a
    # key is pressed while the library runs (a press every 8 frames, for
    # longer than the program runs).
    cfolder "$src/tests/c/figures.c"
    (cd "$scratch/c" && "${plain[@]}" make "${commands[@]}" PROG=figures) >"$scratch/log" 2>&1 ||
        { cat "$scratch/log"; fail "make PROG=figures failed (above)"; }
    start=$(sed -n 's/^ *\([0-9A-F]*\)  s__DATA *$/\1/p' "$scratch/c/figures.map")
    length=$(sed -n 's/^ *\([0-9A-F]*\)  l__DATA *$/\1/p' "$scratch/c/figures.map")
    [[ -n "$start" && -n "$length" ]] || fail "figures.map gives no _DATA"
    garbage="$((16#$start))$(printf ',170%.0s' $(seq $((16#$length))))"
    keys="$(printf ' a%.0s' $(seq 50))"
    expected='1200*5=6000
678/-34=-19
678%-34=32
unset=0
calls=40
calls=41
spread=1017
heap=102
1200*100000=120000000
-34=65502=ffde
digits=2631'
    for variant in alone garbage keys; do
        case "$variant" in
        alone) options=() what="" ;;
        garbage) options=(--poke "$garbage") what=" with _DATA filled first" ;;
        keys) options=(--keys "${keys# }") what=" with keys pressed" ;;
        esac
        shown="$(screen 11 -n 600 "${options[@]}" "$scratch/c/figures.sna")" ||
            fail "figures$what did not run to its end"
        [[ "$shown" == "$expected" ]] || fail "figures$what shows, instead of its lines:"$'\n'"$shown"
    done
    ;;
MakefileRefusals)
    # Each make refused with what it says, and no snapshot made.
    while IFS='|' read -r args message; do
        cfolder
        # shellcheck disable=SC2086 # the arguments are words
        if (cd "$scratch/c" && "${plain[@]}" make "${commands[@]}" $args) >"$scratch/log" 2>&1; then
            fail "make $args was not refused"
        fi
        grep -qF -- "$message" "$scratch/log" ||
            { cat "$scratch/log"; fail "make $args did not say: $message (above)"; }
        for made in "$scratch/c/"*.sna; do
            [[ ! -e "$made" || "$made" == */image.sna ]] || fail "make $args left $(basename "$made")"
        done
    done <<'EOF'
ORG=0x8000|ORG=0x8000: the load address is a decimal number
ORG=23754|ORG=23754: the program would lie on the ROM, the screen or the system variables
ORG=65536|ORG=65536: past the end of memory
ORG=65000|less than 1024 bytes below 65282, where the template keeps BASIC's stack
ORG=65300|lands on the RAM this template keeps
PROG=missing|There is no missing.c in this folder
PROG=hello.old|PROG=hello.old: name a C file of this folder, without a dot
EOF
    ;;
SymbolFileRead)
    # The symbol file a toolchain writes, made afresh, read by the library
    # (through symbols_lookup, $7): the labels of hello.asm and hello.s where
    # their bytes put them (2 + 3 + 3 + 2 bytes to next, 9 more to wait, 2 to
    # text, 21 to textend), the nearest name of an address, C's first
    # functions where the code location puts them (print_char is 10 bytes),
    # and main where the link's other file says. Then the same file given to
    # tavrik-run's --symbols and to a cases file of tavrik-test ($8): the
    # program run to a stop named in it, its line on the screen. A row:
    # toolchain|build|symbol file|looked up|printed|snapshot|stop|line, MAIN
    # for main's address, the stop until=NAME or call=NAME.
    lookup="$7"
    work="$scratch/work"
    mkdir "$work"
    cp "$src/examples/hello.asm" "$src/examples/gnu-as/hello.s" "$work"
    cp -r "$src/examples/c" "$work/c"
    row=""
    while IFS='|' read -r tool build file items expected sna stop line; do
        [[ "$tool" == "$6" ]] && row="$tool" && break
    done <<'ROWS'
z80asm|z80asm -o hello.bin --label=hello.lbl hello.asm && "$TAVRIK_TEMPLATE" --start 32768 && "$TAVRIK" hello.bin 32768|hello.lbl|next wait text textend chanopen text+3 textend+0x10 @8014 @802a|next=0x800A wait=0x8013 text=0x8015 textend=0x802A chanopen=0x1601 text+3=0x8018 textend+0x10=0x803A @8014=wait+1 @802a=textend|hello.sna|until=wait|Hello from tavrik!
pasmo|pasmo hello.asm hello.bin hello.sym && "$TAVRIK_TEMPLATE" --start 32768 && "$TAVRIK" hello.bin 32768|hello.sym|next wait text textend chanopen text+3 textend+0x10 @8014 @802a|next=0x800A wait=0x8013 text=0x8015 textend=0x802A chanopen=0x1601 text+3=0x8018 textend+0x10=0x803A @8014=wait+1 @802a=textend|hello.sna|until=wait|Hello from tavrik!
gnu-as|z80-unknown-coff-as -o hello.o hello.s && z80-unknown-coff-ld -Ttext=0x8000 -o hello hello.o && z80-unknown-coff-nm hello >hello.nm && z80-unknown-coff-objcopy -O binary hello hello.bin && "$TAVRIK_TEMPLATE" --start 32768 && "$TAVRIK" hello.bin 32768|hello.nm|start next wait text textend text+3 @8000 @8001 @802a|start=0x8000 next=0x800A wait=0x8013 text=0x8015 textend=0x802A text+3=0x8018 @8000=start @8001=start+1 @802a=textend|hello.sna|until=wait|Hello from GNU as!
sdcc-noi|make -C c TAVRIK="$TAVRIK" TAVRIK_TEMPLATE="$TAVRIK_TEMPLATE"|c/hello.noi|print_char _print_char putchar main _main s__HEADER @8011 @8000|print_char=0x8010 _print_char=0x8010 putchar=0x801A main=MAIN _main=MAIN s__HEADER=0x8000 @8011=print_char+1 @8000=|c/hello.sna|call=main|Hello from C!
sdcc-map|make -C c TAVRIK="$TAVRIK" TAVRIK_TEMPLATE="$TAVRIK_TEMPLATE"|c/hello.map|print_char _print_char putchar main _main @8011 @8000|print_char=0x8010 _print_char=0x8010 putchar=0x801A main=MAIN _main=MAIN @8011=print_char+1 @8000=|c/hello.sna|call=_main|Hello from C!
ROWS
    [[ -n "$row" ]] || fail "no toolchain $6"
    (cd "$work" && "${plain[@]}" "${commands[@]}" bash -ec "$build") >"$scratch/log" 2>&1 ||
        { cat "$scratch/log"; fail "$6: $build failed (above)"; }
    [[ -s "$work/$file" ]] || fail "$6: $build wrote no $file"
    if [[ "$expected" == *MAIN* ]]; then
        # main's address as the map's table gives it to the .noi's row, and
        # as the .noi gives it to the map's.
        if [[ "$file" == *.noi ]]; then
            main="$(sed -n 's/^ *0000\([0-9A-F]\{4\}\)  _main .*/\1/p' "$work/c/hello.map")"
        else
            main="$(sed -n 's/^DEF _main 0x\([0-9A-F]\{4\}\)$/\1/p' "$work/c/hello.noi")"
        fi
        [[ "$main" =~ ^[0-9A-F]{4}$ ]] || fail "$6: the link's other file gives no address of _main"
        expected="${expected//MAIN/0x$main}"
    fi
    # shellcheck disable=SC2086 # the items are words
    shown="$("$lookup" "$work/$file" -- $items 2>&1)" || fail "$6: $file: $shown"
    # shellcheck disable=SC2086 # and so are the lines expected
    expected="$(printf '%s\n' $expected)"
    [[ "$shown" == "$expected" ]] ||
        fail "$6: $file read as:"$'\n'"$shown"$'\n'"instead of:"$'\n'"$expected"

    # The stop by its name: the label, or a C function called by its name as
    # C or the linker writes it, which prints the line where BASIC prints
    # (its lower screen, for crt0.s has not opened the upper one).
    key="${stop%%=*}" name="${stop#*=}"
    option=--until-pc
    [[ "$key" == call ]] && option=--call
    shown="$("$run" --symbols "$work/$file" "$option" "$name" --text "$work/$sna")" ||
        fail "$6: tavrik-run --symbols $file $option $name failed"
    grep -qxF "$line" <<<"$shown" || fail "$6: tavrik-run $option $name shows:"$'\n'"$shown"
    printf 'snapshot = "%s"\nsymbols = "%s"\n[[test]]\nname = "%s"\n%s = "%s"\ntext = "%s"\n' \
        "$sna" "$file" "$line" "$key" "$name" "$line" >"$work/cases.toml"
    (cd "$work" && "$8" cases.toml) >"$scratch/log" 2>&1 ||
        { cat "$work/cases.toml" "$scratch/log"; fail "$6: tavrik-test's cases with $file failed (above)"; }
    ;;
SymbolFileEdges)
    # The edges of a symbol file that a toolchain writes, made afresh and
    # read by the library (through symbols_lookup, $7): names at 0 and at
    # 0xFFFF, NAME+N up to 65535 and not past it, a label in capitals that
    # pasmo writes first (its line is also a NoICE command's), GNU's weak
    # names, defined or not. Then, where there is a name at 0, tavrik-run
    # and a cases file of tavrik-test ($8) refuse to poke it, for it is in
    # the ROM, and the trace names 0xFFFF by the name there. A row:
    # toolchain|build|symbol file|snapshot|looked up|printed|refused, the
    # refused "ITEM=the message's start" and ";" between them.
    lookup="$7"
    work="$scratch/work"
    mkdir "$work"
    cat >"$work/edges.asm" <<'ASM'
zero:	equ 0
top:	equ 0xffff
	org 32768
START:	ret
ASM
    cat >"$work/edges.s" <<'GAS'
	.text
	.weak	hook
	.weak	ready
start:
	call	hook
ready:
	ret
GAS
    cp -r "$src/examples/c" "$work/c"
    cat >"$work/c/edges.c" <<'C'
__at(0) unsigned char zero;
__at(0xFFFF) unsigned char top;

void main(void)
{
}
C
    row=""
    while IFS='|' read -r tool build file sna items expected refused; do
        [[ "$tool" == "$6" ]] && row="$tool" && break
    done <<'ROWS'
z80asm|z80asm -o edges.bin --label=edges.lbl edges.asm && "$TAVRIK_TEMPLATE" --start 32768 && "$TAVRIK" edges.bin 32768|edges.lbl|edges.sna|zero zero+65535 top START @0 @ffff @8001|zero=0x0000 zero+65535=0xFFFF top=0xFFFF START=0x8000 @0=zero @ffff=top @8001=START+1|zero+65536=zero+65536 is past 65535, the top of memory: zero = 0x0000
pasmo|pasmo edges.asm edges.bin edges.sym && "$TAVRIK_TEMPLATE" --start 32768 && "$TAVRIK" edges.bin 32768|edges.sym|edges.sna|zero zero+65535 top START @0 @ffff @8001|zero=0x0000 zero+65535=0xFFFF top=0xFFFF START=0x8000 @0=zero @ffff=top @8001=START+1|zero+65536=zero+65536 is past 65535, the top of memory: zero = 0x0000
gnu-as|z80-unknown-coff-as -o edges.o edges.s && z80-unknown-coff-ld -Ttext=0x8000 -o edges edges.o && z80-unknown-coff-nm edges >edges.nm && z80-unknown-coff-objcopy -O binary edges edges.bin && "$TAVRIK_TEMPLATE" --start 32768 && "$TAVRIK" edges.bin 32768|edges.nm|edges.sna|start ready @8003|start=0x8000 ready=0x8003 @8003=ready|hook=no symbol hook in
sdcc-noi|make -C c PROG=edges TAVRIK="$TAVRIK" TAVRIK_TEMPLATE="$TAVRIK_TEMPLATE"|c/edges.noi|c/edges.sna|zero _zero zero+65535 top @0 @ffff|zero=0x0000 _zero=0x0000 zero+65535=0xFFFF top=0xFFFF @0=zero @ffff=top|zero+65536=zero+65536 is past 65535, the top of memory: _zero = 0x0000
sdcc-map|make -C c PROG=edges TAVRIK="$TAVRIK" TAVRIK_TEMPLATE="$TAVRIK_TEMPLATE"|c/edges.map|c/edges.sna|zero _zero zero+65535 top @0 @ffff|zero=0x0000 _zero=0x0000 zero+65535=0xFFFF top=0xFFFF @0=zero @ffff=top|zero+65536=zero+65536 is past 65535, the top of memory: _zero = 0x0000
ROWS
    [[ -n "$row" ]] || fail "no toolchain $6"
    (cd "$work" && "${plain[@]}" "${commands[@]}" bash -ec "$build") >"$scratch/log" 2>&1 ||
        { cat "$scratch/log"; fail "$6: $build failed (above)"; }
    [[ -s "$work/$file" ]] || fail "$6: $build wrote no $file"
    # shellcheck disable=SC2086 # the items are words
    shown="$("$lookup" "$work/$file" -- $items 2>&1)" || fail "$6: $file: $shown"
    # shellcheck disable=SC2086 # and so are the lines expected
    expected="$(printf '%s\n' $expected)"
    [[ "$shown" == "$expected" ]] ||
        fail "$6: $file read as:"$'\n'"$shown"$'\n'"instead of:"$'\n'"$expected"
    while IFS='=' read -r item message; do
        if shown="$("$lookup" "$work/$file" -- "$item" 2>&1)"; then
            fail "$6: $item was not refused: $shown"
        fi
        [[ "$shown" == "symbols_lookup: $message"* ]] ||
            fail "$6: $item was refused with: $shown"$'\n'"instead of: $message..."
    done <<<"${refused//;/$'\n'}"
    [[ "$items" == *zero* ]] || exit 0

    # A name at 0 is in the ROM, which a poke cannot change; 0xFFFF is
    # RAM, and an instruction there is traced by the name there.
    rom='is in the ROM, which a program cannot change'
    if shown="$("$run" --symbols "$work/$file" --poke zero,1 "$work/$sna" 2>&1)"; then
        fail "$6: tavrik-run --poke zero,1 was not refused"
    fi
    [[ "$shown" == "tavrik-run: --poke: zero (0) $rom"* ]] ||
        fail "$6: tavrik-run --poke zero,1 was refused with: $shown"
    printf 'snapshot = "%s"\nsymbols = "%s"\n[[test]]\nname = "zero"\ncall = "top"\npoke = [{ at = "zero", bytes = [1] }]\n' \
        "$sna" "$file" >"$work/cases.toml"
    if (cd "$work" && "$8" cases.toml) >"$scratch/log" 2>&1; then
        fail "$6: a cases file's poke at zero was not refused"
    fi
    grep -qF "tavrik-test: cases.toml:6:16: poke writes RAM, 16384 to 65535: the ROM cannot be written" \
        "$scratch/log" || { cat "$scratch/log"; fail "$6: a cases file's poke at zero was refused otherwise (above)"; }
    "$run" --symbols "$work/$file" --poke top,201 --call top --trace "$work/trace.txt" "$work/$sna" ||
        fail "$6: tavrik-run --call top failed"
    read -r _ pc name _ <"$work/trace.txt"
    [[ "$pc $name" == "FFFF top" ]] || fail "$6: the trace's first line is: $(head -n 1 "$work/trace.txt")"
    ;;
CoverageCounts)
    # The program worked out by hand, built by a toolchain with its listing
    # ($6: z80asm, gnu-as or sdcc), its tests run by tavrik-test ($7) with
    # --coverage: the counts that tests/z80/covered.asm's comments give
    # (covered.s is it line for line, tests/c/covered.c in C), genhtml's
    # pages made without a warning, lcov's sum of them, and the Cobertura
    # file valid against its DTD. For GNU as, each line that the listings
    # library (through listing_lookup, $8) ties an address to is the one
    # z80-unknown-coff-addr2line gives.
    tester="$7" lookup="$8"
    work="$scratch/work"
    mkdir "$work"
    cd "$work"
    cases() { # listing symbols
        printf 'snapshot = "covered.sna"\nsymbols = "%s"\nlisting = "%s"\n' "$2" "$1"
        sed -n '/^\[\[test\]\]/,$p' "$src/tests/c/covered.toml" | sed 's/A = 2/C = 2/'
    }
    built() { "$template" --bare --start 32768 >/dev/null && "$tavrik" covered.bin 32768 >/dev/null; }
    case "$6" in
    z80asm)
        cp "$src/tests/z80/covered.asm" .
        z80asm -o covered.bin --list=covered.lst --label=covered.lbl covered.asm
        cmp covered.lst "$src/tests/fixtures/coverage/covered.lst" ||
            fail "z80asm's list of covered.asm is not the quick tests' fixture"
        built && cases covered.lst covered.lbl >covered.toml
        source=covered.asm
        counts="FNDA:1,count FNDA:5,next FNDA:0,never FNDA:3,tick BRDA:13,0,0,3 BRDA:13,0,1,2
                BRDA:16,0,0,4 BRDA:16,0,1,1 DA:11,5 DA:14,2 DA:19,0 DA:35,3 LF:31 LH:29" ;;
    gnu-as)
        cp "$src/tests/z80/covered.s" .
        z80-unknown-coff-as -g -o covered.o covered.s
        z80-unknown-coff-ld -Ttext=0x8000 -o covered covered.o
        z80-unknown-coff-objcopy -O binary covered covered.bin
        z80-unknown-coff-nm covered >covered.nm
        built && cases covered covered.nm >covered.toml
        source=covered.s
        counts="FNDA:1,count FNDA:5,next FNDA:0,never FNDA:3,tick BRDA:13,0,0,3 BRDA:13,0,1,2
                BRDA:16,0,0,4 BRDA:16,0,1,1 DA:11,5 DA:14,2 DA:19,0 DA:35,3 LF:31 LH:29"
        "$lookup" covered >lines
        [[ "$(wc -l <lines)" == 31 ]] || fail "gnu-as: listing_lookup gives $(wc -l <lines) lines, not 31"
        while read -r addr where; do
            got="$(z80-unknown-coff-addr2line -e covered "$addr")"
            [[ "$got" == "$where" ]] || fail "gnu-as: $addr is $where, and addr2line says $got"
        done <lines ;;
    sdcc)
        cp -r "$src/examples/c/." .
        cp "$src/tests/c/covered.c" "$src/tests/c/covered.toml" .
        "${plain[@]}" make PROG=covered "${commands[@]}" >"$scratch/log" 2>&1 ||
            { cat "$scratch/log"; fail "sdcc: make PROG=covered failed (above)"; }
        source=covered.c
        counts="FNDA:1,count FNDA:0,never FNDA:3,tick FNDA:1,start DA:14,5 BRDA:14,0,0,3
                BRDA:14,0,1,2 DA:15,2 DA:19,0 DA:26,3" ;;
    *) fail "no toolchain $6" ;;
    esac
    "$tester" --coverage covered.info covered.toml >"$scratch/log" 2>&1 ||
        { cat "$scratch/log"; fail "$6: the tests of covered failed (above)"; }
    "$tester" --coverage covered.xml covered.toml >/dev/null
    # The record of the source, its lines one a word.
    record="$(sed -n "/^SF:$source\$/,/^end_of_record\$/p" covered.info | tr '\n' ' ')"
    [[ -n "$record" ]] || { cat covered.info; fail "$6: no record of $source"; }
    for want in $counts; do
        [[ " $record" == *" $want "* ]] || { cat covered.info; fail "$6: no $want in $source's record"; }
    done
    genhtml --branch-coverage -o html covered.info >"$scratch/log" 2>&1 ||
        { cat "$scratch/log"; fail "$6: genhtml failed (above)"; }
    ! grep -i warning "$scratch/log" || fail "$6: genhtml warned"
    [[ -s html/index.html ]] || fail "$6: genhtml made no index.html"
    lines="$(awk -F: '/^LF:/ { n += $2 } END { print n }' covered.info)"
    hit="$(awk -F: '/^LH:/ { n += $2 } END { print n }' covered.info)"
    lcov --summary covered.info 2>&1 | grep -q "lines......: .* ($hit of $lines lines)" ||
        { lcov --summary covered.info; fail "$6: lcov's sum is not $hit of $lines lines"; }
    printf '<?xml version="1.0"?>\n<catalog xmlns="urn:oasis:names:tc:entity:xmlns:xml:catalog">\n  <system systemId="http://cobertura.sourceforge.net/xml/coverage-04.dtd" uri="file://%s"/>\n</catalog>\n' \
        "$src/tests/fixtures/coverage/coverage-04.dtd" >catalog.xml
    XML_CATALOG_FILES=catalog.xml xmllint --noout --nonet --valid covered.xml ||
        fail "$6: the Cobertura file is not valid against its DTD"
    grep -q "lines-covered=\"$hit\" lines-valid=\"$lines\"" covered.xml ||
        fail "$6: the Cobertura file does not count $hit of $lines lines"
    ;;
*)
    fail "no case $case"
    ;;
esac
