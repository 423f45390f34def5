#!/usr/bin/env bash
# Output that can no longer be written, by Windows's rules: with endless input the program
# still ends at once, with status 1, silently when the reader of its pipe has gone and with
# the cause on standard error otherwise.
#
# usage: output_failure_test.sh PROGRAM [RUNNER...]
#   RUNNER, when given, starts the program (for instance `wine`).
set -uo pipefail

program=$1
shift
runner=("$@")
case_timeout=${CASE_TIMEOUT:-30}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passes=0

# check NAME PIPELINE EXPECTED_ERRORS: runs PIPELINE, a bash command line in which "$@" is
# the program with its runner and $errors the file for its standard error, in a session of
# its own that is ended whole at the deadline. The program must end with status 1 and write
# exactly EXPECTED_ERRORS to standard error.
check() {
    local name=$1 pipeline=$2 expected_errors=$3 status errors
    : >"$work/errors"
    errors="$work/errors" setsid --wait timeout -k 5 "$case_timeout" \
        bash -c "$pipeline"$'\nexit "${PIPESTATUS[1]}"' _ "${runner[@]}" "$program" </dev/null
    status=$?
    errors=$(cat -v "$work/errors")
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        echo "FAILED: $name: still running after $case_timeout s" >&2
    elif [ "$status" -ne 1 ]; then
        echo "FAILED: $name: exit status $status, expected 1" >&2
    elif [ "$errors" != "$(printf '%s' "$expected_errors" | cat -v)" ]; then
        echo "FAILED: $name: standard error is '$errors'" >&2
    else
        passes=$((passes + 1))
        echo "ok: $name"
        return
    fi
    failures=$((failures + 1))
}

# shellcheck disable=SC2016  # "$@" and $errors are for the bash that check starts to expand
{
    check "a reader that has gone ends the program without a word" \
        'yes 1 | "$@" 2>"$errors" | head -n 3 >/dev/null' ""
    check "a full disk ends the program with the cause" \
        'yes 1 | "$@" 2>"$errors" >/dev/full' $'dice: cannot write the output: No space left on device\r\n'
    check "a closed output ends the program with the cause" \
        'yes 1 | "$@" 2>"$errors" >&-' $'dice: cannot write the output: Bad file descriptor\r\n'
}

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ] && [ "$passes" -gt 0 ]
