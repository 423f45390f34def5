#!/usr/bin/env bash
# The Windows installer under Wine's msiexec, in a Wine configuration made for this run alone:
# a silent install puts the files in C:\Program Files\dice, a Start-menu shortcut to dice.exe
# with the icon, an uninstall entry and the folder on the system Path; the installed program
# plays, from its folder and through the Path; a later version replaces it in place; an earlier
# one is refused with its message; the uninstall leaves nothing behind.
#
# usage: msi_test.sh DICE_EXE ICON [EARLIER_MSI LATER_MSI]
#   Without the MSIs, scripts/make-msi makes them from DICE_EXE: the project's version and the
#   one after it. With them, it checks those (for instance ones with a part taken out, where it
#   must fail); LATER_MSI must hold a later version than EARLIER_MSI.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
. scripts/lib.sh

exe=$1 icon=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/dice-msi-test.XXXXXX")
use_wine_prefix "$work/wine-prefix"
# Ends the Wine server of this configuration alone, and with it every program it runs.
trap 'end_wine_server; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
drive="$WINEPREFIX/drive_c"
folder="$drive/Program Files/dice"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
environment_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
publisher="The dice developers"

failures=0
pass() { echo "ok: $1"; }
fail() {
    failures=$((failures + 1))
    echo "FAILED: $1" >&2
}

# wine_ COMMAND...: a Windows command, in a session of its own, with a deadline.
wine_() {
    setsid --wait timeout -k 10 180 wine "$@"
}

# texts VERSION FOLDER: the README, licence and manual of that version as the zip holds them.
texts() {
    mkdir -p "$2"
    windows_readme doc/README-windows.txt "$1" | sed 's/$/\r/' >"$2/README.txt"
    sed 's/$/\r/' LICENSE >"$2/LICENSE.txt"
    windows_manual doc/dice.6 | sed 's/$/\r/' >"$2/MANUAL.txt"
}

if [ $# -ge 4 ]; then
    earlier=$3 later=$4
else
    # shellcheck disable=SC2119 # the work tree's version, so no revision is passed
    earlier_version=$(project_version)
    later_version=$(awk -F. '{ print $1 "." $2 "." $3 + 1 }' <<<"$earlier_version")
    earlier="$work/dice-$earlier_version-win64.msi" later="$work/dice-$later_version-win64.msi"
    for version in "$earlier_version" "$later_version"; do
        texts "$version" "$work/texts-$version"
        scripts/make-msi "$version" "$exe" "$work/texts-$version/README.txt" \
            "$work/texts-$version/LICENSE.txt" "$work/texts-$version/MANUAL.txt" "$icon" \
            "$work/dice-$version-win64.msi" || exit 1
    done
fi
version_of() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductVersion" { print $2 }'; }
earlier_version=$(version_of "$earlier")
later_version=$(version_of "$later")
# What each MSI should leave in the folder: the files it holds.
for msi in "$earlier" "$later"; do
    msiextract -C "$work/expected-$(version_of "$msi")" "$msi" >/dev/null || exit 1
done

# reg_value KEY NAME: the value's data, or nothing when there is no such value.
reg_value() {
    local output status=0
    output=$(wine_ reg query "$1" /v "$2" 2>"$work/reg-errors") || status=$?
    awk -v name="$2" '{ sub(/\r$/, "") } $1 == name { sub(/^ *[^ ]+ +[^ ]+ +/, ""); print; exit }' \
        <<<"$output"
    # A value that is not there is an answer (status 1); anything else is the tool failing,
    # which a failure of the check must show rather than pass off as an empty value.
    if [ "$status" -gt 1 ] || { [ "$status" -eq 0 ] && ! grep -q "^ *$2 " <<<"$output"; }; then
        echo "reg query $1 /v $2: status $status: $(tr -d '\r' <"$work/reg-errors" | tail -n 3)" \
            "$(tr -d '\r' <<<"$output" | tail -n 5)" >&2
    fi
}

# dice_entries: the uninstall entries whose DisplayName is dice, one key a line.
dice_entries() {
    wine_ reg query "$uninstall_key" /s 2>/dev/null | tr -d '\r' |
        awk '/^HKEY/ { key = $0 } $1 == "DisplayName" && $3 == "dice" && NF == 3 { print key }'
}

# per_machine: dice is registered as installed for all users (by the system account's SID,
# S-1-5-18), not for the user who ran msiexec.
per_machine() {
    wine_ reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Installer\UserData\S-1-5-18\Products' /s \
        2>/dev/null | tr -d '\r' | awk '$1 == "DisplayName" && $3 == "dice" && NF == 3' | grep -q .
}

# path_entries: the system Path's folders, as Windows keeps it in the registry, one a line.
# Wine's msiexec leaves the separator of an entry that it removes (;; where it was): an empty
# entry, which Windows passes over, and so does this.
path_entries() {
    reg_value "$environment_key" Path | tr ';' '\n' | grep -v '^$'
}

installed_files_are() {
    local names
    names=$(find "$folder" -mindepth 1 -maxdepth 1 -printf '%f\n' 2>&1 | LC_ALL=C sort | tr '\n' ' ')
    if [ "$names" != "LICENSE.txt MANUAL.txt README.txt dice.exe " ]; then
        fail "$2: C:\\Program Files\\dice holds '$names', not dice.exe and its three texts"
    elif diff -r "$work/expected-$1/dice" "$folder" >"$work/diff" 2>&1; then
        pass "$2: C:\\Program Files\\dice holds the files of $1: $names"
    else
        fail "$2: C:\\Program Files\\dice does not hold the files of $1: $(cat "$work/diff")"
    fi
}

# the_entry_is VERSION WHEN: exactly one uninstall entry, of that version, with its fields.
the_entry_is() {
    local entries key value
    entries=$(dice_entries)
    if [ "$(grep -c . <<<"$entries")" -ne 1 ]; then
        fail "$2: not one uninstall entry for dice but: '$entries'"
        return
    fi
    key=$entries
    local -A expected=([DisplayVersion]=$1 [Publisher]=$publisher
        [DisplayIcon]='C:\Program Files\dice\dice.exe' [NoModify]=0x1 [NoRepair]=0x1)
    for name in "${!expected[@]}"; do
        value=$(reg_value "$key" "$name")
        [ "$value" = "${expected[$name]}" ] ||
            fail "$2: the uninstall entry's $name is '$value', expected '${expected[$name]}'"
    done
    pass "$2: one uninstall entry, $key: dice $1 by $publisher, its icon dice.exe, no Modify nor Repair"
}

plays() {
    local output
    output=$(cd "$2" && printf '8 2' | wine_ "${@:3}" 2>&1 | tr -d '\r')
    if grep -q 'You Rolled A [0-9]' <<<"$output"; then
        pass "$1: $(grep -o 'You Rolled A [0-9]*' <<<"$output")"
    else
        fail "$1 does not play: $(tail -n 5 <<<"$output")"
    fi
}

# One Wine server for the whole test, started before the prefix is set up and ended by the
# trap: Wine otherwise ends its server a few seconds after each step and starts another for the
# next, which reads the registry back from the prefix, so a query could meet a server that
# started while the last one was still writing it out (an uninstall entry without its
# DisplayVersion was read once, under load). A server that is running already refuses -p.
mkdir -p "$WINEPREFIX"
timeout 30 wineserver -p || { echo "FAILED: no Wine server could be started" >&2; exit 1; }
timeout 300 wineboot -i >/dev/null 2>&1 || { echo "FAILED: Wine cannot set a configuration up" >&2; exit 1; }
path_before=$(path_entries)

# --- install ----------------------------------------------------------------------------------
if wine_ msiexec /i "$(winepath -w "$earlier")" /qn; then
    pass "msiexec /i /qn installs dice $earlier_version"
else
    fail "msiexec /i /qn dice $earlier_version exits with status $?"
fi
installed_files_are "$earlier_version" install

shortcuts=$(find "$drive" -name 'dice.lnk')
if [ "$(grep -c . <<<"$shortcuts")" -ne 1 ] || [[ $shortcuts != */"Start Menu/Programs/dice.lnk" ]]; then
    fail "install: not one shortcut dice.lnk in a Start menu's Programs but: '$shortcuts'"
else
    lnkinfo "$shortcuts" | tr -d '\r' >"$work/shortcut"
    target=$(sed -n 's/^\tLocal path\t*: //p' "$work/shortcut")
    icon_location=$(sed -n 's/^\tIcon location\t*: //p' "$work/shortcut")
    # Debian 13's lnkinfo writes each backslash of a path twice; Debian 12's, once.
    target=${target//\\\\/\\}
    icon_location=${icon_location//\\\\/\\}
    [ "$target" = 'C:\Program Files\dice\dice.exe' ] ||
        fail "install: the shortcut's target is '$target'"
    if [ -n "$icon_location" ] && cmp -s "$(winepath -u "$icon_location")" "$icon"; then
        pass "install: ${shortcuts#"$drive/"} starts $target, its icon $icon_location"
    else
        fail "install: the shortcut's icon, '$icon_location', is not the program's icon"
    fi
fi

the_entry_is "$earlier_version" install
if per_machine; then
    pass "install: for all users (S-1-5-18)"
else
    fail "install: not installed for all users: no product dice under UserData\\S-1-5-18"
fi
path=$(path_entries)
# shellcheck disable=SC1003 # the backslashes are the Windows path's own, the quote ends it
if [ "$path" = "$path_before"$'\n''C:\Program Files\dice\' ]; then
    pass "install: the system Path ends with C:\\Program Files\\dice\\"
else
    fail "install: the system Path is '$(paste -sd';' <<<"$path")', expected C:\\Program Files\\dice\\ after '$(paste -sd';' <<<"$path_before")'"
fi

# The installed program, started by its path, then by its name alone from another folder.
mkdir -p "$work/elsewhere"
plays "the installed dice.exe" "$work/elsewhere" 'C:\Program Files\dice\dice.exe'
plays "cmd /c dice from another folder, through the Path" "$work/elsewhere" cmd /c dice

# --- upgrade and downgrade --------------------------------------------------------------------
if wine_ msiexec /i "$(winepath -w "$later")" /qn; then
    pass "msiexec /i /qn installs dice $later_version over $earlier_version"
else
    fail "msiexec /i /qn dice $later_version over $earlier_version exits with status $?"
fi
installed_files_are "$later_version" upgrade
the_entry_is "$later_version" upgrade
[ "$(path_entries)" = "$path" ] ||
    fail "upgrade: the system Path is '$(path_entries | paste -sd';')', expected '$(paste -sd';' <<<"$path")'"

# With /qn msiexec shows no message, and Wine's writes none into its log: the log says that the
# launch conditions stopped the install on finding the later version, and the package holds
# the message that goes with that condition.
status=0
wine_ msiexec /i "$(winepath -w "$earlier")" /qn /l*v "$(winepath -w "$work/downgrade.log")" || status=$?
message=$(msiinfo export "$earlier" LaunchCondition | tr -d '\r' |
    awk -F'\t' '$1 == "NOT WIX_DOWNGRADE_DETECTED" { print $2 }')
if [ "$status" -eq 0 ]; then
    fail "downgrade: msiexec installed dice $earlier_version over $later_version"
elif ! grep -q '^Property(S): WIX_DOWNGRADE_DETECTED = {' "$work/downgrade.log" ||
    ! grep -q 'Action ended .*: LaunchConditions\. Return value 0\.' "$work/downgrade.log"; then
    fail "downgrade: refused (status $status), but not by the launch condition on a later version"
elif [[ $message != *"later version of dice is already installed"* ]]; then
    fail "downgrade: refused (status $status) without a message that says why: '$message'"
else
    pass "downgrade: refused (status $status) by the launch condition, whose message is '$message'"
fi
installed_files_are "$later_version" "after the refused downgrade"
the_entry_is "$later_version" "after the refused downgrade"

# --- uninstall --------------------------------------------------------------------------------
if wine_ msiexec /x "$(winepath -w "$later")" /qn; then
    pass "msiexec /x /qn uninstalls dice $later_version"
else
    fail "msiexec /x /qn dice $later_version exits with status $?"
fi
failures_before=$failures
left=$(find "$drive" -iname '*dice*' 2>/dev/null)
[ -z "$left" ] || fail "uninstall: left behind: $left"
[ -z "$(dice_entries)" ] || fail "uninstall: left the uninstall entry $(dice_entries)"
wine_ reg query 'HKLM\Software\dice' >/dev/null 2>&1 && fail "uninstall: left HKLM\\Software\\dice"
[ "$(path_entries)" = "$path_before" ] ||
    fail "uninstall: the system Path is '$(path_entries | paste -sd';')', expected '$(paste -sd';' <<<"$path_before")'"
[ "$failures" -gt "$failures_before" ] || pass "uninstall: no file, folder, shortcut, uninstall entry, registry key or Path entry left"

if [ "$failures" -gt 0 ]; then
    echo "msi_test: $failures failures" >&2
    exit 1
fi
echo "msi_test: dice $earlier_version and $later_version install, upgrade, refuse a downgrade and uninstall"
