# Builds the release as a maintainer would, with scripts/release, twice: from two clones of
# HEAD in two folders, at two different times, with another time zone and umask the second
# time, and without the Debian package's tests (DEB_BUILD_OPTIONS=nocheck), which the first
# run's package build runs, as the debug and optimised stages did before. Then checks that both
# runs gave the same bytes, and what a user gets from them: the
# Debian package by lintian and hardening-check, unpacked (nothing is installed into the
# machine) and played; the Windows zip unpacked and its dice.exe played under Wine; the Windows
# installer's files compared with the zip's, and the installer installed, upgraded and removed
# under Wine's msiexec; the source tarball unpacked, built with the README's commands and
# played, and installed under a prefix;
# the web page opened from disk in chromium, cut off from every network, and played; the web
# app unpacked, served from 127.0.0.1, installed and started offline in chromium.
# The files for other machines have sections of their own at the end: the ARM packages
# likewise, played under qemu-user; the static Linux programs unpacked, looked at with `file`
# and readelf, and played natively or under qemu-user.
# Each subject has a file of its own in scripts/stages/release/, which defines the function that
# checks it, with all it needs as arguments; this stage calls them in turn. They share only the
# functions fail and quietly (here) and play (release/play.sh).
# shellcheck shell=bash
. "$(dirname "${BASH_SOURCE[0]}")/../stage_alone.sh"

ensure_packages git lintian devscripts wine wine64 python3 python3-pefile unzip groff-base \
    wixl msitools faketime liblnk-utils man-db bsdextrautils qemu-user-static file binutils desktop-file-utils icoutils chromium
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

use_wine_prefix "$check/wine-prefix"
trap end_wine_server EXIT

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
msi="dice-$version-win64.msi"
web_page="dice-$version-web.html"
web_app="dice-$version-web-app.zip"
tarball="dice-$version.tar.gz"
# The files for machines other than this one's, checked at the end.
cross_debs=("dice_${version}_arm64.deb" "dice_${version}_armhf.deb")
machines=(x86_64 aarch64 armv7)
linux_tarballs=()
for machine in "${machines[@]}"; do
    linux_tarballs+=("dice-$version-linux-$machine.tar.gz")
done
[ -z "$(git status --porcelain)" ] ||
    echo "note: the release is built from HEAD, $commit; the changes not committed are not in it"

release="$(dirname "${BASH_SOURCE[0]}")/release"
# shellcheck source=scripts/stages/release/play.sh
. "$release/play.sh"
# shellcheck source=scripts/stages/release/hardening.sh
. "$release/hardening.sh"
# shellcheck source=scripts/stages/release/desktop_entry.sh
. "$release/desktop_entry.sh"
# shellcheck source=scripts/stages/release/icons.sh
. "$release/icons.sh"
# shellcheck source=scripts/stages/release/build_twice.sh
. "$release/build_twice.sh"
# shellcheck source=scripts/stages/release/debian_package.sh
. "$release/debian_package.sh"
# shellcheck source=scripts/stages/release/manual.sh
. "$release/manual.sh"
# shellcheck source=scripts/stages/release/windows_zip.sh
. "$release/windows_zip.sh"
# shellcheck source=scripts/stages/release/windows_texts.sh
. "$release/windows_texts.sh"
# shellcheck source=scripts/stages/release/windows_msi.sh
. "$release/windows_msi.sh"
# shellcheck source=scripts/stages/release/source_tarball.sh
. "$release/source_tarball.sh"
# shellcheck source=scripts/stages/release/arm_packages.sh
. "$release/arm_packages.sh"
# shellcheck source=scripts/stages/release/static_programs.sh
. "$release/static_programs.sh"
# shellcheck source=scripts/stages/release/web_page.sh
. "$release/web_page.sh"
# shellcheck source=scripts/stages/release/web_app.sh
. "$release/web_app.sh"

# The checks, in this order: a check that fails ends the stage.
release_twice "$scratch/twice" "$runs/first/dice" "$runs/second/somewhere/else/dice" "$commit" \
    "$deb" "$zip" "$msi" "$web_page" "$web_app" "$tarball" "${cross_debs[@]}" "${linux_tarballs[@]}"
dist="$runs/first/dice/dist"
check_debian_package "$scratch/debian-package" "$dist/$deb" "$version" "$commit"
check_manual "$scratch/manual" "$dist/$deb" "$commit"
check_windows_zip "$scratch/windows-zip" "$dist/$zip" "$version" "$commit"
check_windows_texts "$scratch/windows-texts" "$dist/$zip" "$version" "$commit"
check_windows_msi "$scratch/windows-msi" "$dist/$zip" "$dist/$msi" "$version" "$commit"
check_source_tarball "$scratch/source-tarball" "$dist/$tarball" "$version"
for cross_deb in "${cross_debs[@]}"; do
    check_arm_package "$scratch/$cross_deb" "$dist/$cross_deb" "$version" "$commit"
done
for machine in "${machines[@]}"; do
    check_static_program "$scratch/linux-$machine" "$dist/dice-$version-linux-$machine.tar.gz" \
        "$machine" "$version" "$commit"
done
check_web_page "$dist/$web_page"
check_web_app "$runs/app" "$dist/$web_app" "$dist/$web_page" "$version"
