# The Debian package for this machine: lintian, its fields, hardening, the desktop entry and
# icons, the manual and the licence of the commit, and the program played from it unpacked.
# shellcheck shell=bash

# check_debian_package WORK DEB VERSION COMMIT: the package file DEB, of VERSION built from
# COMMIT, looked at and unpacked in the folder WORK (nothing is installed into the machine).
check_debian_package() {
    local work=$1 deb=$2 version=$3 commit=$4 package root
    package=$(basename "$deb")
    mkdir -p "$work"
    lintian --fail-on error,warning,info --display-info --display-experimental --info \
        "$deb" >"$work/lintian" 2>&1 || {
        cat "$work/lintian" >&2
        fail "lintian finds faults in $package"
    }
    grep -v '^N: \|root privileges' "$work/lintian" | sed 's/^/lintian: /' || true
    echo "lintian: no error, warning or information on $package; every override has a reason"

    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
    [ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package's section is not games"

    root="$work/root"
    rm -rf "$root"
    dpkg -x "$deb" "$root"
    [ -x "$root/usr/games/dice" ] || fail "the package has no /usr/games/dice"
    check_hardening "$work" "$root/usr/games/dice" "$(dpkg-deb -f "$deb" Architecture)"
    check_menu_entry "$work" "$root" "$package" "$commit"

    # The package carries the manual of its commit, and its copyright file the licence's words.
    git show "$commit:doc/dice.6" >"$work/dice.6"
    zcat "$root/usr/share/man/man6/dice.6.gz" | cmp -s - "$work/dice.6" ||
        fail "the packaged manual page is not doc/dice.6"
    git show "$commit:LICENSE" | sed '1,4d' >"$work/licence"
    # The licence's text is the paragraph that starts with its name alone.
    awk 'found { sub(/^ /, ""); if ($0 == ".") $0 = ""; print; next }
        after_blank && $0 == "License: Expat" { found = 1 }
        { after_blank = ($0 == "") }' "$root/usr/share/doc/dice/copyright" | cmp -s - "$work/licence" ||
        fail "the licence in debian/copyright is not the one in LICENSE"
    play "$root/usr/games/dice"
}
