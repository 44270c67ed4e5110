#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, and installs it with apt
# on a minimal Debian of this machine's release (mmdebstrap's minbase, from
# this machine's apt sources: tests/minimal_debian.sh), which then has only
# what the package depends on and recommends. There the installed commands
# make templates, link the example and run it, as the built ones do here.
#   usage: package_test.sh BUILD_DIR SOURCE_DIR ROM
# The apt downloads are kept in BUILD_DIR/package-test-apt for the next run.
set -euo pipefail
build="$1" source="$2" rom="$3"
examples="$source/examples"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package_test: $*" >&2; exit 1; }
trap 'echo "package_test: line $LINENO failed: $BASH_COMMAND" >&2' ERR
started=$SECONDS

source "$source/tests/minimal_debian.sh"
minimal_debian_possible

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack failed"; }
debs=("$scratch"/pkg/tavrik_*.deb)
[[ ${#debs[@]} == 1 && -f "${debs[0]}" ]] || fail "no single tavrik_*.deb"
deb="${debs[0]}"

field() { dpkg-deb --field "$deb" "$1"; }
[[ "$(field Package)" == tavrik ]] || fail "the package is not named tavrik"
# The ROM that tavrik-template boots by default, and an emulator to load the
# snapshots in: apt installs the first along, and offers the second.
[[ "$(field Recommends)" == opense-basic ]] ||
    fail "the package recommends '$(field Recommends)', not opense-basic"
[[ "$(field Suggests)" == "fuse-emulator-sdl | fuse-emulator-gtk" ]] ||
    fail "the package suggests '$(field Suggests)', not fuse-emulator-sdl | fuse-emulator-gtk"
# The names of the packages it depends on, each alternative's too.
depends="$(field Depends | tr ',|' '\n\n' | sed -E 's/[[:space:]]*\(.*//; s/:.*//; s/^[[:space:]]+//' |
    grep . | sort -u)" || fail "the package depends on nothing"

dpkg-deb --extract "$deb" "$scratch/root"
# tavrik alone may be linked statically (with no program interpreter), and
# is then the one override.
static=0
[[ "$(readelf -l "$scratch/root/usr/bin/tavrik")" == *"program interpreter"* ]] || static=1
files="$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort)"
want="$(printf '%s\n' ./usr/bin/tavrik ./usr/bin/tavrik-run ./usr/bin/tavrik-template \
    ./usr/bin/tavrik-test ./usr/share/doc/tavrik/changelog.gz ./usr/share/doc/tavrik/copyright \
    ./usr/share/man/man1/tavrik-run.1.gz ./usr/share/man/man1/tavrik-template.1.gz \
    ./usr/share/man/man1/tavrik-test.1.gz ./usr/share/man/man1/tavrik.1.gz
    if ((static)); then echo ./usr/share/lintian/overrides/tavrik; fi)"
[[ "$files" == "$(sort <<<"$want")" ]] || fail "the package holds:"$'\n'"$files"
for page in tavrik tavrik-template tavrik-run tavrik-test; do
    manual="$(gzip -dc "$scratch/root/usr/share/man/man1/$page.1.gz")" || fail "$page.1.gz is no gzip file"
    [[ "$manual" == *$'\n'".TH ${page^^} 1 "* ]] || fail "no manual page of $page"
done

# lintian: no error and no warning (an override that fits no tag is one).
# The overridden tags are shown too, with their reasons.
lintian --display-info --show-overrides --fail-on none "$deb" >"$scratch/lintian.txt" 2>&1 ||
    { cat "$scratch/lintian.txt"; fail "lintian did not run"; }
grep -v '^running with root privileges' "$scratch/lintian.txt" | sed 's/^/lintian: /' || true
! grep -qE '^[EW]: ' "$scratch/lintian.txt" || fail "lintian found errors or warnings"

# The shared libraries each command needs (its NEEDED entries), to be found
# among the Depends' files on the minimal Debian.
for command in "$scratch"/root/usr/bin/*; do
    readelf -d "$command" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]$/\1/p'
done | sort -u >"$scratch/needed.txt"

# What the minimal Debian is given: the package where doc/install.md has it
# and its install as it stands there, the commands' inputs, the checks to run.
mkdir -p "$scratch/src/build" "$scratch/src/scripts" "$scratch/in"
cp "$deb" "$scratch/src/build/"
cp "$source/scripts/as-root" "$scratch/src/scripts/"
(cd "$source" && scripts/doc-blocks package doc/install.md) >"$scratch/src/install.sh"
grep -q 'apt-get install' "$scratch/src/install.sh" || fail "doc/install.md gives no block that installs the package"
cp "$examples/stripes.bin" "$scratch/in/prog.bin"
printf '[[test]]\nname = "stripes"\nsnapshot = "prog.sna"\nuntil_halt = true\npeek = [{ at = 22560, bytes = [8] }]\n' >"$scratch/in/prog.toml"
printf '%s\n' "$depends" >"$scratch/in/depends.txt"
cp "$scratch/needed.txt" "$scratch/in/needed.txt"
cat >"$scratch/in/check.sh" <<'EOF'
#!/bin/sh
# On the minimal Debian, after apt installed the package: each library a
# command needs is a file of a package that the package depends on, and the
# installed commands run, from /tmp/out.
set -eu
while read -r lib; do
    owners="$(dpkg-query --search "*/$lib")" ||
        { echo "check: no package of the minimal Debian holds $lib" >&2; exit 1; }
    owners="$(echo "$owners" | sed 's/: .*//; s/, /\n/g; s/:[^:]*$//mg')"
    echo "$owners" | grep -qxFf /tmp/in/depends.txt ||
        { echo "check: $lib is of $owners, which the package does not depend on" >&2; exit 1; }
done </tmp/in/needed.txt
dpkg-query --show --showformat='${Status}\n' opense-basic | grep -qx 'install ok installed' ||
    { echo "check: apt did not install opense-basic, which the package recommends" >&2; exit 1; }
mkdir /tmp/out
cd /tmp/out
tavrik-template --bare --start 32768 >bare.txt
tavrik-template --start 32768 booted.sna >booted.txt # the ROM of opense-basic, found by itself
cp /tmp/in/prog.bin .
tavrik prog.bin 32768 >link.txt
tavrik-run --until-halt --peek 22528 --peek 22560 --peek 23264 prog.sna >run.txt
tavrik-run --until-halt --png prog.png prog.sna
tavrik-run --until-halt --save prog.szx prog.sna # written and read by libspectrum
tavrik-run -n 1 --png szx.png prog.szx
cp /tmp/in/prog.toml .
tavrik-test --junit prog.xml prog.toml >test.txt
EOF

# The minimal Debian, the package installed with apt as a user installs it,
# the checks, the results copied out.
q() { printf '%q' "$1"; }
minimal_debian "$build/package-test-apt" "$scratch/mmdebstrap.log" \
    --customize-hook="copy-in $(q "$scratch/in") $(q "$scratch/src") /tmp" \
    --customize-hook='chroot "$1" env DEBIAN_FRONTEND=noninteractive source=/tmp/src bash -e /tmp/src/install.sh' \
    --customize-hook='chroot "$1" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin sh /tmp/in/check.sh' \
    --customize-hook="copy-out /tmp/out $(q "$scratch")" ||
    { tail -n 60 "$scratch/mmdebstrap.log"; fail "the install on a minimal $minimal_debian_suite failed (above)"; }
suite="$minimal_debian_suite"

# The installed commands made what the built ones make.
mkdir "$scratch/built"
cd "$scratch/built"
"$build/tavrik-template/tavrik-template" --rom "$rom" --start 32768 booted.sna >/dev/null
cp "$examples/image.sna" "$scratch/in/prog.bin" .
"$build/tavrik" prog.bin 32768 >/dev/null
"$build/tavrik-run/tavrik-run" --rom "$rom" --until-halt --png prog.png prog.sna
out="$scratch/out"
cmp "$out/image.sna" "$examples/image.sna" || fail "the installed tavrik-template's bare template differs"
cmp "$out/booted.sna" booted.sna || fail "the installed tavrik-template's booted template differs"
printf '\nLink an object code file into an SNA file\nSyntax: Tavrik objfile.obj starting_address\nObject file: prog.bin\nOutput file: prog.sna\nWriting...\nDone!\n' |
    cmp -s - "$out/link.txt" || fail "the installed tavrik printed: $(cat "$out/link.txt")"
cmp "$out/prog.sna" prog.sna || fail "the installed tavrik's snapshot differs"
# The stripes, run: paper 0, 1 and 7 in the first, second and last rows' attributes.
printf '22528: 0\n22560: 8\n23264: 56\n' | cmp -s - "$out/run.txt" ||
    fail "the installed tavrik-run printed: $(cat "$out/run.txt")"
cmp "$out/prog.png" prog.png || fail "the installed tavrik-run's PNG differs"
cmp "$out/szx.png" prog.png || fail "the installed tavrik-run's .szx does not go on as it stood"
printf 'TAP version 13\n1..1\nok 1 - stripes\n# 1 passed, 0 failed\n' | cmp -s - "$out/test.txt" ||
    fail "the installed tavrik-test printed: $(cat "$out/test.txt")"
grep -q '<testcase name="stripes" classname="prog.toml"' "$out/prog.xml" ||
    fail "the installed tavrik-test's JUnit report holds: $(cat "$out/prog.xml")"
echo "package_test: $(basename "$deb") (Depends: $(field Depends)) passes lintian, and installs" \
    "with apt on a minimal $suite, where its commands run; $((SECONDS - started)) s"
