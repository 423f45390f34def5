# Cross-builds dice.exe and the unit tests for 64-bit Windows, then runs the unit tests, the
# piped cases and a session on a terminal against dice.exe under Wine, and the Windows
# installer made from it under Wine's msiexec.
# shellcheck shell=bash
. "$(dirname "${BASH_SOURCE[0]}")/../stage_alone.sh"

ensure_packages g++-mingw-w64-x86-64-posix wine wine64 googletest tmux wixl msitools faketime \
    liblnk-utils groff-base python3

# The prefix that the windows-cross preset's ctest uses too; its server ends with the stage.
use_wine_prefix "$PWD/build/windows-cross/wine-prefix"
trap end_wine_server EXIT

timeout 300 cmake --preset windows-cross -DDICE_BUILD_TESTS=ON
timeout 900 cmake --build --preset windows-cross -j2
exe=build/windows-cross/src/dice.exe

wine_first_start "$exe"

timeout 600 ctest --preset windows-cross

# The console side, which no pipe reaches: a session on a terminal, with Wine's console.
timeout 300 bash tests/end_to_end/console_session_test.sh "$exe" wine

# The installer made from this dice.exe, installed, upgraded and removed by msiexec in a Wine
# configuration of its own.
timeout 900 bash tests/windows/msi_test.sh "$exe" data/dice.ico

# The transcript of a short session, shown for the log; the piped cases above check it.
printf '3 2 2' | timeout 60 wine "$exe" | od -c | tail -n 6
echo "dice.exe: $(stat -c %s "$exe") bytes, imports: $(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name/ {printf "%s ", $3}')"
