# The source tarball: nothing outside its folder, built with the README's commands and played,
# hardened as the package is, and installed under a prefix.
# shellcheck shell=bash

tar -tzf "$dist/$tarball" >"$scratch/entries"
awk -v top="dice-$version/" 'index($0, top) != 1 || /(^|\/)\.git(\/|$)/ { print; bad = 1 } END { exit bad }' \
    "$scratch/entries" >"$scratch/strays" || fail "entries outside dice-$version/ or of .git: $(cat "$scratch/strays")"
mkdir -p "$scratch/source"
tar -xzf "$dist/$tarball" -C "$scratch/source"
source="$scratch/source/dice-$version"
# The README's commands, as they stand, from the unpacked folder.
(cd "$source" && quietly cmake --preset release && quietly cmake --build --preset release -j2)
play "$source/build/release/src/dice"
# The optimised build that the tests run is hardened as the package is.
check_hardening "$source/build/release/src/dice" "$(dpkg --print-architecture)"

# cmake --install under a prefix of its own: the program in bin, found on the PATH, and its
# manual found by man.
prefix="$scratch/prefix"
quietly cmake --install "$source/build/release" --prefix "$prefix"
for installed in bin/dice share/man/man6/dice.6.gz share/doc/dice/README.md share/doc/dice/LICENSE; do
    [ -f "$prefix/$installed" ] || fail "cmake --install did not install $installed"
done
MANWIDTH=80 man -M "$prefix/share/man" 6 dice 2>/dev/null | col -bx >"$scratch/manual.txt"
grep -q 'roll dice for tabletop' "$scratch/manual.txt" || fail "man -M <prefix>/share/man 6 dice finds no page"
(
    PATH="$prefix/bin:$PATH"
    [ "$(command -v dice)" = "$prefix/bin/dice" ] || fail "dice from the prefix is not the one on the PATH"
    play dice
)
