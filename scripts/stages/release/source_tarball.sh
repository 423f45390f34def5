# The source tarball: nothing outside its folder, built with the README's commands and played,
# hardened as the package is, and installed under a prefix.
# shellcheck shell=bash

# check_source_tarball WORK TARBALL VERSION: the source tarball TARBALL of VERSION, unpacked,
# built and installed in the folder WORK.
check_source_tarball() {
    local work=$1 tarball=$2 version=$3 source prefix installed
    rm -rf "$work"
    mkdir -p "$work"
    tar -tzf "$tarball" >"$work/entries"
    awk -v top="dice-$version/" 'index($0, top) != 1 || /(^|\/)\.git(\/|$)/ { print; bad = 1 } END { exit bad }' \
        "$work/entries" >"$work/strays" || fail "entries outside dice-$version/ or of .git: $(cat "$work/strays")"
    mkdir -p "$work/source"
    tar -xzf "$tarball" -C "$work/source"
    source="$work/source/dice-$version"
    # The README's commands, as they stand, from the unpacked folder.
    (cd "$source" && quietly cmake --preset release && quietly cmake --build --preset release -j2)
    play "$source/build/release/src/dice"
    # The optimised build that the tests run is hardened as the package is.
    check_hardening "$work" "$source/build/release/src/dice" "$(dpkg --print-architecture)"

    # cmake --install under a prefix of its own: the program in bin, found on the PATH, and its
    # manual found by man.
    prefix="$work/prefix"
    quietly cmake --install "$source/build/release" --prefix "$prefix"
    for installed in bin/dice share/man/man6/dice.6.gz share/doc/dice/README.md share/doc/dice/LICENSE; do
        [ -f "$prefix/$installed" ] || fail "cmake --install did not install $installed"
    done
    MANWIDTH=80 man -M "$prefix/share/man" 6 dice 2>/dev/null | col -bx >"$work/manual.txt"
    grep -q 'roll dice for tabletop' "$work/manual.txt" || fail "man -M <prefix>/share/man 6 dice finds no page"
    (
        PATH="$prefix/bin:$PATH"
        [ "$(command -v dice)" = "$prefix/bin/dice" ] || fail "dice from the prefix is not the one on the PATH"
        play dice
    )
}
