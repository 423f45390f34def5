# The desktop entry of the Debian packages.
# shellcheck shell=bash

# check_menu_entry WORK ROOT PACKAGE COMMIT: the package unpacked in ROOT puts the program in
# the desktop's Games menu, started in a terminal, with the icons of COMMIT (icons.sh).
check_menu_entry() {
    local work=$1 root=$2 package=$3 commit=$4 line
    local entry="$root/usr/share/applications/dice.desktop"
    mkdir -p "$work"
    [ -f "$entry" ] || fail "$package has no desktop entry /usr/share/applications/dice.desktop"
    if ! desktop-file-validate "$entry" >"$work/validate" 2>&1 || [ -s "$work/validate" ]; then
        fail "desktop-file-validate finds faults in $package's entry:$(printf '\n'; cat "$work/validate")"
    fi
    for line in 'Type=Application' 'Exec=/usr/games/dice' 'Icon=dice' 'Terminal=true'; do
        grep -qx "$line" "$entry" || fail "$package's desktop entry lacks '$line':$(printf '\n'; cat "$entry")"
    done
    grep -Eq '^Categories=(.*;)?Game;' "$entry" || fail "$package's desktop entry is not in the Games menu"
    check_package_icons "$root" "$package" "$commit"
    echo "$package: a valid desktop entry in the Games menu, Terminal=true, and its icons"
}
