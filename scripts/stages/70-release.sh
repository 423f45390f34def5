# Builds the release as a maintainer would, with scripts/release, twice: from two clones of
# HEAD in two folders, at two different times, with another time zone and umask the second
# time. Then checks that both runs gave the same bytes, and what a user gets from them: the
# Debian package by lintian and hardening-check, unpacked (nothing is installed into the
# machine) and played; the Windows zip unpacked and its dice.exe played under Wine; the source
# tarball unpacked, built with the README's commands and played, and installed under a prefix;
# the web page opened from disk in chromium, cut off from every network, and played; the web
# app unpacked, served from 127.0.0.1, installed and started offline in chromium.
# The files for other machines have sections of their own at the end: the ARM packages
# likewise, played under qemu-user; the static Linux programs unpacked, looked at with `file`
# and readelf, and played natively or under qemu-user.
# Each subject has a file of its own in scripts/stages/release/, sourced here in turn: they
# share this stage's variables and the functions fail, quietly and play.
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

# The checks by subject, in scripts/stages/release/, in the order they run; the first four only
# define the functions that the others share.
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
