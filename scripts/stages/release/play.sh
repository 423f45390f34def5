# Plays a released program through a pipe (play_through_pipe in scripts/lib.sh, which
# scripts/release plays its programs with too), and ends the release check when it does not.
# shellcheck shell=bash

# play PROGRAM [RUNNER...]: as play_through_pipe; LINE_END=crlf expects Windows line ends.
play() {
    play_through_pipe "$@" || fail "$1 does not play a session through a pipe"
}
