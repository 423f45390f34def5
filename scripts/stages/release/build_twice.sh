# The release built as a maintainer builds it, with scripts/release, twice: from two clones of
# HEAD in two folders, at two different times, with another time zone and umask the second
# time; both runs must give the same bytes, and a dirty tree or a failing step must leave dist/
# as it was. Sets dist, the first run's files, for the checks after it.
# shellcheck shell=bash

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
echo "released twice: $deb, ${cross_debs[*]}, ${linux_tarballs[*]}, $zip, $msi, $web_page, $web_app, $tarball"

# --- the files and their checksums, the same bytes from both runs -----------------------------
for dist in "$first/dist" "$second/dist"; do
    listed=$(find "$dist" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')
    expected=$(printf '%s\n' SHA256SUMS "$deb" "$zip" "$msi" "$web_page" "$web_app" "$tarball" "${cross_debs[@]}" "${linux_tarballs[@]}" |
        LC_ALL=C sort | tr '\n' ' ')
    [ "$listed" = "$expected" ] || fail "$dist holds '$listed', expected '$expected'"
    (cd "$dist" && quietly sha256sum --strict -c SHA256SUMS)
    summed=$(awk '{ print $2 }' "$dist/SHA256SUMS" | LC_ALL=C sort | tr '\n' ' ')
    others=$(find "$dist" -mindepth 1 -maxdepth 1 ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')
    [ "$summed" = "$others" ] || fail "$dist/SHA256SUMS sums '$summed', not every other file: '$others'"
done
for file in "$deb" "$zip" "$msi" "$web_page" "$web_app" "$tarball" SHA256SUMS "${cross_debs[@]}" "${linux_tarballs[@]}"; do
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
