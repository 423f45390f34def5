# The Windows zip's texts: README.txt and MANUAL.txt written for Windows users, in plain ASCII
# with CR LF, and nothing in them that a Windows console lacks. Needs the zip unpacked in
# $windows (windows_zip.sh).
# shellcheck shell=bash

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
    if ! grep -q 'win64\.msi' "$scratch/windows-text" || ! grep -q 'msiexec /x' "$scratch/windows-text"; then
        fail "$text does not say how to install and uninstall dice with the installer"
    fi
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
