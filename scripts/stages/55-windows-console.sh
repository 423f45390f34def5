# Plays dice.exe in Wine's own console window, the counterpart of the Windows console host,
# on a virtual X display that the test starts itself, and checks every screen by reading the
# console's buffer back. Runs after 50-windows, whose build folder and Wine configuration it
# shares.
# shellcheck shell=bash
. "$(dirname "${BASH_SOURCE[0]}")/../stage_alone.sh"

ensure_packages g++-mingw-w64-x86-64-posix wine wine64 googletest xvfb xdotool python3

export WINEDEBUG=-all
export WINEPREFIX="$PWD/build/windows-cross/wine-prefix"
export WINEDLLOVERRIDES="mscoree,mshtml="

# The test starts a Wine server for its own display and ends it; this ends the one of the
# first start below, should the test not come to run.
trap 'timeout 30 wineserver -k >/dev/null 2>&1 || true' EXIT

# The test's helper is a test target: built whatever an earlier configure chose.
timeout 300 cmake --preset windows-cross -DDICE_BUILD_TESTS=ON
timeout 900 cmake --build --preset windows-cross -j2 --target dice screen_reader real_console_tests
build=build/windows-cross

# A first start in a fresh configuration sets it up, which takes a while: done here, under a
# timeout of its own, so the test's deadlines measure the program alone.
timeout 180 wine "$build/src/dice.exe" </dev/null >/dev/null

# Every step of the test has a deadline of its own; this only ends a run that hangs, and
# leaves a loaded machine the minutes that a whole run can take there.
timeout 600 python3 tests/windows/console_window_test.py "$build/src/dice.exe" \
    "$build/tests/screen_reader.exe" "$build/tests/real_console_tests.exe"
