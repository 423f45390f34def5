# Runs scripts/screenshots into a temporary folder, so that the script that makes the README's
# pictures cannot rot, and checks each picture by the text its screen held when it was taken
# (read back from the web page's terminal, from tmux and from the console's buffer, never by
# comparing pixels): the fumble that the script steers to, row by row, and on the phone the
# on-screen keys. Then bad input: a browser, display or Wine that cannot start is named, and the
# pictures already in place stay as they were.
# shellcheck shell=bash
. "$(dirname "${BASH_SOURCE[0]}")/../stage_alone.sh"

ensure_packages imagemagick file

scratch=$(mktemp -d "${TMPDIR:-/tmp}/dice-screenshots-stage.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "screenshot check failed: $*" >&2
    exit 1
}

scripts/screenshots "$scratch/images" --texts "$scratch/texts"

# The screen of the picture: the to-hit roll's fumble, resolved on the melee table, row by row
# on 80 columns, with the program's texts from tools/shared/program_texts.json.
python3 - >"$scratch/fumble.txt" <<'PYTHON'
import sys
sys.dont_write_bytecode = True
sys.path.insert(0, "tools/shared")
from console_window import render
from program_texts import BONUS_QUESTION, FUMBLED, PAUSE, WEAPON_QUESTION
rows = render(FUMBLED + PAUSE + WEAPON_QUESTION + "2\n"
              "You Hit a Party Member.  This is a Critical Hit.\n"
              "Damage Done Is 2 Times Rolled\n"
              "Take 3 Action(s) to Retrieve Your Weapon\n" + BONUS_QUESTION, 80)[0]
print("\n".join(rows).rstrip("\n"))
PYTHON

listed=$(find "$scratch/images" -mindepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')
pictures="fumble-web-desktop.png fumble-web-phone.png fumble-windows-console.png fumble-xterm.png"
[ "$listed" = "$pictures " ] || fail "the pictures' folder holds '$listed', not '$pictures' alone"
for picture in $pictures; do
    image="$scratch/images/$picture"
    file -b "$image" | grep -q '^PNG image data' || fail "$picture is no PNG: $(file -b "$image")"
    read -r width height colours < <(identify -format '%w %h %k\n' "$image")
    if [ "$width" -lt 380 ] || [ "$height" -lt 300 ]; then fail "$picture is only ${width}x$height"; fi
    [ "$colours" -gt 8 ] || fail "$picture has $colours colours: an empty window?"
    bytes=$(stat -c %s "$image")
    [ "$bytes" -le 65536 ] || fail "$picture is $bytes bytes, more than 64 KiB"
    diff "$scratch/fumble.txt" "$scratch/texts/$picture.txt" >"$scratch/difference" ||
        fail "$picture's screen is not the fumble:$(printf '\n'; cat "$scratch/difference")"
    echo "$picture: ${width}x$height, $bytes bytes, its screen the fumble row by row"
done
# On the phone, every on-screen key lies whole inside the picture.
printf '%s\n' 1 2 3 4 5 6 7 8 9 0 - $'\u232b' Enter 'Full screen' >"$scratch/keys.txt"
diff "$scratch/keys.txt" "$scratch/texts/fumble-web-phone.png.keys.txt" >"$scratch/difference" ||
    fail "the phone's picture does not show every on-screen key:$(printf '\n'; cat "$scratch/difference")"
echo "fumble-web-phone.png: the on-screen keys 0-9, -, backspace, Enter and Full screen whole in the picture"

# --- bad input ----------------------------------------------------------------------------------
# expect_failure STEP STUB PICTURE: scripts/screenshots, with STUB in place of a program that
# never starts, must fail naming STEP, and leave PICTURE, which it would write after that step
# (the pictures are taken in the order above), in its folder as it was.
mkdir -p "$scratch/kept" "$scratch/stubs"
cp "$scratch/images/fumble-web-desktop.png" "$scratch/images/fumble-windows-console.png" \
    "$scratch/kept/"
expect_failure() {
    local step=$1 stub=$2 picture=$3 status=0
    rm -f "$scratch/stubs"/*
    printf '#!/bin/sh\nexit 1\n' >"$scratch/stubs/$stub"
    chmod +x "$scratch/stubs/$stub"
    PATH="$scratch/stubs:$PATH" scripts/screenshots "$scratch/kept" >"$scratch/output" 2>&1 ||
        status=$?
    [ "$status" -ne 0 ] || fail "scripts/screenshots passed with no $stub:$(printf '\n'; cat "$scratch/output")"
    grep -qF "failed at step '$step'" "$scratch/output" ||
        fail "scripts/screenshots did not name the step '$step':$(printf '\n'; cat "$scratch/output")"
    cmp -s "$scratch/kept/$picture" "$scratch/images/$picture" ||
        fail "with no $stub, scripts/screenshots changed the picture that was in place"
    [ -z "$(find "$scratch/kept" -name '.*')" ] || fail "with no $stub, a temporary picture was left behind"
    echo "bad input: with no $stub, scripts/screenshots fails at '$step'; $picture stays"
}
expect_failure "start the browser (chromium)" chromium fumble-web-desktop.png
expect_failure "start the X display (Xvfb)" Xvfb fumble-windows-console.png
expect_failure "start Wine's console window" wineconsole fumble-windows-console.png
