# The Windows installer: the zip's files byte for byte, the codes and properties that Windows
# goes by, and the installer itself installed, upgraded to a later version made here from the
# same files, refused as a downgrade and removed under Wine's msiexec (tests/windows/msi_test.sh).
# Needs the zip unpacked in $windows (windows_zip.sh).
# shellcheck shell=bash

quietly msiextract -C "$scratch/msi" "$dist/$msi"
diff -r "$windows" "$scratch/msi/dice" >"$scratch/msi-diff" 2>&1 ||
    fail "$msi does not hold the zip's files:$(printf '\n'; cat "$scratch/msi-diff")"

msiinfo export "$dist/$msi" Property | tr -d '\r' >"$scratch/msi-properties"
# The upgrade code is what makes a later dice replace an earlier one: it never changes.
for expected in ProductName=dice "ProductVersion=$version" "Manufacturer=The dice developers" \
    'UpgradeCode={E5360235-ED90-4638-AEBC-8054798A64DB}' ALLUSERS=1 ARPNOMODIFY=1 ARPNOREPAIR=1; do
    grep -qxF "${expected/=/$'\t'}" "$scratch/msi-properties" ||
        fail "$msi lacks the property $expected:$(printf '\n'; cat "$scratch/msi-properties")"
done
msiinfo suminfo "$dist/$msi" | grep -qx 'Template: x64;1033' || fail "$msi is not for 64-bit Windows"

git show "$commit:data/dice.ico" >"$scratch/dice.ico"
later=$(awk -F. '{ print $1 "." $2 "." $3 + 1 }' <<<"$version")
quietly scripts/make-msi "$later" "$windows/dice.exe" "$windows/README.txt" "$windows/LICENSE.txt" \
    "$windows/MANUAL.txt" "$scratch/dice.ico" "$scratch/dice-$later-win64.msi"
quietly bash tests/windows/msi_test.sh "$windows/dice.exe" "$scratch/dice.ico" "$dist/$msi" \
    "$scratch/dice-$later-win64.msi"
echo "$msi: the zip's files; installs, upgrades to $later, refuses $version over it and uninstalls under Wine"
