# Plays a released program through a pipe: a roll of two six-sided dice, then no further choice.
# The program's texts come from tests/data/program_texts.json, as every test's do.
# shellcheck shell=bash

# shellcheck source=tests/program_texts.sh
. tests/program_texts.sh

# only_crlf FILE: whether every line of the file ends with CR LF, empty lines too.
only_crlf() {
    ! grep -q -v $'\r$' "$1"
}

# play PROGRAM [RUNNER...]: a whole session through a pipe, two six-sided dice and then quit.
# LINE_END=crlf expects Windows line ends throughout.
play() {
    local status=0 total
    printf '3 2 2' | timeout 120 "${@:2}" "$1" >"$scratch/out" 2>"$scratch/err" || status=$?
    [ "$status" -eq 0 ] || fail "$1 exited with status $status"
    [ ! -s "$scratch/err" ] || fail "$1 wrote to standard error: $(cat "$scratch/err")"
    tr -d '\r' <"$scratch/out" >"$scratch/text"
    grep -aq 'You picked 6 sided dice. ' "$scratch/text" || fail "$1 did not roll six-sided dice"
    total=$(grep -ao 'You Rolled A [0-9]*' "$scratch/text" | awk '{ print $NF }')
    if ! [[ $total =~ ^[0-9]+$ ]] || [ "$total" -lt 2 ] || [ "$total" -gt 12 ]; then
        fail "$1 rolled '$total' on two six-sided dice"
    fi
    grep -aqF -- "${another%%$'\n'*}" "$scratch/text" ||
        fail "$1 did not ask for another choice"
    if [ "${LINE_END:-lf}" = crlf ]; then
        only_crlf "$scratch/out" || fail "$1 wrote line ends without CR"
    else
        ! grep -q $'\r' "$scratch/out" || fail "$1 wrote a CR"
    fi
    echo "played: $1 rolled $total on two six-sided dice and exited 0"
}
