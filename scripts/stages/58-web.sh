# The web page in real browsers, in each of the three engines that people's browsers use:
# Chromium (Debian's chromium, headless, puppeteer-core over the DevTools protocol), Firefox
# (Debian's firefox-esr, headless, puppeteer-core over WebDriver BiDi) and WebKit (Debian's
# WebKitWebDriver driving MiniBrowser on an Xvfb display of the test's own, selenium-webdriver
# over W3C WebDriver); tests/web/engines.mjs is the one layer between the tests and the
# engines, and web/package-lock.json pins its npm packages (no browser is downloaded). The page
# is opened from disk with every request refused. In each engine: first the whole dialogue
# against the native program, the same-rolls session (to-hit rolls onto every row of both
# fumble tables, pools of every die up to 2147483647 dice, percentile rolls, answers typed
# ahead, non-numbers) on both, every screen of the page checked on the way; then the page's own
# tests (tests/web/page_test.mjs): keys at a pause, editing, pastes with real keys from the
# clipboard, a pasted megabyte, Alt+Enter, taps, Play again, a phone's size, copy with the
# clipboard's keys, keys that do nothing in an answer, the end screen that stays, Ctrl-C at a
# pause, the dark scroll bar and icon, a missing Fullscreen API, a long run of random keys, and
# the page with a screen reader, the keyboard alone (axe-core, announcements, Tab) and whole
# words on a phone.
# Before them, the page's pseudo-terminal session and its terminal in node
# (tests/web/pty_session_test.mjs, tests/web/text_screen_test.mjs).
# Then the web app (tests/web/app_test.mjs, Chromium over the DevTools protocol): two releases
# of it, made from the same page with two versions, hosted by the test from 127.0.0.1 under a
# sub-path; installed, started offline, updated, cut short, cleared, and in a standalone window
# at a phone's sizes under Xvfb. Then the app's offline start in each engine through the engine
# layer (tests/web/app_offline_test.mjs): a worker in control after one reload, and with the
# host stopped a reload and a page at the start URL play a roll.
# shellcheck shell=bash
. "$(dirname "${BASH_SOURCE[0]}")/../stage_alone.sh"

ensure_build_tools
ensure_packages chromium firefox-esr webkit2gtk-driver xvfb xdotool xclip python3
make_web_page . build/web-page/dice.html
# The page's pseudo-terminal session alone, in node with xterm-pty and no browser: the rules it
# holds for every line (web/src/pty_session.js); and the terminal it draws on, what it makes of
# what is written and the bytes of keys that type no text (web/src/text_screen.js).
timeout 120 node --disable-warning=MODULE_TYPELESS_PACKAGE_JSON tests/web/pty_session_test.mjs
timeout 120 node --disable-warning=MODULE_TYPELESS_PACKAGE_JSON tests/web/text_screen_test.mjs
timeout 300 cmake --preset program >/dev/null
timeout 900 cmake --build --preset program -j2 --target dice

# WebKitWebDriver has no --version: its package's version is WebKitGTK's.
engine_version() {
    case $1 in
        chromium) chromium --version 2>/dev/null ;;  # its wrapper script warns on stderr
        firefox) firefox-esr --version ;;
        webkit) echo "WebKitWebDriver (webkit2gtk-driver) $(dpkg-query -W -f='${Version}' webkit2gtk-driver)" ;;
    esac
}

web_failed=()
for engine in chromium firefox webkit; do
    echo "== the web page in $engine: $(engine_version "$engine")"
    started=$SECONDS
    if timeout 900 python3 tests/end_to_end/same_rolls_test.py \
        native build/program/src/dice -- \
        page build/web-page/dice.html node tests/web/driver.mjs --engine "$engine" --check-screens; then
        echo "$engine: the same-rolls session passed ($((SECONDS - started)) s)"
    else
        echo "$engine: the same-rolls session FAILED"
        web_failed+=("$engine same-rolls")
    fi
    started=$SECONDS
    if timeout 900 node tests/web/page_test.mjs --engine "$engine" build/web-page/dice.html; then
        echo "$engine: the page tests passed ($((SECONDS - started)) s)"
    else
        echo "$engine: the page tests FAILED"
        web_failed+=("$engine page tests")
    fi
done

make_web_app . build/web-app/first
node web/make_app.mjs build/web-page/dice.html next-release data build/web-app/second
if timeout 900 node tests/web/app_test.mjs build/web-app/first build/web-app/second build/web-page/dice.html; then
    echo "chromium: the web app tests passed"
else
    echo "chromium: the web app tests FAILED"
    web_failed+=("chromium web app")
fi
for engine in chromium firefox webkit; do
    started=$SECONDS
    if timeout 300 node tests/web/app_offline_test.mjs --engine "$engine" build/web-app/first; then
        echo "$engine: the web app's offline start passed ($((SECONDS - started)) s)"
    else
        echo "$engine: the web app's offline start FAILED"
        web_failed+=("$engine web app offline")
    fi
done
if [ ${#web_failed[@]} -gt 0 ]; then
    echo "the web page failed in: ${web_failed[*]}" >&2
    exit 1
fi
