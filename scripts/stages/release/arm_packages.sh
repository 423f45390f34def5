# The Debian packages for ARM, cross-built, each as the one for this machine (debian_package.sh):
# lintian, the fields, hardening-check, and the program played, here under qemu-user with the
# cross toolchain's C and C++ libraries standing in for the ARM system's.
# shellcheck shell=bash

# check_arm_package WORK DEB VERSION COMMIT: the package file DEB for arm64 or armhf, of
# VERSION built from COMMIT, looked at and unpacked in the folder WORK.
check_arm_package() {
    local work=$1 deb=$2 version=$3 commit=$4 package architecture root program
    local -A emulator_of=([arm64]=qemu-aarch64-static [armhf]=qemu-arm-static)
    local -A libraries_of=([arm64]=/usr/aarch64-linux-gnu [armhf]=/usr/arm-linux-gnueabihf)
    local -A machine_of=([arm64]='ARM aarch64' [armhf]='ARM, EABI5')
    package=$(basename "$deb")
    mkdir -p "$work"
    architecture=$(dpkg-deb -f "$deb" Architecture)
    [ "$package" = "dice_${version}_$architecture.deb" ] || fail "$package is for '$architecture'"
    [ -n "${emulator_of[$architecture]:-}" ] || fail "$package is for '$architecture', no ARM"
    lintian --fail-on error,warning,info --display-info --display-experimental --info \
        "$deb" >"$work/lintian" 2>&1 || {
        cat "$work/lintian" >&2
        fail "lintian finds faults in $package"
    }
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$package's version is not $version"
    [ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "$package's section is not games"
    dpkg-deb -f "$deb" Depends | grep -q 'libc6 (>= ' ||
        fail "$package does not depend on the C library: $(dpkg-deb -f "$deb" Depends)"
    root="$work/root"
    rm -rf "$root"
    dpkg -x "$deb" "$root"
    program="$root/usr/games/dice"
    [ -x "$program" ] || fail "$package has no /usr/games/dice"
    file -b "$program" | grep -q "${machine_of[$architecture]}" ||
        fail "$package's program is not for ${machine_of[$architecture]}: $(file -b "$program")"
    check_hardening "$work" "$program" "$architecture"
    check_menu_entry "$work" "$root" "$package" "$commit"
    git show "$commit:doc/dice.6" >"$work/dice.6"
    zcat "$root/usr/share/man/man6/dice.6.gz" | cmp -s - "$work/dice.6" ||
        fail "the manual page in $package is not doc/dice.6"
    play "$program" "${emulator_of[$architecture]}" -L "${libraries_of[$architecture]}"
    echo "$package: lintian and hardening-check pass; played under ${emulator_of[$architecture]}"
}
