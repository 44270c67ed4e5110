# A minimal Debian of this machine's release, made by mmdebstrap (its
# minbase, from this machine's apt sources), for the tests that install or
# build something where nothing else is: sourced by them, after they define
# fail. It runs as root, or as a user where unprivileged user namespaces are
# allowed (mmdebstrap --mode=unshare, with uidmap and subordinate ids).

# Stops the test, saying what is missing, where no minimal Debian can be made.
minimal_debian_possible() {
    ((EUID != 0)) || return 0
    unshare -r true 2>/dev/null ||
        fail "making a minimal Debian needs root, or unprivileged user namespaces (for" \
            "mmdebstrap --mode=unshare), which this machine does not allow: run the tests as" \
            "root, or configure with -DTAVRIK_TEST_PACKAGE=OFF"
    local tool ids user
    for tool in newuidmap newgidmap; do
        command -v "$tool" >/dev/null ||
            fail "mmdebstrap --mode=unshare needs $tool (Debian uidmap, which scripts/packages tests installs)"
    done
    user="$(id -un)"
    for ids in /etc/subuid /etc/subgid; do
        grep -qE "^($user|$EUID):" "$ids" 2>/dev/null ||
            fail "mmdebstrap --mode=unshare needs subordinate ids for $user in $ids" \
                "(as root: usermod --add-subuids 100000-165535 --add-subgids 100000-165535 $user)"
    done
}

# Makes the minimal Debian and runs the hooks given in it (mmdebstrap's
# options: --customize-hook=...), its output in LOG; the apt downloads are
# kept in CACHE for the next run. Installs recommends, as a Debian installed
# for use does. Its status is mmdebstrap's; the release's name is left in
# minimal_debian_suite.
minimal_debian() { # CACHE LOG HOOK...
    local cache="$1" log="$2" f sources=()
    shift 2
    minimal_debian_suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
    [[ -n "$minimal_debian_suite" ]] ||
        fail "no VERSION_CODENAME in /etc/os-release: not a Debian release this test knows"
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [[ -f "$f" ]] && grep -qE '^[[:space:]]*(deb|Types:)' "$f" && sources+=("$f")
    done
    ((${#sources[@]})) || fail "this machine has no apt sources to make a minimal Debian from"
    mkdir -p "$cache"
    rm -rf "$cache.new"
    mmdebstrap --mode=unshare --variant=minbase --skip=essential/unlink \
        --aptopt='APT::Install-Recommends "true"' \
        --setup-hook='mkdir -p "$1/var/cache/apt/archives"' \
        --setup-hook="sync-in $(printf '%q' "$cache") /var/cache/apt/archives" \
        "$@" \
        --customize-hook="sync-out /var/cache/apt/archives $(printf '%q' "$cache.new")" \
        "$minimal_debian_suite" /dev/null "${sources[@]}" </dev/null >"$log" 2>&1 || return
    rm -rf "$cache" && mv "$cache.new" "$cache"
}
