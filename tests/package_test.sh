#!/usr/bin/env bash
# Builds the Debian package, unpacks it, and runs the command it installs.
#   usage: package_test.sh BUILD_DIR MKTEMPLATE EXAMPLE_OBJECT
set -euo pipefail
build="$1" mktemplate="$2" example="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package_test: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/pkg" >"$scratch/cpack.log" ||
    { cat "$scratch/cpack.log"; fail "cpack failed"; }
debs=("$scratch"/pkg/tavrik_*.deb)
[[ ${#debs[@]} == 1 && -f "${debs[0]}" ]] || fail "no single tavrik_*.deb"
deb="${debs[0]}"

dpkg-deb --field "$deb" Package | grep -qx tavrik || fail "the package is not named tavrik"
files="$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $NF }' | sort)"
want="$(printf '%s\n' ./usr/bin/tavrik ./usr/share/man/man1/tavrik.1)"
[[ "$files" == "$want" ]] || fail "the package holds:"$'\n'"$files"

dpkg-deb --extract "$deb" "$scratch/root"
grep -q '^\.TH TAVRIK 1' "$scratch/root/usr/share/man/man1/tavrik.1" || fail "no manual page"

# The installed command links the example exactly as the built one does.
mkdir "$scratch/work" "$scratch/built"
"$mktemplate" "$scratch/work/image.sna" 32768
cp "$example" "$scratch/work/prog.bin"
cp "$scratch/work/image.sna" "$scratch/work/prog.bin" "$scratch/built/"
(cd "$scratch/work" && "$scratch/root/usr/bin/tavrik" prog.bin 32768 >out.txt) ||
    fail "the installed command failed"
printf '\nLink an object code file into an SNA file\nSyntax: Tavrik objfile.obj starting_address\nObject file: prog.bin\nOutput file: prog.sna\nWriting...\nDone!\n' |
    cmp -s - "$scratch/work/out.txt" || fail "the installed command printed: $(cat "$scratch/work/out.txt")"
(cd "$scratch/built" && "$build/tavrik" prog.bin 32768 >/dev/null)
cmp "$scratch/work/prog.sna" "$scratch/built/prog.sna" || fail "the installed command's snapshot differs"
echo "package_test: $(basename "$deb") installs the command and its manual page"
