# The released web page, opened from disk in chromium with every request refused, as a player
# opens it on a phone: it plays a roll, and asks for nothing (the driver fails on any request or
# error of the page).
# shellcheck shell=bash

# check_web_page PAGE: the released page file PAGE.
check_web_page() {
    local page=$1 name output
    name=$(basename "$page")
    quietly bash -c 'cd web && npm ci --no-audit --no-fund --loglevel=error'
    output=$(printf '8\n2\n' | timeout 120 node tests/web/driver.mjs --check-screens "$page") ||
        fail "$name does not play from disk: $output"
    grep -q 'You Rolled A ' <<<"$output" || fail "$name played no roll: $output"
    echo "$name: $(stat -c %s "$page") bytes; played a percentile roll from disk, asking for nothing"
}
