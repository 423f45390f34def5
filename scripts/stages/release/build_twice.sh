# The release built as a maintainer builds it, with scripts/release, twice: from two clones of
# HEAD in two folders, at two different times, with another time zone and umask the second
# time; both runs must give the same bytes, and a dirty tree or a failing step must leave dist/
# as it was.
# shellcheck shell=bash

# clone_head FOLDER COMMIT: a clone of HEAD alone, so that a developer's uncommitted changes
# neither block the release nor slip into it; HEAD must be COMMIT.
clone_head() {
    quietly git init -q "$1"
    quietly git -C "$1" fetch -q "$PWD" HEAD
    quietly git -C "$1" checkout -q --detach FETCH_HEAD
    [ "$(git -C "$1" rev-parse HEAD)" = "$2" ] || fail "the clone in $1 is not at $2"
}

# release_twice WORK FIRST SECOND COMMIT FILE...: scripts/release run in a clone of COMMIT in
# the folder FIRST, then in another in SECOND; each dist/ must hold the FILEs and SHA256SUMS,
# and nothing else, the same bytes from both runs. The first run's files, FIRST/dist, are the
# ones the checks after it look at; the second run's clone is then used up by the refusals.
# The first run's Debian package runs the test suite in its build, once more with the
# package's own compiler flags; the second one's does not (DEB_BUILD_OPTIONS=nocheck), since
# the same tests of the same source already ran, and its bytes must be the first run's all
# the same.
release_twice() {
    local work=$1 first=$2 second=$3 commit=$4 dist file listed expected summed others
    shift 4
    local files=("$@")
    mkdir -p "$work"
    clone_head "$first" "$commit"
    clone_head "$second" "$commit"
    (cd "$first" && quietly scripts/release)
    # A run takes a minute or more, so the second one starts well after the first one's times.
    (cd "$second" && umask 077 && TZ=Pacific/Auckland DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" \
        quietly scripts/release)
    echo "released twice (the second time without the package's tests): ${files[*]}"

    # --- the files and their checksums, the same bytes from both runs -------------------------
    expected=$(printf '%s\n' SHA256SUMS "${files[@]}" | LC_ALL=C sort | tr '\n' ' ')
    for dist in "$first/dist" "$second/dist"; do
        listed=$(find "$dist" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')
        [ "$listed" = "$expected" ] || fail "$dist holds '$listed', expected '$expected'"
        (cd "$dist" && quietly sha256sum --strict -c SHA256SUMS)
        summed=$(awk '{ print $2 }' "$dist/SHA256SUMS" | LC_ALL=C sort | tr '\n' ' ')
        others=$(find "$dist" -mindepth 1 -maxdepth 1 ! -name SHA256SUMS -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')
        [ "$summed" = "$others" ] || fail "$dist/SHA256SUMS sums '$summed', not every other file: '$others'"
    done
    for file in SHA256SUMS "${files[@]}"; do
        cmp "$first/dist/$file" "$second/dist/$file" ||
            fail "$file differs between two runs from the same commit"
    done
    echo "reproducible: both runs gave the same bytes; sha256sum -c passes"

    # --- refusals and failures leave dist/ as it was -------------------------------------------
    echo "a change" >>"$second/README.md"
    expect_refusal "$work" "$second" "the work tree has changes that are not committed"
    git -C "$second" checkout -q README.md
    # A build dependency that no archive has stops the Debian package's step at once.
    sed -i 's/^Build-Depends: /Build-Depends: dice-no-such-package, /' "$second/debian/control"
    quietly git -C "$second" -c user.name=check -c user.email=check@example.org commit -q -am "Unmet build dependency"
    expect_refusal "$work" "$second" "failed at step 'Debian package'"
    echo "bad input: a dirty tree is refused and a failing step is named, dist/ unchanged both times"
}

# expect_refusal WORK FOLDER WORDS: scripts/release in FOLDER must fail, say WORDS, and leave its
# dist/ alone.
expect_refusal() {
    local work=$1 folder=$2 words=$3 status=0
    (cd "$folder/dist" && sha256sum -- * >"$work/dist-before")
    (cd "$folder" && scripts/release) >"$work/refusal" 2>&1 || status=$?
    [ "$status" -ne 0 ] || fail "scripts/release did not fail on $words:$(printf '\n'; cat "$work/refusal")"
    grep -q "$words" "$work/refusal" || fail "scripts/release did not say '$words':$(printf '\n'; cat "$work/refusal")"
    [ ! -e "$folder/build/dist.new" ] || fail "scripts/release left build/dist.new behind"
    (cd "$folder/dist" && sha256sum -- *) | cmp -s - "$work/dist-before" ||
        fail "scripts/release changed dist/ although it failed"
}
