# The icons: the commit's data/icons and data/dice.svg in the Debian packages, data/dice.ico
# in dice.exe.
# shellcheck shell=bash

# check_package_icons ROOT PACKAGE COMMIT: the package unpacked in ROOT has the icons of COMMIT
# at every size, and the scalable one.
check_package_icons() {
    local root=$1 package=$2 commit=$3 size icon
    for size in 16 32 48 64 128 256; do
        icon="usr/share/icons/hicolor/${size}x$size/apps/dice.png"
        git show "$commit:data/icons/hicolor/${size}x$size/apps/dice.png" | cmp -s - "$root/$icon" ||
            fail "$package's /$icon is not data/icons/hicolor/${size}x$size/apps/dice.png"
        file -b "$root/$icon" | grep -q "PNG image data, $size x $size," ||
            fail "$package's /$icon is not $size pixels square: $(file -b "$root/$icon")"
    done
    git show "$commit:data/dice.svg" | cmp -s - "$root/usr/share/icons/hicolor/scalable/apps/dice.svg" ||
        fail "$package's scalable icon is not data/dice.svg"
}

# check_windows_icon WORK EXE COMMIT: the icon that Explorer and the taskbar show is COMMIT's,
# at the four sizes of data/dice.ico; the icons are taken apart in the folder WORK.
check_windows_icon() {
    local work=$1 exe=$2 commit=$3 icon_sizes
    mkdir -p "$work"
    if ! wrestool --extract --type=group_icon "$exe" >"$work/dice.ico" 2>"$work/wrestool" ||
        [ ! -s "$work/dice.ico" ]; then
        fail "dice.exe carries no icon: $(cat "$work/wrestool")"
    fi
    icon_sizes=$(icotool --list "$work/dice.ico" | sed -n 's/.* --width=\([0-9]*\) --height=\([0-9]*\) .*/\1x\2/p' |
        sort -n | tr '\n' ' ')
    [ "$icon_sizes" = "16x16 32x32 48x48 256x256 " ] || fail "dice.exe's icon has the sizes '$icon_sizes'"
    # icotool names the images after the file they come from: one name for both.
    rm -rf "$work/icon-exe" "$work/icon-commit"
    mkdir -p "$work/icon-exe" "$work/icon-commit"
    git show "$commit:data/dice.ico" >"$work/icon-commit/dice.ico"
    mv "$work/dice.ico" "$work/icon-exe/dice.ico"
    icotool --extract --output="$work/icon-exe" "$work/icon-exe/dice.ico"
    icotool --extract --output="$work/icon-commit" "$work/icon-commit/dice.ico"
    rm "$work/icon-exe/dice.ico" "$work/icon-commit/dice.ico"
    diff -r "$work/icon-exe" "$work/icon-commit" >/dev/null || fail "dice.exe's icon is not data/dice.ico"
    echo "dice.exe: carries data/dice.ico, at $icon_sizes"
}
