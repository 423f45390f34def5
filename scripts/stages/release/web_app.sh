# The released web app: one folder, dice-<version>-web-app/, with the files a static host
# needs and nothing else; its index.html is the web page with the app's head (manifest, icons,
# home-screen tags) and a policy that also lets in the page's own origin for those, the line
# that differs. Then served from 127.0.0.1 under a sub-path, installed and started with the
# host stopped, in chromium.
# shellcheck shell=bash
app_files="$runs/app"
rm -rf "$app_files" && mkdir -p "$app_files"
quietly unzip -q "$dist/$web_app" -d "$app_files"
app="$app_files/dice-$version-web-app"
listed=$(cd "$app_files" && find . -type f -printf '%P %M\n' | LC_ALL=C sort | tr '\n' ',')
expected_listing=""
for file in icons/apple-touch-icon.png icons/dice-192.png icons/dice-512.png \
    icons/dice-maskable-512.png icons/dice.svg index.html manifest.webmanifest service-worker.js; do
    expected_listing+="dice-$version-web-app/$file -rw-r--r--,"
done
[ "$listed" = "$expected_listing" ] || fail "$web_app holds '$listed', expected '$expected_listing'"
removed=$(diff "$dist/$web_page" "$app/index.html" | grep '^<' || true)
{ [ "$(grep -c '' <<<"$removed")" -eq 1 ] && grep -q 'Content-Security-Policy' <<<"$removed"; } ||
    fail "the app's index.html differs from $web_page beyond its policy and head: $removed"
grep -q "<meta name=\"dice-version\" content=\"$version\">" "$app/index.html" ||
    fail "the app's index.html is not of version $version"
output=$(DICE_WEB_TESTS="host stopped" timeout 300 node tests/web/app_test.mjs "$app" "$app" "$dist/$web_page") ||
    fail "$web_app does not start offline once installed: $output"
echo "$web_app: $(stat -c %s "$dist/$web_app") bytes; installed from 127.0.0.1 and played offline"
