# The manual: groff and man, at the widths of a terminal and of lintian, say nothing, and the
# page renders its sections.
# shellcheck shell=bash

for formatter in "groff -man -ww -z" "groff -t -man -ww -z"; do
    $formatter "$scratch/dice.6" >/dev/null 2>"$scratch/warnings" || true
    [ ! -s "$scratch/warnings" ] || fail "$formatter warns:$(printf '\n'; cat "$scratch/warnings")"
done
for width in 80 120; do
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=$width man --warnings -E UTF-8 -l -Tutf8 -Z \
        "$scratch/dice.6" >/dev/null 2>"$scratch/warnings" || true
    [ ! -s "$scratch/warnings" ] || fail "man --warnings at $width columns:$(printf '\n'; cat "$scratch/warnings")"
done
MANWIDTH=80 man -l "$root/usr/share/man/man6/dice.6.gz" 2>/dev/null | col -bx >"$scratch/manual.txt"
for expected in 'dice - roll dice for tabletop role-playing games' '^FUMBLES' '^ANSWERS' \
    '^RANDOMNESS' '100 +1 to 68 +328 +1\.001%' '18–19 +You shoot an innocent' \
    '18–19 +You hit an innocent bystander'; do
    grep -Eq -- "$expected" "$scratch/manual.txt" || fail "the rendered manual lacks '$expected'"
done
echo "manual: groff and man warn of nothing; renders $(wc -l <"$scratch/manual.txt") lines"
