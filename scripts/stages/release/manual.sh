# The manual: groff and man, at the widths of a terminal and of lintian, say nothing, and the
# page renders its sections.
# shellcheck shell=bash

# check_manual WORK DEB COMMIT: COMMIT's doc/dice.6 formats without a warning, and the page
# that the package DEB installs renders every section; both are looked at in the folder WORK.
check_manual() {
    local work=$1 deb=$2 commit=$3 formatter width expected
    mkdir -p "$work"
    git show "$commit:doc/dice.6" >"$work/dice.6"
    # With tbl, as man runs it for this page (its first line asks for it): groff 1.23 (Debian 13)
    # rightly warns of every table in a page formatted without it.
    formatter="groff -t -man -ww -z"
    $formatter "$work/dice.6" >/dev/null 2>"$work/warnings" || true
    [ ! -s "$work/warnings" ] || fail "$formatter warns:$(printf '\n'; cat "$work/warnings")"
    for width in 80 120; do
        LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=$width man --warnings -E UTF-8 -l -Tutf8 -Z \
            "$work/dice.6" >/dev/null 2>"$work/warnings" || true
        [ ! -s "$work/warnings" ] || fail "man --warnings at $width columns:$(printf '\n'; cat "$work/warnings")"
    done
    rm -rf "$work/root"
    dpkg -x "$deb" "$work/root"
    MANWIDTH=80 man -l "$work/root/usr/share/man/man6/dice.6.gz" 2>/dev/null | col -bx >"$work/manual.txt"
    for expected in 'dice - roll dice for tabletop role-playing games' '^FUMBLES' '^ANSWERS' \
        '^RANDOMNESS' '100 +1 to 68 +328 +1\.001%' '18–19 +You shoot an innocent' \
        '18–19 +You +hit +an +innocent +bystander'; do
        grep -Eq -- "$expected" "$work/manual.txt" || fail "the rendered manual lacks '$expected'"
    done
    echo "manual: groff and man warn of nothing; renders $(wc -l <"$work/manual.txt") lines"
}
