#!/usr/bin/env bash
# Configures the source once with one of the companions' libraries hidden
# from CMake: the configure's notes must name exactly the commands it leaves
# out, and the build must have exactly the others. With the tests asked
# for, z80ex missing stops the configure, naming every command that needs it.
#   usage: configure_test.sh SOURCE_DIR CXX_COMPILER Z80EX_INCLUDE CASE
# CASE: z80ex, libpng, giflib, tomlplusplus or z80ex-with-tests.
set -euo pipefail
src="$1" cxx="$2" z80ex_include="$3" case="$4"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "configure_test: $*" >&2; exit 1; }

# Each library, hidden as CMake hides it, and the commands that need it.
testing=OFF
case "$case" in
z80ex) hide=(-DCMAKE_IGNORE_PATH="$z80ex_include") left="tavrik-template tavrik-run tavrik-test" ;;
libpng) hide=(-DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON) left="tavrik-run tavrik-test" ;;
giflib) hide=(-DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON) left="tavrik-run" ;;
tomlplusplus) hide=(-DCMAKE_DISABLE_FIND_PACKAGE_tomlplusplus=ON) left="tavrik-test" ;;
z80ex-with-tests) hide=(-DCMAKE_IGNORE_PATH="$z80ex_include") left="" testing=ON ;;
*) fail "no case $case" ;;
esac

status=0
cmake -S "$src" -B "$scratch/build" -G "Unix Makefiles" -DCMAKE_CXX_COMPILER="$cxx" \
    -DBUILD_TESTING=$testing "${hide[@]}" >"$scratch/configure.log" 2>&1 || status=$?

if [[ "$testing" == ON ]]; then
    ((status != 0)) || fail "the configure went on without z80ex, the tests asked for"
    # CMake wraps the message: its words, joined again.
    message="$(tr -s ' \n' '  ' <"$scratch/configure.log")"
    want="tavrik-template, tavrik-run, tavrik-test and the tests need z80ex"
    [[ "$message" == *"$want"* ]] || { cat "$scratch/configure.log"; fail "the configure did not say: $want"; }
    exit 0
fi
((status == 0)) || { cat "$scratch/configure.log"; fail "the configure failed"; }

# The commands the notes name ("A, B and C are not built: ..."), one a line.
named="$(sed -nE 's/^-- (.*) (is|are) not built.*/\1/p' "$scratch/configure.log" |
    sed -E 's/, | and /\n/g' | sort)"
[[ "$named" == "$(tr ' ' '\n' <<<"$left" | grep . | sort)" ]] ||
    { cat "$scratch/configure.log"; fail "the notes name '$(echo $named)', not the commands left out: $left"; }

# The commands the build has.
targets="$(make -C "$scratch/build" help | sed -nE 's/^\.\.\. (tavrik[a-z-]*)$/\1/p' | sort)"
for command in tavrik tavrik-template tavrik-run tavrik-test; do
    built=0
    grep -qxF "$command" <<<"$targets" && built=1
    out=0
    [[ " $left " == *" $command "* ]] && out=1
    ((built != out)) || fail "$command is $( ((built)) || echo not) built, and the notes say otherwise"
done
echo "configure_test: without $case, the notes name ${left// /, } and the build leaves out just those"
