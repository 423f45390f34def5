# The released web page, opened from disk in chromium with every request refused, as a player
# opens it on a phone: it plays a roll, and asks for nothing (the driver fails on any request or
# error of the page).
# shellcheck shell=bash

quietly bash -c 'cd web && npm ci --no-audit --no-fund --loglevel=error'
output=$(printf '8\n2\n' | timeout 120 node tests/web/driver.mjs --check-screens "$dist/$web_page") ||
    fail "$web_page does not play from disk: $output"
grep -q 'You Rolled A ' <<<"$output" || fail "$web_page played no roll: $output"
echo "$web_page: $(stat -c %s "$dist/$web_page") bytes; played a percentile roll from disk, asking for nothing"
