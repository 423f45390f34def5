# The static Linux programs: one folder each, with the program, its manual, the README and the
# licence of the commit. The program must need no library of the system's: no interpreter,
# nothing it loads; it is looked at with `file` and readelf, and played natively or under
# qemu-user.
# shellcheck shell=bash

# check_static_program WORK TARBALL MACHINE VERSION COMMIT: the tarball TARBALL of the static
# program for MACHINE (x86_64, aarch64 or armv7), of VERSION built from COMMIT, unpacked in the
# folder WORK.
check_static_program() {
    local work=$1 tarball=$2 machine=$3 version=$4 commit=$5
    local -A machine_name=([x86_64]='x86-64' [aarch64]='ARM aarch64' [armv7]='ARM, EABI5')
    local -A emulator=([aarch64]=qemu-aarch64-static [armv7]=qemu-arm-static)
    local folder="dice-$version-linux-$machine" listed expected owners unpacked program
    local description linkage document
    [ -n "${machine_name[$machine]:-}" ] || fail "no static program is made for '$machine'"
    rm -rf "$work"
    mkdir -p "$work/commit"
    for document in README.md LICENSE doc/dice.6; do
        git show "$commit:$document" >"$work/commit/$(basename "$document")"
    done
    listed=$(tar -tzf "$tarball" | tr '\n' ' ')
    expected="$folder/ $folder/LICENSE $folder/README.md $folder/dice $folder/dice.6 "
    [ "$listed" = "$expected" ] || fail "$folder.tar.gz holds '$listed', expected '$expected'"
    owners=$(tar -tvzf "$tarball" | awk '{ print $2 }' | sort -u | tr '\n' ' ')
    [ "$owners" = "0/0 " ] || fail "$folder.tar.gz has entries owned by '$owners', not root"
    tar -xzf "$tarball" -C "$work"
    unpacked="$work/$folder"
    for document in dice.6 README.md LICENSE; do
        cmp -s "$unpacked/$document" "$work/commit/$document" ||
            fail "$folder/$document is not the commit's"
    done
    program="$unpacked/dice"
    [ -x "$program" ] || fail "$folder/dice is not executable"
    description=$(file -b "$program")
    # static-pie where the C library supports it; Debian's armhf one does not.
    linkage='static-pie linked'
    [ "$machine" != armv7 ] || linkage='statically linked'
    for expected in "${machine_name[$machine]}" "$linkage" ', stripped'; do
        [[ $description == *"$expected"* ]] || fail "file says of $folder/dice '$description', without '$expected'"
    done
    ! readelf -lW "$program" | grep -q 'INTERP' || fail "$folder/dice asks for a program interpreter"
    ! readelf -dW "$program" | grep -q '(NEEDED)' || fail "$folder/dice needs shared libraries"
    if [ -n "${emulator[$machine]:-}" ]; then
        play "$program" "${emulator[$machine]}"
    else
        play "$program"
    fi
    echo "$folder.tar.gz: $description"
}
