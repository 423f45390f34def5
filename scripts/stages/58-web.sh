# The web page in a real browser: Debian's chromium, headless, driven by playwright-core from
# npm (web/package-lock.json pins it; it downloads no browser of its own), the page opened from
# disk with every request refused. First the whole dialogue against the native program: the
# same-rolls session (to-hit rolls onto every row of both fumble tables, pools of every die up
# to 2147483647 dice, percentile rolls, answers typed ahead, non-numbers) on both, every screen
# of the page checked on the way; then the page's own tests (tests/web/page_test.mjs): keys at
# a pause, editing, pastes, a pasted megabyte, Alt+Enter, taps, Play again, a phone with touch,
# paste and copy with the clipboard's keys, keys that do nothing in an answer, the end screen
# that stays, Ctrl-C at a pause, the dark scroll bar and icon, a missing Fullscreen API, and the
# page with a screen reader, the keyboard alone (axe-core, announcements, Tab) and whole words
# on a phone.
# Before them, the page's pseudo-terminal session in node (tests/web/pty_session_test.mjs).
# Then the web app (tests/web/app_test.mjs): two releases of it, made from the same page with
# two versions, hosted by the test from 127.0.0.1 under a sub-path; installed, started offline,
# updated, cut short, cleared, and in a standalone window at a phone's sizes under Xvfb.
# shellcheck shell=bash
. "$(dirname "${BASH_SOURCE[0]}")/../stage_alone.sh"

ensure_build_tools
ensure_packages chromium python3 xvfb
make_web_page . build/web-page/dice.html
# The page's pseudo-terminal session alone, in node with xterm-pty and no browser: the rules it
# holds for every line (web/src/pty_session.js).
timeout 120 node --disable-warning=MODULE_TYPELESS_PACKAGE_JSON tests/web/pty_session_test.mjs
timeout 300 cmake --preset program >/dev/null
timeout 900 cmake --build --preset program -j2 --target dice

timeout 900 python3 tests/end_to_end/same_rolls_test.py \
    native build/program/src/dice -- \
    page build/web-page/dice.html node tests/web/driver.mjs --check-screens
timeout 900 node tests/web/page_test.mjs build/web-page/dice.html

make_web_app . build/web-app/first
node web/make_app.mjs build/web-page/dice.html next-release data build/web-app/second
timeout 900 node tests/web/app_test.mjs build/web-app/first build/web-app/second build/web-page/dice.html
