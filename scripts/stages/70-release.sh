# Builds the release as a maintainer would, with scripts/release, twice: from two clones of
# HEAD in two folders, at two different times, with another time zone and umask the second
# time. Then checks that both runs gave the same bytes, and what a user gets from them: the
# Debian package by lintian and hardening-check, unpacked (nothing is installed into the
# machine) and played; the Windows zip unpacked and its dice.exe played under Wine; the source
# tarball unpacked, built with the README's commands and played, and installed under a prefix;
# the web page opened from disk in chromium, cut off from every network, and played.
# The files for other machines have sections of their own at the end: the ARM packages
# likewise, played under qemu-user; the static Linux programs unpacked, looked at with `file`
# and readelf, and played natively or under qemu-user.
# shellcheck shell=bash
. "$(dirname "${BASH_SOURCE[0]}")/../stage_alone.sh"

ensure_packages git lintian devscripts wine wine64 python3 python3-pefile unzip groff-base \
    man-db bsdextrautils qemu-user-static file binutils desktop-file-utils icoutils chromium
ensure_node

# The release is built from the commit checked out, which an unpacked source tarball lacks.
if ! in_git_checkout; then
    echo "release check: $PWD is no git checkout; DICE_SKIP_STAGES=70-release scripts/test" \
        "runs every other test" >&2
    exit 1
fi

check="$PWD/build/release-check"
runs="$check/runs"
scratch="$check/scratch"
log="$check/log"
rm -rf "$runs" "$scratch"
mkdir -p "$runs" "$scratch"

# Quiet and self-contained: Wine's configuration lives in the build folder, and no installer
# for .NET or the HTML engine is offered on its first start.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX="$check/wine-prefix"
trap 'timeout 30 wineserver -k >/dev/null 2>&1 || true' EXIT

fail() {
    echo "release check failed: $*" >&2
    exit 1
}

# quietly COMMAND...: runs it with its chatter in a log, shown only when it fails.
quietly() {
    if ! "$@" >"$log" 2>&1; then
        tail -n 80 "$log" >&2
        fail "$*"
    fi
}

commit=$(git rev-parse HEAD)
version=$(project_version HEAD)
[ -n "$version" ] || fail "no VERSION in the project() call of CMakeLists.txt"
deb="dice_${version}_$(dpkg --print-architecture).deb"
zip="dice-$version-win64.zip"
web_page="dice-$version-web.html"
web_app="dice-$version-web-app.zip"
tarball="dice-$version.tar.gz"
# The files for machines other than this one's, checked at the end.
cross_debs=("dice_${version}_arm64.deb" "dice_${version}_armhf.deb")
linux_tarballs=()
for machine in x86_64 aarch64 armv7; do
    linux_tarballs+=("dice-$version-linux-$machine.tar.gz")
done
[ -z "$(git status --porcelain)" ] ||
    echo "note: the release is built from HEAD, $commit; the changes not committed are not in it"

# clone_head FOLDER: a clone of HEAD alone, so that a developer's uncommitted changes neither
# block the release nor slip into it.
clone_head() {
    quietly git init -q "$1"
    quietly git -C "$1" fetch -q "$PWD" HEAD
    quietly git -C "$1" checkout -q --detach FETCH_HEAD
    [ "$(git -C "$1" rev-parse HEAD)" = "$commit" ] || fail "the clone in $1 is not at $commit"
}

first="$runs/first/dice"
second="$runs/second/somewhere/else/dice"
clone_head "$first"
clone_head "$second"
(cd "$first" && quietly scripts/release)
# A run takes a minute or more, so the second one starts well after the first one's times.
(cd "$second" && umask 077 && TZ=Pacific/Auckland quietly scripts/release)
echo "released twice: $deb, ${cross_debs[*]}, ${linux_tarballs[*]}, $zip, $web_page, $web_app, $tarball"

# --- the files and their checksums, the same bytes from both runs -----------------------------
for dist in "$first/dist" "$second/dist"; do
    listed=$(cd "$dist" && ls -A | LC_ALL=C sort | tr '\n' ' ')
    expected=$(printf '%s\n' SHA256SUMS "$deb" "$zip" "$web_page" "$web_app" "$tarball" "${cross_debs[@]}" "${linux_tarballs[@]}" |
        LC_ALL=C sort | tr '\n' ' ')
    [ "$listed" = "$expected" ] || fail "$dist holds '$listed', expected '$expected'"
    (cd "$dist" && quietly sha256sum --strict -c SHA256SUMS)
    summed=$(awk '{ print $2 }' "$dist/SHA256SUMS" | LC_ALL=C sort | tr '\n' ' ')
    others=$(find "$dist" -mindepth 1 -maxdepth 1 ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')
    [ "$summed" = "$others" ] || fail "$dist/SHA256SUMS sums '$summed', not every other file: '$others'"
done
for file in "$deb" "$zip" "$web_page" "$web_app" "$tarball" SHA256SUMS "${cross_debs[@]}" "${linux_tarballs[@]}"; do
    cmp "$first/dist/$file" "$second/dist/$file" ||
        fail "$file differs between two runs from the same commit"
done
echo "reproducible: both runs gave the same bytes; sha256sum -c passes"
dist="$first/dist"

# --- refusals and failures leave dist/ as it was -----------------------------------------------
# expect_refusal FOLDER WORDS: scripts/release in FOLDER must fail, say WORDS, and leave its
# dist/ alone.
expect_refusal() {
    local folder=$1 words=$2 status=0
    (cd "$folder/dist" && sha256sum -- * >"$scratch/dist-before")
    (cd "$folder" && scripts/release) >"$scratch/refusal" 2>&1 || status=$?
    [ "$status" -ne 0 ] || fail "scripts/release did not fail on $words:$(printf '\n'; cat "$scratch/refusal")"
    grep -q "$words" "$scratch/refusal" || fail "scripts/release did not say '$words':$(printf '\n'; cat "$scratch/refusal")"
    [ ! -e "$folder/build/dist.new" ] || fail "scripts/release left build/dist.new behind"
    (cd "$folder/dist" && sha256sum -- *) | cmp -s - "$scratch/dist-before" ||
        fail "scripts/release changed dist/ although it failed"
}
echo "a change" >>"$second/README.md"
expect_refusal "$second" "the work tree has changes that are not committed"
git -C "$second" checkout -q README.md
# A build dependency that no archive has stops the Debian package's step at once.
sed -i 's/^Build-Depends: /Build-Depends: dice-no-such-package, /' "$second/debian/control"
quietly git -C "$second" -c user.name=check -c user.email=check@example.org commit -q -am "Unmet build dependency"
expect_refusal "$second" "failed at step 'Debian package'"
echo "bad input: a dirty tree is refused and a failing step is named, dist/ unchanged both times"

# only_crlf FILE: whether every line of the file ends with CR LF, empty lines too.
only_crlf() {
    ! grep -q -v $'\r$' "$1"
}

# play PROGRAM [RUNNER...]: a whole session through a pipe, two six-sided dice and then quit.
# LINE_END=crlf expects Windows line ends throughout.
play() {
    local status=0 total
    printf '3 2 2' | timeout 120 "${@:2}" "$1" >"$scratch/out" 2>"$scratch/err" || status=$?
    [ "$status" -eq 0 ] || fail "$1 exited with status $status"
    [ ! -s "$scratch/err" ] || fail "$1 wrote to standard error: $(cat "$scratch/err")"
    tr -d '\r' <"$scratch/out" >"$scratch/text"
    grep -aq 'You picked 6 sided dice. ' "$scratch/text" || fail "$1 did not roll six-sided dice"
    total=$(grep -ao 'You Rolled A [0-9]*' "$scratch/text" | awk '{ print $NF }')
    if ! [[ $total =~ ^[0-9]+$ ]] || [ "$total" -lt 2 ] || [ "$total" -gt 12 ]; then
        fail "$1 rolled '$total' on two six-sided dice"
    fi
    grep -aq 'Would You Like To Make Another Choice? ' "$scratch/text" ||
        fail "$1 did not ask for another choice"
    if [ "${LINE_END:-lf}" = crlf ]; then
        only_crlf "$scratch/out" || fail "$1 wrote line ends without CR"
    else
        ! grep -q $'\r' "$scratch/out" || fail "$1 wrote a CR"
    fi
    echo "played: $1 rolled $total on two six-sided dice and exited 0"
}

# --- hardening: what the README claims, as the program shows it ------------------------------
ensure_packages binutils devscripts

# check_hardening PROGRAM ARCHITECTURE: hardening-check must say yes to the four features it
# can confirm in this program. Where the program is compiled with -fcf-protection (amd64 and
# i386), most of its functions must begin with the landing pad that the flag puts there; none
# does without it. The rest of what the flags do cannot show in this program on Debian 12, and
# is reported, not required: no function has a frame large enough for the stack clash probes
# (hardening-check: "unknown"); the link drops the CET marking, since glibc's start-up files
# carry none ("Control flow integrity: no"); and the compiler knows the buffer size of none of
# the calls that _FORTIFY_SOURCE would check ("Fortify Source functions: no, only unprotected
# functions found").
check_hardening() {
    local program=$1 architecture=$2 landing_pad functions padded
    hardening-check "$program" >"$scratch/hardening" 2>&1 || true
    for feature in 'Position Independent Executable' 'Stack protected' 'Read-only relocations' \
        'Immediate binding'; do
        grep -q "^ $feature: yes" "$scratch/hardening" ||
            fail "hardening-check does not say yes to '$feature' for $program:$(printf '\n'; cat "$scratch/hardening")"
    done
    echo "hardening-check, $program: PIE, stack protector, read-only relocations and immediate binding"
    case "$architecture" in
        amd64) landing_pad=endbr64 ;;
        i386) landing_pad=endbr32 ;;
        *) landing_pad= ;;
    esac
    if [ -n "$landing_pad" ]; then
        # Every function has its start in the unwind table, which stripping keeps.
        readelf --debug-dump=frames "$program" | grep -o 'pc=[0-9a-f]*' | cut -d= -f2 |
            sed 's/^0*//' | sort -u >"$scratch/function-starts"
        objdump -d --no-show-raw-insn "$program" |
            awk '/^ *[0-9a-f]+:/ { address = $1; sub(":", "", address); print address, $2 }' \
                >"$scratch/instructions"
        functions=$(wc -l <"$scratch/function-starts")
        padded=$(awk -v pad="$landing_pad" 'NR == FNR { start[$1] = 1; next }
            ($1 in start) && $2 == pad' "$scratch/function-starts" "$scratch/instructions" | wc -l)
        if [ "$functions" -eq 0 ] || [ $((2 * padded)) -lt "$functions" ]; then
            fail "$program: $padded of its $functions functions begin with $landing_pad; is it compiled with -fcf-protection?"
        fi
        echo "compiled with -fcf-protection: $padded of $functions functions begin with $landing_pad"
    fi
    grep -E '^ (Fortify Source functions|Stack clash protection|Control flow integrity):' \
        "$scratch/hardening" | sed 's/^ /hardening-check also says: /'
}

# check_menu_entry ROOT PACKAGE: the package unpacked in ROOT puts the program in the desktop's
# Games menu, started in a terminal, with the icons of the commit at every size.
check_menu_entry() {
    local root=$1 package=$2 entry="$1/usr/share/applications/dice.desktop" size icon
    [ -f "$entry" ] || fail "$package has no desktop entry /usr/share/applications/dice.desktop"
    if ! desktop-file-validate "$entry" >"$scratch/validate" 2>&1 || [ -s "$scratch/validate" ]; then
        fail "desktop-file-validate finds faults in $package's entry:$(printf '\n'; cat "$scratch/validate")"
    fi
    for line in 'Type=Application' 'Exec=/usr/games/dice' 'Icon=dice' 'Terminal=true'; do
        grep -qx "$line" "$entry" || fail "$package's desktop entry lacks '$line':$(printf '\n'; cat "$entry")"
    done
    grep -Eq '^Categories=(.*;)?Game;' "$entry" || fail "$package's desktop entry is not in the Games menu"
    for size in 16 32 48 64 128 256; do
        icon="usr/share/icons/hicolor/${size}x$size/apps/dice.png"
        git show "$commit:data/icons/hicolor/${size}x$size/apps/dice.png" | cmp -s - "$root/$icon" ||
            fail "$package's /$icon is not data/icons/hicolor/${size}x$size/apps/dice.png"
        file -b "$root/$icon" | grep -q "PNG image data, $size x $size," ||
            fail "$package's /$icon is not $size pixels square: $(file -b "$root/$icon")"
    done
    git show "$commit:data/dice.svg" | cmp -s - "$root/usr/share/icons/hicolor/scalable/apps/dice.svg" ||
        fail "$package's scalable icon is not data/dice.svg"
    echo "$package: a valid desktop entry in the Games menu, Terminal=true, and its icons"
}

# --- the Debian package -----------------------------------------------------------------------
lintian --fail-on error,warning,info --display-info --display-experimental --info \
    "$dist/$deb" >"$scratch/lintian" 2>&1 || {
    cat "$scratch/lintian" >&2
    fail "lintian finds faults in $deb"
}
grep -v '^N: \|root privileges' "$scratch/lintian" | sed 's/^/lintian: /' || true
echo "lintian: no error, warning or information on $deb; every override has a reason"

[ "$(dpkg-deb -f "$dist/$deb" Version)" = "$version" ] || fail "the package's version is not $version"
[ "$(dpkg-deb -f "$dist/$deb" Section)" = games ] || fail "the package's section is not games"

root="$scratch/root"
dpkg -x "$dist/$deb" "$root"
[ -x "$root/usr/games/dice" ] || fail "the package has no /usr/games/dice"
check_hardening "$root/usr/games/dice" "$(dpkg-deb -f "$dist/$deb" Architecture)"
check_menu_entry "$root" "$deb"

# The package carries the manual of its commit, and its copyright file the licence's words.
git show "$commit:doc/dice.6" >"$scratch/dice.6"
zcat "$root/usr/share/man/man6/dice.6.gz" | cmp -s - "$scratch/dice.6" ||
    fail "the packaged manual page is not doc/dice.6"
git show "$commit:LICENSE" >"$scratch/LICENSE"
sed '1,4d' "$scratch/LICENSE" >"$scratch/licence"
# The licence's text is the paragraph that starts with its name alone.
awk 'found { sub(/^ /, ""); if ($0 == ".") $0 = ""; print; next }
    after_blank && $0 == "License: Expat" { found = 1 }
    { after_blank = ($0 == "") }' "$root/usr/share/doc/dice/copyright" | cmp -s - "$scratch/licence" ||
    fail "the licence in debian/copyright is not the one in LICENSE"
play "$root/usr/games/dice"

# --- the manual: groff and man, at the widths of a terminal and of lintian, say nothing -------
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

# --- the Windows zip --------------------------------------------------------------------------
folder="dice-$version-win64"
listed=$(unzip -Z1 "$dist/$zip" | tr '\n' ' ')
expected="$folder/LICENSE.txt $folder/MANUAL.txt $folder/README.txt $folder/dice.exe "
[ "$listed" = "$expected" ] || fail "$zip holds '$listed', expected '$expected'"
unzip -q "$dist/$zip" -d "$scratch/zip"
windows="$scratch/zip/$folder"
for text in README.txt LICENSE.txt MANUAL.txt; do
    only_crlf "$windows/$text" || fail "$text has line ends without CR"
done
sed 's/$/\r/' "$scratch/LICENSE" | cmp -s - "$windows/LICENSE.txt" || fail "LICENSE.txt is not LICENSE"
# README.txt and MANUAL.txt are written for Windows users: the README from its own source, the
# manual from the one page, rendered with its Windows text.
git show "$commit:doc/README-windows.txt" >"$scratch/README-windows.txt"
windows_readme "$scratch/README-windows.txt" "$version" | sed 's/$/\r/' | cmp -s - "$windows/README.txt" ||
    fail "README.txt is not doc/README-windows.txt for version $version"
windows_manual "$scratch/dice.6" | sed 's/$/\r/' | cmp -s - "$windows/MANUAL.txt" ||
    fail "MANUAL.txt is not the Windows text of doc/dice.6"
for text in README.txt MANUAL.txt; do
    ! LC_ALL=C grep -q '[^[:print:][:space:]]' "$windows/$text" || fail "$text is not plain ASCII text"
    tr -d '\r' <"$windows/$text" >"$scratch/windows-text"
    grep -q 'Ctrl-Z then Enter' "$scratch/windows-text" || fail "$text does not say that Ctrl-Z then Enter ends the input"
    grep -q 'Ctrl-C' "$scratch/windows-text" || fail "$text does not say what Ctrl-C does"
    grep -q 'dice-'"$version"'-win64\|dice\.exe' "$scratch/windows-text" || fail "$text does not name dice.exe"
    # What a Windows user never meets in a console: Ctrl-D as the end of the input, signals and
    # their exit statuses, job control, the terminal's modes, and Linux's commands and folders.
    # The section on the web page speaks of the page's own terminal, the same on every system,
    # where Ctrl-D does end the input: it is left out of these checks.
    awk '/^IN A WEB BROWSER$/ { in_page = 1; next } /^[A-Z][A-Z ]+$/ { in_page = 0 } !in_page' \
        "$scratch/windows-text" >"$scratch/windows-console-text"
    if grep -i 'ctrl-d' "$scratch/windows-console-text" | grep -qv 'no end of input\|ends nothing'; then
        fail "$text offers Ctrl-D: $(grep -i 'ctrl-d' "$scratch/windows-console-text")"
    fi
    linux_only=$(grep -Ewn -- 'SIG[A-Z]+|signals?|kill|1(30|31|41)|stty|TERM|fg|Ctrl-\\|/usr/[a-z/]*|apt(-get)?|sudo|man 6|scripts/[a-z]+|cmake' \
        "$scratch/windows-console-text" || true)
    [ -z "$linux_only" ] || fail "$text speaks of what Windows lacks:$(printf '\n%s' "$linux_only")"
done
tr -d '\r' <"$windows/MANUAL.txt" >"$scratch/manual.txt"
for expected in 'dice - roll dice for tabletop role-playing games' '^FUMBLES' \
    '18-19 +You shoot an innocent' '100 +1 to 68 +328 +1\.001%' 'dice\.exe < answers\.txt'; do
    grep -Eq -- "$expected" "$scratch/manual.txt" || fail "MANUAL.txt lacks '$expected'"
done
echo "README.txt and MANUAL.txt: plain ASCII with CR LF, written for Windows"

# The program itself: 64-bit, nothing but Windows' own DLLs, and the version resource.
/usr/bin/python3 - "$windows/dice.exe" "$version" "$(grep -m 1 '^Copyright ' "$scratch/LICENSE")" <<'PYTHON' ||
import sys
import pefile

path, version, copyright_line = sys.argv[1:]
pe = pefile.PE(path)
faults = []
if pe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]:
    faults.append("not a 64-bit x86 program")
windows_dlls = {"kernel32.dll", "msvcrt.dll", "advapi32.dll", "user32.dll", "ucrtbase.dll"}
imports = {entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT}
if not imports <= windows_dlls and not all(name.startswith("api-ms-win-") for name in imports - windows_dlls):
    faults.append(f"imports DLLs beyond Windows' own: {sorted(imports - windows_dlls)}")
strings = {}
for info in pe.FileInfo[0]:
    if info.Key == b"StringFileInfo":
        for table in info.StringTable:
            strings.update({key.decode(): value.decode() for key, value in table.entries.items()})
expected = {"FileVersion": version, "ProductVersion": version, "ProductName": "dice",
            "LegalCopyright": copyright_line}
for key, value in expected.items():
    if strings.get(key) != value:
        faults.append(f"{key} is {strings.get(key)!r}, expected {value!r}")
if not strings.get("FileDescription"):
    faults.append("no FileDescription")
fixed = pe.VS_FIXEDFILEINFO[0]
numbers = [fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
           fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF]
if numbers != [int(part) for part in version.split(".")] + [0]:
    faults.append(f"the fixed file version is {numbers}")
if faults:
    print("dice.exe: " + "; ".join(faults), file=sys.stderr)
    sys.exit(1)
print(f"dice.exe: 64-bit, imports {', '.join(sorted(imports))}; version {version}, {copyright_line}")
PYTHON
    fail "dice.exe in $zip is not as it should be"

# The icon that Explorer and the taskbar show: the commit's, at the four sizes of data/dice.ico.
if ! wrestool --extract --type=group_icon "$windows/dice.exe" >"$scratch/dice.ico" 2>"$scratch/wrestool" ||
    [ ! -s "$scratch/dice.ico" ]; then
    fail "dice.exe carries no icon: $(cat "$scratch/wrestool")"
fi
icon_sizes=$(icotool --list "$scratch/dice.ico" | sed -n 's/.* --width=\([0-9]*\) --height=\([0-9]*\) .*/\1x\2/p' |
    sort -n | tr '\n' ' ')
[ "$icon_sizes" = "16x16 32x32 48x48 256x256 " ] || fail "dice.exe's icon has the sizes '$icon_sizes'"
# icotool names the images after the file they come from: one name for both.
mkdir -p "$scratch/icon-exe" "$scratch/icon-commit"
git show "$commit:data/dice.ico" >"$scratch/icon-commit/dice.ico"
mv "$scratch/dice.ico" "$scratch/icon-exe/dice.ico"
icotool --extract --output="$scratch/icon-exe" "$scratch/icon-exe/dice.ico"
icotool --extract --output="$scratch/icon-commit" "$scratch/icon-commit/dice.ico"
rm "$scratch/icon-exe/dice.ico" "$scratch/icon-commit/dice.ico"
diff -r "$scratch/icon-exe" "$scratch/icon-commit" >/dev/null || fail "dice.exe's icon is not data/dice.ico"
echo "dice.exe: carries data/dice.ico, at $icon_sizes"

# The first start sets Wine's configuration up, which takes a while: done here on its own.
timeout 300 wine "$windows/dice.exe" </dev/null >/dev/null 2>&1 || fail "dice.exe does not start under Wine"
LINE_END=crlf play "$windows/dice.exe" wine

# --- the source tarball -----------------------------------------------------------------------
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

# --- the Debian packages for ARM, cross-built ----------------------------------------------------
# Each as the amd64 one above: lintian, the fields, hardening-check, and the program played,
# here under qemu-user with the cross toolchain's C and C++ libraries standing in for the ARM
# system's.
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

# --- the static Linux programs --------------------------------------------------------------------
# One folder each, with the program, its manual, the README and the licence of the commit. The
# program must need no library of the system's: no interpreter, nothing it loads.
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

# --- the web page ---------------------------------------------------------------------------------
# Opened from disk in chromium with every request refused, as a player opens it on a phone: it
# plays a roll, and asks for nothing (the driver fails on any request or error of the page).
quietly bash -c 'cd web && npm ci --no-audit --no-fund --loglevel=error'
output=$(printf '8\n2\n' | timeout 120 node tests/web/driver.mjs --check-screens "$dist/$web_page") ||
    fail "$web_page does not play from disk: $output"
grep -q 'You Rolled A ' <<<"$output" || fail "$web_page played no roll: $output"
echo "$web_page: $(stat -c %s "$dist/$web_page") bytes; played a percentile roll from disk, asking for nothing"

# --- the web app ----------------------------------------------------------------------------------
# One folder, dice-<version>-web-app/, with the files a static host needs and nothing else; its
# index.html is the web page with the app's head (manifest, icons, home-screen tags) and a
# policy that also lets in the page's own origin for those, the line that differs. Then served
# from 127.0.0.1 under a sub-path, installed and started with the host stopped, in chromium.
app_files="$runs/app"
rm -rf "$app_files" && mkdir -p "$app_files"
quietly unzip -q "$dist/$web_app" -d "$app_files"
app="$app_files/dice-$version-web-app"
listed=$(cd "$app_files" && find . -type f -printf '%P %M\n' | LC_ALL=C sort | tr '\n' ',')
expected_listing=""
for file in icons/apple-touch-icon.png icons/dice-192.png icons/dice-512.png \
    icons/dice-maskable-512.png icons/dice.svg index.html manifest.webmanifest service-worker.js; do
    expected_listing+="dice-$version-web-app/$file -rw-r--r--,"
done
[ "$listed" = "$expected_listing" ] || fail "$web_app holds '$listed', expected '$expected_listing'"
removed=$(diff "$dist/$web_page" "$app/index.html" | grep '^<' || true)
[ "$(grep -c '' <<<"$removed")" -eq 1 ] && grep -q 'Content-Security-Policy' <<<"$removed" ||
    fail "the app's index.html differs from $web_page beyond its policy and head: $removed"
grep -q "<meta name=\"dice-version\" content=\"$version\">" "$app/index.html" ||
    fail "the app's index.html is not of version $version"
output=$(DICE_WEB_TESTS="host stopped" timeout 300 node tests/web/app_test.mjs "$app" "$app" "$dist/$web_page") ||
    fail "$web_app does not start offline once installed: $output"
echo "$web_app: $(stat -c %s "$dist/$web_app") bytes; installed from 127.0.0.1 and played offline"
