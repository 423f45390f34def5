# The Windows zip's texts: README.txt and MANUAL.txt written for Windows users, in plain ASCII
# with CR LF, and nothing in them that a Windows console lacks.
# shellcheck shell=bash

# check_windows_texts WORK ZIP VERSION COMMIT: the texts in the zip file ZIP, of VERSION built
# from COMMIT, unpacked in the folder WORK.
check_windows_texts() {
    local work=$1 zip=$2 version=$3 commit=$4 folder text linux_only expected
    folder="dice-$version-win64"
    mkdir -p "$work"
    rm -rf "$work/zip"
    unzip -q "$zip" "$folder/README.txt" "$folder/MANUAL.txt" -d "$work/zip"
    local texts="$work/zip/$folder"
    # README.txt and MANUAL.txt are written for Windows users: the README from its own source, the
    # manual from the one page, rendered with its Windows text.
    git show "$commit:doc/README-windows.txt" >"$work/README-windows.txt"
    git show "$commit:doc/dice.6" >"$work/dice.6"
    windows_readme "$work/README-windows.txt" "$version" | sed 's/$/\r/' | cmp -s - "$texts/README.txt" ||
        fail "README.txt is not doc/README-windows.txt for version $version"
    windows_manual "$work/dice.6" | sed 's/$/\r/' | cmp -s - "$texts/MANUAL.txt" ||
        fail "MANUAL.txt is not the Windows text of doc/dice.6"
    for text in README.txt MANUAL.txt; do
        ! LC_ALL=C grep -q '[^[:print:][:space:]]' "$texts/$text" || fail "$text is not plain ASCII text"
        tr -d '\r' <"$texts/$text" >"$work/windows-text"
        grep -q 'Ctrl-Z then Enter' "$work/windows-text" || fail "$text does not say that Ctrl-Z then Enter ends the input"
        grep -q 'Ctrl-C' "$work/windows-text" || fail "$text does not say what Ctrl-C does"
        grep -q 'dice-'"$version"'-win64\|dice\.exe' "$work/windows-text" || fail "$text does not name dice.exe"
        if ! grep -q 'win64\.msi' "$work/windows-text" || ! grep -q 'msiexec /x' "$work/windows-text"; then
            fail "$text does not say how to install and uninstall dice with the installer"
        fi
        # What a Windows user never meets in a console: Ctrl-D as the end of the input, signals and
        # their exit statuses, job control, the terminal's modes, and Linux's commands and folders.
        # The section on the web page speaks of the page's own terminal, the same on every system,
        # where Ctrl-D does end the input: it is left out of these checks.
        awk '/^IN A WEB BROWSER$/ { in_page = 1; next } /^[A-Z][A-Z ]+$/ { in_page = 0 } !in_page' \
            "$work/windows-text" >"$work/windows-console-text"
        if grep -i 'ctrl-d' "$work/windows-console-text" | grep -qv 'no end of input\|ends nothing'; then
            fail "$text offers Ctrl-D: $(grep -i 'ctrl-d' "$work/windows-console-text")"
        fi
        linux_only=$(grep -Ewn -- 'SIG[A-Z]+|signals?|kill|1(30|31|41)|stty|TERM|fg|Ctrl-\\|/usr/[a-z/]*|apt(-get)?|sudo|man 6|scripts/[a-z]+|cmake' \
            "$work/windows-console-text" || true)
        [ -z "$linux_only" ] || fail "$text speaks of what Windows lacks:$(printf '\n%s' "$linux_only")"
    done
    tr -d '\r' <"$texts/MANUAL.txt" >"$work/manual.txt"
    for expected in 'dice - roll dice for tabletop role-playing games' '^FUMBLES' \
        '18-19 +You shoot an innocent' '100 +1 to 68 +328 +1\.001%' 'dice\.exe < answers\.txt'; do
        grep -Eq -- "$expected" "$work/manual.txt" || fail "MANUAL.txt lacks '$expected'"
    done
    echo "README.txt and MANUAL.txt: plain ASCII with CR LF, written for Windows"
}
