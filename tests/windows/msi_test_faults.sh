#!/usr/bin/env bash
# Shows that msi_test.sh catches each fault that it is there for: it runs the test against
# installers with one part taken out or broken, edited with msibuild, and expects it to fail
# with the words that name that part. Not part of the suite (a dozen installs under Wine take
# a quarter of an hour): run it by hand after changing scripts/make-msi or msi_test.sh.
#
# usage: msi_test_faults.sh DICE_EXE ICON [WORDS]
#   With WORDS, only the faults whose query holds them.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
. scripts/lib.sh
ensure_packages wixl msitools faketime wine wine64 liblnk-utils || exit 1

exe=$1 icon=$2 only=${3:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/dice-msi-faults.XXXXXX")
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2119 # the work tree's version, so no revision is passed
earlier_version=$(project_version)
later_version=$(awk -F. '{ print $1 "." $2 "." $3 + 1 }' <<<"$earlier_version")
for version in "$earlier_version" "$later_version"; do
    mkdir -p "$work/texts-$version"
    windows_readme doc/README-windows.txt "$version" >"$work/texts-$version/README.txt"
    scripts/make-msi "$version" "$exe" "$work/texts-$version/README.txt" LICENSE doc/dice.6 "$icon" \
        "$work/$version.msi" || exit 1
done

# Each fault: the words the test must fail with, then the queries that make it.
faults=(
    "not dice.exe and its three texts|DELETE FROM \`File\` WHERE \`File\` = 'MANUAL.txt'"
    "not one shortcut dice.lnk|DELETE FROM \`Shortcut\`"
    "the shortcut's icon|UPDATE \`Shortcut\` SET \`Icon_\` = ''"
    "DisplayIcon is ''|DELETE FROM \`Registry\` WHERE \`Name\` = 'DisplayIcon'"
    "NoModify is ''|DELETE FROM \`Property\` WHERE \`Property\` = 'ARPNOMODIFY'"
    "NoRepair is ''|DELETE FROM \`Property\` WHERE \`Property\` = 'ARPNOREPAIR'"
    "install: the system Path is|DELETE FROM \`Environment\`"
    "uninstall: the system Path is|DELETE FROM \`InstallExecuteSequence\` WHERE \`Action\` = 'RemoveEnvironmentStrings'"
    "the installed dice.exe does not play|DELETE FROM \`File\` WHERE \`File\` = 'dice.exe'"
    "upgrade: not one uninstall entry|DELETE FROM \`Upgrade\`"
    "downgrade: msiexec installed|DELETE FROM \`LaunchCondition\`"
    "uninstall: left behind|DELETE FROM \`InstallExecuteSequence\` WHERE \`Action\` = 'RemoveFiles'"
    "not dice.exe and its three texts|UPDATE \`Directory\` SET \`DefaultDir\` = 'dice-files' WHERE \`Directory\` = 'INSTALLDIR'"
    "not installed for all users|DELETE FROM \`Property\` WHERE \`Property\` = 'ALLUSERS'"
)
missed=0
for fault in "${faults[@]}"; do
    words=${fault%%|*} query=${fault#*|}
    [[ $query == *"$only"* ]] || continue
    for version in "$earlier_version" "$later_version"; do
        cp "$work/$version.msi" "$work/broken-$version.msi"
        msibuild "$work/broken-$version.msi" -q "$query" || exit 1
    done
    if bash tests/windows/msi_test.sh "$exe" "$icon" "$work/broken-$earlier_version.msi" \
        "$work/broken-$later_version.msi" >"$work/log" 2>&1; then
        echo "MISSED: $query: the test passed" >&2
        missed=$((missed + 1))
    elif ! grep -qF "$words" "$work/log"; then
        echo "MISSED: $query: the test failed, but not saying '$words':" >&2
        grep FAILED "$work/log" >&2
        missed=$((missed + 1))
    else
        echo "caught: $query: $(grep -F -m 1 "$words" "$work/log")"
    fi
done
[ "$missed" -eq 0 ] || { echo "msi_test_faults: $missed faults missed" >&2; exit 1; }
echo "msi_test_faults: the test caught every fault tried"
