# The static Linux programs: one folder each, with the program, its manual, the README and the
# licence of the commit. The program must need no library of the system's: no interpreter,
# nothing it loads; it is looked at with `file` and readelf, and played natively or under
# qemu-user.
# shellcheck shell=bash

git show "$commit:README.md" >"$scratch/README.md"
declare -A tarball_machine=([x86_64]='x86-64' [aarch64]='ARM aarch64' [armv7]='ARM, EABI5')
declare -A tarball_emulator=([aarch64]=qemu-aarch64-static [armv7]=qemu-arm-static)
for machine in x86_64 aarch64 armv7; do
    folder="dice-$version-linux-$machine"
    listed=$(tar -tzf "$dist/$folder.tar.gz" | tr '\n' ' ')
    expected="$folder/ $folder/LICENSE $folder/README.md $folder/dice $folder/dice.6 "
    [ "$listed" = "$expected" ] || fail "$folder.tar.gz holds '$listed', expected '$expected'"
    owners=$(tar -tvzf "$dist/$folder.tar.gz" | awk '{ print $2 }' | sort -u | tr '\n' ' ')
    [ "$owners" = "0/0 " ] || fail "$folder.tar.gz has entries owned by '$owners', not root"
    mkdir -p "$scratch/linux"
    tar -xzf "$dist/$folder.tar.gz" -C "$scratch/linux"
    unpacked="$scratch/linux/$folder"
    cmp -s "$unpacked/dice.6" "$scratch/dice.6" || fail "$folder/dice.6 is not doc/dice.6"
    cmp -s "$unpacked/README.md" "$scratch/README.md" || fail "$folder/README.md is not README.md"
    cmp -s "$unpacked/LICENSE" "$scratch/LICENSE" || fail "$folder/LICENSE is not LICENSE"
    program="$unpacked/dice"
    [ -x "$program" ] || fail "$folder/dice is not executable"
    description=$(file -b "$program")
    # static-pie where the C library supports it; Debian's armhf one does not.
    linkage='static-pie linked'
    [ "$machine" != armv7 ] || linkage='statically linked'
    for expected in "${tarball_machine[$machine]}" "$linkage" ', stripped'; do
        [[ $description == *"$expected"* ]] || fail "file says of $folder/dice '$description', without '$expected'"
    done
    ! readelf -lW "$program" | grep -q 'INTERP' || fail "$folder/dice asks for a program interpreter"
    ! readelf -dW "$program" | grep -q '(NEEDED)' || fail "$folder/dice needs shared libraries"
    if [ -n "${tarball_emulator[$machine]:-}" ]; then
        play "$program" "${tarball_emulator[$machine]}"
    else
        play "$program"
    fi
    echo "$folder.tar.gz: $description"
done
