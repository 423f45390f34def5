# The Windows installer: the zip's files byte for byte, the codes and properties that Windows
# goes by, and the installer itself installed, upgraded to a later version made here from the
# same files, refused as a downgrade and removed under Wine's msiexec (tests/windows/msi_test.sh).
# shellcheck shell=bash

# check_windows_msi WORK ZIP MSI VERSION COMMIT: the installer MSI beside the zip file ZIP, both
# of VERSION built from COMMIT, looked at in the folder WORK.
check_windows_msi() {
    local work=$1 zip=$2 msi=$3 version=$4 commit=$5 expected later name
    local files="$work/zip/dice-$version-win64"
    name=$(basename "$msi")
    rm -rf "$work" && mkdir -p "$work"
    unzip -q "$zip" -d "$work/zip"
    quietly msiextract -C "$work/msi" "$msi"
    diff -r "$files" "$work/msi/dice" >"$work/msi-diff" 2>&1 ||
        fail "$name does not hold the zip's files:$(printf '\n'; cat "$work/msi-diff")"

    msiinfo export "$msi" Property | tr -d '\r' >"$work/msi-properties"
    # The upgrade code is what makes a later dice replace an earlier one: it never changes.
    for expected in ProductName=dice "ProductVersion=$version" "Manufacturer=The dice developers" \
        'UpgradeCode={E5360235-ED90-4638-AEBC-8054798A64DB}' ALLUSERS=1 ARPNOMODIFY=1 ARPNOREPAIR=1; do
        grep -qxF "${expected/=/$'\t'}" "$work/msi-properties" ||
            fail "$name lacks the property $expected:$(printf '\n'; cat "$work/msi-properties")"
    done
    msiinfo suminfo "$msi" | grep -qx 'Template: x64;1033' || fail "$name is not for 64-bit Windows"

    git show "$commit:data/dice.ico" >"$work/dice.ico"
    later=$(awk -F. '{ print $1 "." $2 "." $3 + 1 }' <<<"$version")
    quietly scripts/make-msi "$later" "$files/dice.exe" "$files/README.txt" "$files/LICENSE.txt" \
        "$files/MANUAL.txt" "$work/dice.ico" "$work/dice-$later-win64.msi"
    quietly bash tests/windows/msi_test.sh "$files/dice.exe" "$work/dice.ico" "$msi" \
        "$work/dice-$later-win64.msi"
    echo "$name: the zip's files; installs, upgrades to $later, refuses $version over it and uninstalls under Wine"
}
