#!/usr/bin/env bash
# Plays a short session on a real terminal, as a person would, through tmux: the pauses wait
# for a key, that key never becomes an answer, not even in part when it sends several
# characters, numbers typed ahead outlive a pause, clears empty the screen, and the program
# ends with status 0.
#
# usage: console_session_test.sh PROGRAM [RUNNER...]
#   RUNNER, when given, starts the program (for instance `wine`).
set -uo pipefail

program=$1
shift
runner=("$@")
step_timeout=${STEP_TIMEOUT:-30}
# A key that sends characters beyond ASCII is typed as UTF-8, which the terminal and the
# program's console must both read as such, whatever the caller's locale.
export LC_ALL=C.UTF-8

# A tmux server of our own, so the program gets this script's environment and nothing of a
# server the user may have running.
socket=dice-console-test-$$
session=dice
tmux_() { tmux -L "$socket" "$@"; }
trap 'tmux_ kill-server 2>/dev/null' EXIT

failures=0
passes=0
pass() {
    passes=$((passes + 1))
    echo "ok: $1"
}
fail() {
    failures=$((failures + 1))
    echo "FAILED: $1" >&2
    echo "--- screen:" >&2
    screen >&2
    echo "---" >&2
}

# The whole pane, scroll-back included.
screen() { tmux_ capture-pane -p -S - -t "$session"; }
on_screen() { screen | grep -qF -- "$1"; }

# wait_for TEXT: true once TEXT is on the screen, false when the step's time runs out.
wait_for() {
    local deadline=$((SECONDS + step_timeout))
    while ((SECONDS < deadline)); do
        on_screen "$1" && return 0
        sleep 0.2
    done
    return 1
}

# step NAME TEXT: passes when TEXT comes on the screen in time.
step() {
    if wait_for "$2"; then pass "$1"; else fail "$1: \"$2\" never came"; fi
}

# still_waiting NAME TEXT: a second on, TEXT has not come: the program waits for us.
still_waiting() {
    sleep 1
    if on_screen "$2"; then fail "$1: \"$2\" came without a key"; else pass "$1"; fi
}

# The lines of the program's texts looked for, as the pane shows them: without the blanks at
# their ends, which tmux does not keep.
. "$(dirname "$0")/../../tools/shared/program_texts.sh"
pause_line=${pause% $'\n'}
notice_line=${notice%%$'\n'*}
banner_end=${banner%$'\n\n'}
banner_end=${banner_end##*$'\n '}
menu_prompt=${menu##*$'\n'}
menu_prompt=${menu_prompt# }
menu_prompt=${menu_prompt% }
another_line=${another%%$'\n'*}
another_line=${another_line% }

command=$(printf '%q ' "${runner[@]}" "$program")
tmux_ new-session -d -s "$session" -x 100 -y 40 "$command; echo \"EXIT=\$?\"; sleep 60"

step "the notice and the first pause" "$pause_line"
still_waiting "the first pause waits for a key" "$banner_end"
tmux_ send-keys -t "$session" x
step "a key ends the pause" "$banner_end"
if on_screen "$notice_line"; then fail "the clear before the banner left the notice"; else pass "the clear before the banner"; fi

tmux_ send-keys -t "$session" Space
step "the menu after the banner's pause" "$menu_prompt"

# Choice, count and the closing answer typed ahead on one line: the answer 1 waits in the
# number stream while the pause takes its own key.
tmux_ send-keys -t "$session" "3 2 1" Enter
step "a pool of six-sided dice" "You Rolled A"
still_waiting "the pause after the roll waits for a key" "$another_line"
tmux_ send-keys -t "$session" q
step "the answer typed ahead outlives the pause and picks another pass" "$menu_prompt"

# Had the pause's key reached the number stream, "q8" would read as 0 and roll nothing.
tmux_ send-keys -t "$session" "8" Enter
step "the pause's key never became an answer" "You picked a Percentile dice."

# An emoji with a skin tone is one key: two characters beyond the basic plane, four UTF-16
# halves. Had the pause taken only the first, the rest would make the answer a word, read
# as 0, and the program would end.
tmux_ send-keys -t "$session" -l $'\U0001F44D\U0001F3FD'
tmux_ send-keys -t "$session" "1" Enter
step "an emoji ends a pause whole: the 1 typed after it shows the menu" "$menu_prompt"

tmux_ send-keys -t "$session" "8" Enter
step "the percentile roll" "You picked a Percentile dice."
tmux_ send-keys -t "$session" Enter
step "the closing question" "$another_line"
tmux_ send-keys -t "$session" "2" Enter
step "the answer 2 ends the program with status 0" "EXIT=0"

# Input piped, output the terminal: the pauses cannot wait, so the clears must not erase
# either, or the roll would be gone before anyone could read it.
session=piped
tmux_ new-session -d -s "$session" -x 100 -y 40 "printf '3 2 2' | $command; echo \"EXIT=\$?\"; sleep 60"
step "piped input: the program ends with status 0" "EXIT=0"
for text in "$notice_line" "$banner_end" "You Rolled A" "$another_line"; do
    if on_screen "$text"; then pass "piped input: \"$text\" still on the screen"; else fail "piped input: \"$text\" was erased"; fi
done

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
