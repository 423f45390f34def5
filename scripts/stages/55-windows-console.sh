# Plays dice.exe in Wine's own console window, the counterpart of the Windows console host,
# on a virtual X display that the test starts itself, and checks every screen by reading the
# console's buffer back. Runs after 50-windows, whose build folder and Wine configuration it
# shares.
# shellcheck shell=bash
. "$(dirname "${BASH_SOURCE[0]}")/../stage_alone.sh"

ensure_packages g++-mingw-w64-x86-64-posix wine wine64 googletest xvfb xdotool python3

use_wine_prefix "$PWD/build/windows-cross/wine-prefix"
# The test starts a Wine server for its own display and ends it; this ends the one of the
# first start below, should the test not come to run.
trap end_wine_server EXIT

# The test's helper is a test target: built whatever an earlier configure chose.
timeout 300 cmake --preset windows-cross -DDICE_BUILD_TESTS=ON
timeout 900 cmake --build --preset windows-cross -j2 --target dice screen_reader real_console_tests
build=build/windows-cross

wine_first_start "$build/src/dice.exe"

# Every step of the test has a deadline of its own; this only ends a run that hangs, and
# leaves a loaded machine the minutes that a whole run can take there.
timeout 600 python3 tests/windows/console_window_test.py "$build/src/dice.exe" \
    "$build/tests/screen_reader.exe" "$build/tests/real_console_tests.exe"
