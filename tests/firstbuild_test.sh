#!/usr/bin/env bash
# The README's first two blocks, the install line and the first command, run
# as a new user runs them on a minimal Debian of this machine's release
# (tests/minimal_debian.sh), as root, in a copy of the files the repository
# holds: with nothing installed beforehand but what the install line
# installs, they must link the example and build all four commands.
#   usage: firstbuild_test.sh BUILD_DIR SOURCE_DIR
# The apt downloads are kept in BUILD_DIR/firstbuild-test-apt for the next run.
set -euo pipefail
build="$1" source="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "firstbuild_test: $*" >&2; exit 1; }
source "$source/tests/minimal_debian.sh"
minimal_debian_possible

mkdir -p "$scratch/src"
if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
    git -C "$source" ls-files -z | (cd "$source" && xargs -0 cp --parents -t "$scratch/src")
else
    (cd "$source" && tar --exclude='./build*' -cf - .) | tar -C "$scratch/src" -xf -
fi

# The README's first two sh blocks, whatever their tags.
awk '
    inblock && /^```/ { inblock = 0; if (++n == 2) exit; next }
    inblock { print; next }
    /^```sh( |$)/ { inblock = 1 }
' "$source/README.md" >"$scratch/src/first.sh"
grep -q '^scripts/packages ' "$scratch/src/first.sh" ||
    fail "the README's first block installs nothing with scripts/packages: $(head -n 1 "$scratch/src/first.sh")"

# In the minimal Debian: the blocks run, and their output, their status and
# the commands they built left in /tmp/out.
cat >"$scratch/src/run.sh" <<'END'
cd /tmp/src
mkdir /tmp/out
status=0
env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin bash -e first.sh >/tmp/out/first.log 2>&1 || status=$?
echo "$status" >/tmp/out/status
for command in build/tavrik build/tavrik-template/tavrik-template build/tavrik-run/tavrik-run \
    build/tavrik-test/tavrik-test; do
    [ -x "$command" ] && echo "${command##*/}"
done >/tmp/out/commands.txt
cp build/examples/stripes.sna /tmp/out/ 2>/dev/null || true
END
q() { printf '%q' "$1"; }
minimal_debian "$build/firstbuild-test-apt" "$scratch/mmdebstrap.log" \
    --customize-hook="copy-in $(q "$scratch/src") /tmp" \
    --customize-hook='chroot "$1" sh /tmp/src/run.sh' \
    --customize-hook="copy-out /tmp/out $(q "$scratch")" ||
    { tail -n 60 "$scratch/mmdebstrap.log"; fail "no minimal $minimal_debian_suite could be made (above)"; }

out="$scratch/out"
[[ "$(cat "$out/status")" == 0 ]] ||
    { tail -n 40 "$out/first.log"; fail "the README's first blocks failed on a minimal $minimal_debian_suite (above)"; }
# The example as the built tavrik links it here.
mkdir "$scratch/here"
cp "$source/examples/image.sna" "$source/examples/stripes.bin" "$scratch/here"
(cd "$scratch/here" && "$build/tavrik" stripes.bin 32768 >/dev/null)
cmp "$out/stripes.sna" "$scratch/here/stripes.sna" || fail "the first command did not link the example"
printf '%s\n' tavrik tavrik-template tavrik-run tavrik-test | cmp -s - "$out/commands.txt" ||
    fail "the first command built only: $(echo $(cat "$out/commands.txt"))"
echo "firstbuild_test: on a minimal $minimal_debian_suite, the README's install line and first command" \
    "built the four commands and linked the example"
