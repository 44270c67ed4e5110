#!/usr/bin/env bash
# Runs every command block of the README and of doc/ as a user pastes it,
# from a copy of the source folder with a home folder of its own: twice, for
# a second run must pass too; then, run by root, again as a user. The GIF the
# README shows must be what doc/running.md's commands make now; the manual
# pages that the quick start installs are found by man, as the README says.
# Then the CI jobs the pages show run as a CI runner runs them, from a fresh
# clone of the repository (what is committed), with the commands the quick
# start installed.
#   usage: docs_test.sh SOURCE_DIR
set -euo pipefail
src="$(cd "$1" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
fail() { echo "docs_test: $*" >&2; exit 1; }

pages=(README.md doc/running.md doc/install.md doc/templates.md doc/behaviour.md doc/verification.md
       doc/performance.md doc/layout.md doc/toolchains.md doc/testing.md doc/coverage.md)
(cd "$src" && scripts/doc-blocks sh "${pages[@]}") >"$scratch/session.sh"
(cd "$src" && scripts/doc-blocks job "${pages[@]}") >"$scratch/jobs.sh"
grep -q '^# doc/testing.md:' "$scratch/jobs.sh" || fail "doc/testing.md shows no CI job (a yaml job block)"
chmod 644 "$scratch/session.sh" "$scratch/jobs.sh" # for the user too, whatever the umask

# A copy of the files the repository holds, as a clone has them.
copy() { # folder
    mkdir -p "$1/src" "$1/home"
    if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
        git -C "$src" ls-files -z | (cd "$src" && xargs -0 cp --parents -t "$1/src")
    else
        (cd "$src" && tar --exclude='./build*' -cf - .) | tar -C "$1/src" -xf -
    fi
}

# A fresh clone of the repository, as a CI job starts from; where the source
# is no git repository, a copy of its files.
fresh() { # folder
    if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
        git clone --quiet --no-hardlinks "$src" "$1"
    else
        mkdir -p "$1"
        (cd "$src" && tar --exclude='./build*' -cf - .) | tar -C "$1" -xf -
    fi
}

# Runs the session in the folder as the user given ("" for this one), twice.
session() { # folder user
    copy "$1"
    fresh "$1/clone"
    local as=() run=(env -i "HOME=$1/home" "PATH=/usr/local/bin:/usr/bin:/bin" "LANG=C.UTF-8"
                     "source=$1/src" bash -e "$scratch/session.sh")
    local installed=(env -i "HOME=$1/home" "PATH=$1/home/.local/bin:/usr/local/bin:/usr/bin:/bin"
                     "LANG=C.UTF-8")
    if [[ -n "$2" ]]; then
        # The user reaches nothing of the source folder's, which may be in a
        # folder only its owner may enter: only this folder, its own.
        chown -R "$2" "$1"
        runuser -u "$2" -- test -x "$1" ||
            fail "$2 cannot enter $1: the folder of temporary files (TMPDIR) must be one any user may enter"
        as=(runuser -u "$2" --)
    fi
    for time in first second; do
        (cd "$1" && "${as[@]}" "${run[@]}") </dev/null >"$1/$time.log" 2>&1 ||
            { tail -n 40 "$1/$time.log"; fail "a block failed, run the $time time${2:+ as $2} (above)"; }
    done
    # With ~/.local/bin on the PATH, man finds the pages the quick start installed.
    local page
    for page in tavrik tavrik-template tavrik-run tavrik-test; do
        [[ "$("${as[@]}" "${installed[@]}" man -w "$page" 2>&1)" == "$1/home/.local/share/man/man1/$page.1.gz" ]] ||
            fail "man -w $page${2:+, as $2,} does not find the page the quick start installed"
    done
    (cd "$1/clone" && "${as[@]}" "${installed[@]}" "source=$1/clone" bash -e "$scratch/jobs.sh") \
        </dev/null >"$1/jobs.log" 2>&1 ||
        { tail -n 40 "$1/jobs.log"; fail "a CI job failed in a fresh clone${2:+, as $2} (above)"; }
}

session "$scratch/own" ""
cmp "$scratch/own/src/movie/bounce.gif" "$src/doc/bounce.gif" ||
    fail "doc/bounce.gif is not what doc/running.md's commands make now: remake it with them"
if ((EUID == 0)); then
    session "$scratch/user" nobody
fi
echo "docs_test: $(grep -cE '^# [^ ]+:[0-9]+$' "$scratch/session.sh") blocks ran as pasted, twice, and" \
    "$(grep -cE '^# [^ ]+:[0-9]+$' "$scratch/jobs.sh") CI jobs in a fresh clone$( ((EUID == 0)) && echo ", as root and as nobody")"
