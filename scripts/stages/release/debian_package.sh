# The Debian package for this machine: lintian, its fields, hardening, the desktop entry and
# icons, the manual and the licence of the commit, and the program played from it unpacked.
# shellcheck shell=bash

lintian --fail-on error,warning,info --display-info --display-experimental --info \
    "$dist/$deb" >"$scratch/lintian" 2>&1 || {
    cat "$scratch/lintian" >&2
    fail "lintian finds faults in $deb"
}
grep -v '^N: \|root privileges' "$scratch/lintian" | sed 's/^/lintian: /' || true
echo "lintian: no error, warning or information on $deb; every override has a reason"

[ "$(dpkg-deb -f "$dist/$deb" Version)" = "$version" ] || fail "the package's version is not $version"
[ "$(dpkg-deb -f "$dist/$deb" Section)" = games ] || fail "the package's section is not games"

root="$scratch/root"
dpkg -x "$dist/$deb" "$root"
[ -x "$root/usr/games/dice" ] || fail "the package has no /usr/games/dice"
check_hardening "$root/usr/games/dice" "$(dpkg-deb -f "$dist/$deb" Architecture)"
check_menu_entry "$root" "$deb"

# The package carries the manual of its commit, and its copyright file the licence's words.
git show "$commit:doc/dice.6" >"$scratch/dice.6"
zcat "$root/usr/share/man/man6/dice.6.gz" | cmp -s - "$scratch/dice.6" ||
    fail "the packaged manual page is not doc/dice.6"
git show "$commit:LICENSE" >"$scratch/LICENSE"
sed '1,4d' "$scratch/LICENSE" >"$scratch/licence"
# The licence's text is the paragraph that starts with its name alone.
awk 'found { sub(/^ /, ""); if ($0 == ".") $0 = ""; print; next }
    after_blank && $0 == "License: Expat" { found = 1 }
    { after_blank = ($0 == "") }' "$root/usr/share/doc/dice/copyright" | cmp -s - "$scratch/licence" ||
    fail "the licence in debian/copyright is not the one in LICENSE"
play "$root/usr/games/dice"
