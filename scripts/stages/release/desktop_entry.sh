# The desktop entry of the Debian packages.
# shellcheck shell=bash

# check_menu_entry ROOT PACKAGE: the package unpacked in ROOT puts the program in the desktop's
# Games menu, started in a terminal, with the icons of the commit (icons.sh).
check_menu_entry() {
    local root=$1 package=$2 entry="$1/usr/share/applications/dice.desktop"
    [ -f "$entry" ] || fail "$package has no desktop entry /usr/share/applications/dice.desktop"
    if ! desktop-file-validate "$entry" >"$scratch/validate" 2>&1 || [ -s "$scratch/validate" ]; then
        fail "desktop-file-validate finds faults in $package's entry:$(printf '\n'; cat "$scratch/validate")"
    fi
    for line in 'Type=Application' 'Exec=/usr/games/dice' 'Icon=dice' 'Terminal=true'; do
        grep -qx "$line" "$entry" || fail "$package's desktop entry lacks '$line':$(printf '\n'; cat "$entry")"
    done
    grep -Eq '^Categories=(.*;)?Game;' "$entry" || fail "$package's desktop entry is not in the Games menu"
    check_package_icons "$root" "$package"
    echo "$package: a valid desktop entry in the Games menu, Terminal=true, and its icons"
}
