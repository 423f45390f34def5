# The released web app: one folder, dice-<version>-web-app/, with the files a static host
# needs and nothing else; its index.html is the web page with the app's head (manifest, icons,
# home-screen tags) and a policy that also lets in the page's own origin for those, the line
# that differs, and without the page's wasm, which is dice.wasm beside it, byte for byte. Then
# served from 127.0.0.1 under a sub-path, installed and started with the host stopped, in
# chromium.
# shellcheck shell=bash

# check_web_app WORK APP_ZIP PAGE VERSION: the released web app APP_ZIP of VERSION, unpacked in
# the folder WORK, beside the released page PAGE.
check_web_app() {
    local work=$1 app_zip=$2 page=$3 version=$4 name app listed expected_listing file removed output
    name=$(basename "$app_zip")
    rm -rf "$work" && mkdir -p "$work"
    quietly unzip -q "$app_zip" -d "$work"
    app="$work/dice-$version-web-app"
    listed=$(cd "$work" && find . -type f -printf '%P %M\n' | LC_ALL=C sort | tr '\n' ',')
    expected_listing=""
    for file in dice.wasm icons/apple-touch-icon.png icons/dice-192.png icons/dice-512.png \
        icons/dice-maskable-512.png icons/dice.svg index.html manifest.webmanifest service-worker.js; do
        expected_listing+="dice-$version-web-app/$file -rw-r--r--,"
    done
    [ "$listed" = "$expected_listing" ] || fail "$name holds '$listed', expected '$expected_listing'"
    removed=$(diff "$page" "$app/index.html" | grep '^<' || true)
    if [ "$(grep -c '' <<<"$removed")" -ne 2 ] || ! grep -q 'Content-Security-Policy' <<<"$removed" ||
        ! grep -q '^< <script type="text/plain" id="dice-wasm">' <<<"$removed"; then
        fail "the app's index.html differs from $(basename "$page") beyond its policy, head and wasm: $removed"
    fi
    sed -n 's|^<script type="text/plain" id="dice-wasm">\(.*\)</script>$|\1|p' "$page" | base64 -d |
        cmp -s - "$app/dice.wasm" || fail "the app's dice.wasm is not the wasm inside $(basename "$page")"
    grep -q "<meta name=\"dice-version\" content=\"$version\">" "$app/index.html" ||
        fail "the app's index.html is not of version $version"
    output=$(DICE_WEB_TESTS="host stopped" timeout 300 node tests/web/app_test.mjs "$app" "$app" "$page") ||
        fail "$name does not start offline once installed: $output"
    echo "$name: $(stat -c %s "$app_zip") bytes; installed from 127.0.0.1 and played offline"
}
