# The same long session with the same seed on every build of the run: native (debug and
# optimised), 64- and 32-bit ARM under qemu-user and Windows under Wine must write the same
# bytes, line ends aside, so that a player's rolls do not depend on the machine. The web page
# is held to the same session against the native program in the web stage (58-web.sh), in each
# of the three browser engines, so it is not played here again. The stage builds the programs
# it compares (nothing to do after the stages that build them).
# shellcheck shell=bash
. "$(dirname "${BASH_SOURCE[0]}")/../stage_alone.sh"

ensure_packages python3 qemu-user-static g++-aarch64-linux-gnu g++-arm-linux-gnueabihf \
    g++-mingw-w64-x86-64-posix wine wine64 googletest libgtest-dev

for preset in debug release linux-aarch64-cross linux-armhf-cross windows-cross; do
    timeout 300 cmake --preset "$preset" -DDICE_BUILD_TESTS=ON >/dev/null
    timeout 900 cmake --build --preset "$preset" -j2 --target dice
done

# Wine as in the Windows stage, its server kept running between the starts, which makes each
# start quicker and so the seconds in which the builds seed easier to bring together.
use_wine_prefix "$PWD/build/windows-cross/wine-prefix"
trap end_wine_server EXIT
wine_first_start build/windows-cross/src/dice.exe
keep_wine_server

timeout 1200 python3 tests/end_to_end/same_rolls_test.py \
    native build/debug/src/dice -- \
    native-optimised build/release/src/dice -- \
    aarch64 build/linux-aarch64-cross/src/dice qemu-aarch64-static -- \
    armhf build/linux-armhf-cross/src/dice qemu-arm-static -- \
    --crlf windows build/windows-cross/src/dice.exe wine
