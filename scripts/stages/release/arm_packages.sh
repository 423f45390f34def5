# The Debian packages for ARM, cross-built, each as the one for this machine (debian_package.sh):
# lintian, the fields, hardening-check, and the program played, here under qemu-user with the
# cross toolchain's C and C++ libraries standing in for the ARM system's.
# shellcheck shell=bash

declare -A emulator_of=([arm64]=qemu-aarch64-static [armhf]=qemu-arm-static)
declare -A libraries_of=([arm64]=/usr/aarch64-linux-gnu [armhf]=/usr/arm-linux-gnueabihf)
declare -A machine_of=([arm64]='ARM aarch64' [armhf]='ARM, EABI5')
for cross_deb in "${cross_debs[@]}"; do
    architecture=$(dpkg-deb -f "$dist/$cross_deb" Architecture)
    [ "$cross_deb" = "dice_${version}_$architecture.deb" ] || fail "$cross_deb is for '$architecture'"
    lintian --fail-on error,warning,info --display-info --display-experimental --info \
        "$dist/$cross_deb" >"$scratch/lintian" 2>&1 || {
        cat "$scratch/lintian" >&2
        fail "lintian finds faults in $cross_deb"
    }
    [ "$(dpkg-deb -f "$dist/$cross_deb" Version)" = "$version" ] || fail "$cross_deb's version is not $version"
    [ "$(dpkg-deb -f "$dist/$cross_deb" Section)" = games ] || fail "$cross_deb's section is not games"
    dpkg-deb -f "$dist/$cross_deb" Depends | grep -q 'libc6 (>= ' ||
        fail "$cross_deb does not depend on the C library: $(dpkg-deb -f "$dist/$cross_deb" Depends)"
    cross_root="$scratch/root-$architecture"
    dpkg -x "$dist/$cross_deb" "$cross_root"
    program="$cross_root/usr/games/dice"
    [ -x "$program" ] || fail "$cross_deb has no /usr/games/dice"
    file -b "$program" | grep -q "${machine_of[$architecture]}" ||
        fail "$cross_deb's program is not for ${machine_of[$architecture]}: $(file -b "$program")"
    check_hardening "$program" "$architecture"
    check_menu_entry "$cross_root" "$cross_deb"
    zcat "$cross_root/usr/share/man/man6/dice.6.gz" | cmp -s - "$scratch/dice.6" ||
        fail "the manual page in $cross_deb is not doc/dice.6"
    play "$program" "${emulator_of[$architecture]}" -L "${libraries_of[$architecture]}"
    echo "$cross_deb: lintian and hardening-check pass; played under ${emulator_of[$architecture]}"
done
