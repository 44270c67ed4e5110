#!/usr/bin/env bash
# Builds the Debian package, unpacks it, and runs the commands it installs.
#   usage: package_test.sh BUILD_DIR EXAMPLES_DIR ROM
set -euo pipefail
build="$1" examples="$2" rom="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package_test: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >"$scratch/cpack.log" ||
    { cat "$scratch/cpack.log"; fail "cpack failed"; }
debs=("$scratch"/pkg/tavrik_*.deb)
[[ ${#debs[@]} == 1 && -f "${debs[0]}" ]] || fail "no single tavrik_*.deb"
deb="${debs[0]}"

dpkg-deb --field "$deb" Package | grep -qx tavrik || fail "the package is not named tavrik"
# tavrik-template and tavrik-run load shared libraries: dpkg-shlibdeps names their packages.
[[ -n "$(dpkg-deb --field "$deb" Depends)" ]] || fail "the package depends on nothing"
# The ROM that tavrik-template boots by default, and an emulator to load the
# snapshots in: apt installs the first along, and offers the second.
recommends="$(dpkg-deb --field "$deb" Recommends)"
[[ "$recommends" == opense-basic ]] || fail "the package recommends '$recommends', not opense-basic"
suggests="$(dpkg-deb --field "$deb" Suggests)"
[[ "$suggests" == "fuse-emulator-sdl | fuse-emulator-gtk" ]] ||
    fail "the package suggests '$suggests', not fuse-emulator-sdl | fuse-emulator-gtk"
files="$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort)"
want="$(printf '%s\n' ./usr/bin/tavrik ./usr/bin/tavrik-run ./usr/bin/tavrik-template \
    ./usr/share/doc/tavrik/changelog.gz ./usr/share/doc/tavrik/copyright \
    ./usr/share/lintian/overrides/tavrik ./usr/share/man/man1/tavrik-run.1.gz \
    ./usr/share/man/man1/tavrik-template.1.gz ./usr/share/man/man1/tavrik.1.gz)"
[[ "$files" == "$want" ]] || fail "the package holds:"$'\n'"$files"

dpkg-deb --extract "$deb" "$scratch/root"
bin="$scratch/root/usr/bin"
for page in tavrik tavrik-template tavrik-run; do
    manual="$(gzip -dc "$scratch/root/usr/share/man/man1/$page.1.gz")" || fail "$page.1.gz is no gzip file"
    [[ "$manual" == *$'\n'".TH ${page^^} 1 "* ]] || fail "no manual page of $page"
done

# The installed commands make and link templates exactly as the built ones do.
mkdir "$scratch/work" "$scratch/built"
cd "$scratch/work"
"$bin/tavrik-template" --bare --start 32768 >/dev/null || fail "the installed tavrik-template failed"
cmp image.sna "$examples/image.sna" || fail "the installed tavrik-template's bare template differs"
"$bin/tavrik-template" --rom "$rom" --start 32768 booted.sna >/dev/null
(cd "$scratch/built" && "$build/template/tavrik-template" --rom "$rom" --start 32768 booted.sna >/dev/null)
cmp booted.sna "$scratch/built/booted.sna" || fail "the installed tavrik-template's booted template differs"

cp "$examples/stripes.bin" prog.bin
cp image.sna prog.bin "$scratch/built/"
"$bin/tavrik" prog.bin 32768 >out.txt || fail "the installed tavrik failed"
printf '\nLink an object code file into an SNA file\nSyntax: Tavrik objfile.obj starting_address\nObject file: prog.bin\nOutput file: prog.sna\nWriting...\nDone!\n' |
    cmp -s - out.txt || fail "the installed tavrik printed: $(cat out.txt)"
(cd "$scratch/built" && "$build/tavrik" prog.bin 32768 >/dev/null)
cmp prog.sna "$scratch/built/prog.sna" || fail "the installed tavrik's snapshot differs"
# The installed tavrik-run runs the stripes the installed commands linked: a
# stripe of paper 0, 1 and 7 in the first, second and last rows' attributes.
"$bin/tavrik-run" --rom "$rom" --until-halt --peek 22528 --peek 22560 --peek 23264 prog.sna >run.txt ||
    fail "the installed tavrik-run failed"
printf '22528: 0\n22560: 8\n23264: 56\n' | cmp -s - run.txt ||
    fail "the installed tavrik-run printed: $(cat run.txt)"
echo "package_test: $(basename "$deb") installs the commands and their manual pages"
