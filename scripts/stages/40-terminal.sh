# Plays the debug build in pseudo-terminals that the suite makes itself, as a user at a
# keyboard: pauses, clears, typed-ahead input, end of input, signal keys and job control,
# with the terminal's modes compared before and after. Needs no terminal of its own, so it
# runs the same under CI. Debian's own Python, since another one may come first on PATH.
# shellcheck shell=bash
. "$(dirname "${BASH_SOURCE[0]}")/../stage_alone.sh"

ensure_packages python3 python3-pexpect python3-pyte dash bash coreutils

# The suite plays the debug build and preloads a test aid built with the tests, whatever an
# earlier run left configured in that folder.
cmake --preset debug -DDICE_BUILD_TESTS=ON
cmake --build --preset debug --target dice signal_in_terminal_change

# Every test file in tests/terminal, each named for what it checks; each fails when it finds
# no test, and the stage fails when any file fails or none is found. Every wait in the suite
# has a deadline of its own; the timeout around each file catches anything else.
files=(tests/terminal/*_test.py)
[ -e "${files[0]}" ] || { echo "terminal: no test file in tests/terminal" >&2; exit 1; }
failed=()
for file in "${files[@]}"; do
    timeout --kill-after=10 600 /usr/bin/python3 "$file" build/debug/src/dice || failed+=("$file")
done
if [ "${#failed[@]}" -gt 0 ]; then
    echo "terminal: failed: ${failed[*]}" >&2
    exit 1
fi
echo "terminal: ${#files[@]} test files passed"
