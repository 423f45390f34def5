#!/usr/bin/env python3
"""Takes the README's pictures from real runs of the program: a to-hit roll that fumbles, in
the web page at desktop and at phone size, in xterm and in a Windows console window (Wine's
console host).

usage: screenshots.py --page PAGE_HTML --linux DICE --windows DICE_EXE
                      --reader SCREEN_READER_EXE --out FOLDER [--texts FOLDER]

The web page plays in headless chromium (tests/web/screenshot.mjs), its clock fixed on a second
whose first rolls are the picture's fumble; its screen is read back as text from its terminal.

Each run plays on a virtual X display of its own (Xvfb). Keys are typed with xdotool; what a
window shows is read back as text: xterm's from the tmux session that it shows, the console's
from its screen buffer by screen_reader.exe. A fumble is not left to chance: the program seeds
its generator from the clock's second, so the session opens with percentile rolls, learns that
second from them, then rolls a pool of exactly as many dice as it takes to bring the next
to-hit roll onto a fumble, and the fumble onto a critical hit of the melee table.

A picture is taken only while the screen holds the fumble, the same text before and after the
grab, and is written under a temporary name and renamed, so a failure never leaves a half-made
picture in place of a good one. With --texts, each picture's screen text is written there too,
for the screenshot stage to check (and, for the phone, the on-screen keys that the picture
shows whole). A step that fails (a browser, display, xterm, tmux or Wine that does not start,
a screen that never comes) is named, and the script exits 1.
"""

import argparse
import json
import os
import re
import shutil
import shlex
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing left behind in the source tree
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The program's texts, a model of its dice and a console window's driving, shared with the tests.
sys.path.insert(0, os.path.join(ROOT, "tools", "shared"))
from console_window import ConsoleWindowError, Screen, find_window as find_any_window  # noqa: E402
from console_window import render, start_display as start_x_server  # noqa: E402
from dice_model import Generator, between, melee, shows as dice_show, steps_to  # noqa: E402
from program_texts import (ANOTHER, BANNER, BONUS_QUESTION, FIRST_SCREENSHOT_SECOND,  # noqa: E402
                           FUMBLED, HOW_MANY, MENU, NOTICE, PAUSE, WEAPON_QUESTION)

STEP_TIMEOUT = float(os.environ.get("STEP_TIMEOUT", "30"))
OPENING_ROLLS = 4
MOST_OPENING_ROLLS = 20
# The picture's fumble, the same every time, as the faces of the dice the program draws for it:
# the to-hit roll's natural 1, the melee table's critical hit on a party member (a fumble roll
# of 15 to 17), 3 actions to retrieve the weapon, and damage done 2 times (a multiplier roll of
# 1 to 15).
PICTURED_FUMBLE = [(20, [1]), (20, between(15, 17)), (10, [3]), (20, between(1, 15))]
XTERM_PICTURE = "fumble-xterm.png"
WINDOWS_PICTURE = "fumble-windows-console.png"
# The web page's pictures and their sizes in CSS pixels: a laptop's window, and a phone held
# upright, played with taps on the on-screen keys, which its picture must show (a touch screen
# whose browser has full screen gets a key for it too).
WEB_PICTURES = (("fumble-web-desktop.png", "1280x800", False),
                ("fumble-web-phone.png", "390x844", True))
ON_SCREEN_KEYS = ["1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "\u232b", "Enter",
                  "Full screen"]
SCREENSHOT = os.path.join(ROOT, "tests", "web", "screenshot.mjs")


class Failure(Exception):
    """A step that failed; the message names it."""


def fail(step, reason):
    raise Failure(f"step '{step}': {reason}")


def fumble_screen(generator):
    """The screen of the fumble, from the generator just after the to-hit roll's natural 1."""
    return (FUMBLED + PAUSE + WEAPON_QUESTION + "2\n"
            + melee(generator.die(20), generator) + BONUS_QUESTION)


def run(step, command, **options):
    try:
        return subprocess.run(command, check=True, capture_output=True, text=True,
                              timeout=STEP_TIMEOUT, **options)
    except (OSError, subprocess.SubprocessError) as error:
        detail = getattr(error, "stderr", None) or ""
        fail(step, f"{' '.join(command)}: {error} {detail.strip()}")


class Processes:
    """Every process started here, each in a session of its own, ended as a group at the end."""

    def __init__(self):
        self.started = []

    def start(self, step, command, errors=subprocess.DEVNULL, **options):
        try:
            process = subprocess.Popen(command, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=errors,
                                       start_new_session=True, **options)
        except OSError as error:
            fail(step, f"{command[0]} cannot start: {error}")
        self.started.append(process)
        return process

    def end_all(self):
        for process in reversed(self.started):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                    process.wait(timeout=10)
                except (ProcessLookupError, subprocess.TimeoutExpired):
                    try:
                        os.killpg(process.pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                    process.wait()


def start_display(processes):
    """An X server of our own, never the user's (tools/shared/console_window.py)."""
    step = "start the X display (Xvfb)"
    try:
        server, display = start_x_server(STEP_TIMEOUT)
    except OSError as error:
        fail(step, f"Xvfb cannot start: {error}")
    except ConsoleWindowError as error:
        fail(step, str(error))
    processes.started.append(server)
    return display


def wait_for(step, look, check):
    """Looks until `check(screen)` gives None; fails with the last screen at the deadline."""
    deadline = time.monotonic() + STEP_TIMEOUT
    while True:
        screen = look()
        reason = check(screen)
        if reason is None:
            return screen
        if time.monotonic() >= deadline:
            fail(step, f"{reason}; the screen shows:\n" + "\n".join(f"|{row}|" for row in screen))
        time.sleep(0.2)


def shows(*texts):
    """A check that every text is on the screen, its lines on rows that follow each other."""

    def check(rows):
        joined = "\n".join(rows)
        for text in texts:
            block = "\n".join(render(text.strip("\n"), 1000)[0])
            if block not in joined:
                return f"no {block.splitlines()[0]!r} on the screen"
        return None

    return check


def shows_exactly(text, width):
    """A check that the screen holds `text` alone, from its top-left corner."""
    expected = render(text, width)[0]

    def check(rows):
        padded = list(rows) + [""] * max(0, len(expected) - len(rows))
        for number, wanted in enumerate(expected):
            if padded[number] != wanted:
                return f"row {number} is |{padded[number]}|, expected |{wanted}|"
        if any(padded[len(expected):]):
            return "rows below the expected text are not empty"
        return None

    return check


class Player:
    """Plays one session of the program in the window that has the focus: keys are typed with
    xdotool, and `look` gives the rows of its screen."""

    def __init__(self, name, environment, look, width):
        self.name = name
        self.environment = environment
        self.look = look
        self.width = width

    def type_text(self, text):
        xdotool(f"{self.name}: type", self.environment, "type", "--delay", "20", text)

    def key(self, name):
        xdotool(f"{self.name}: type", self.environment, "key", name)

    def answer(self, text):
        self.type_text(text)
        self.key("Return")

    def wait(self, what, check):
        return wait_for(f"{self.name}: {what}", self.look, check)

    def rolled(self, what):
        rows = self.wait(what, lambda rows: None if self._roll(rows) else "no roll shown yet")
        return self._roll(rows)

    @staticmethod
    def _roll(rows):
        for row in rows:
            match = re.fullmatch(r"You Rolled A (-?\d+)", row.strip())
            if match:
                return int(match.group(1))
        return None

    def to_the_menu(self):
        self.wait("the notice", shows(NOTICE))
        self.key("x")
        self.wait("the banner", shows(BANNER.strip(" \n").split("\n")[0]))
        self.key("space")
        self.wait("the menu", shows(MENU.rstrip()))

    def another_pass(self):
        self.key("space")
        self.wait("the another-choice question", shows(ANOTHER))
        self.answer("1")
        self.wait("the menu again", shows(MENU.rstrip()))

    def learn_seed(self, launched):
        """Percentile rolls until one second of those since the launch explains them all."""
        rolls = []
        while True:
            self.answer("8")
            rolls.append(self.rolled(f"percentile roll {len(rolls) + 1}"))
            self.another_pass()
            if len(rolls) < OPENING_ROLLS:
                continue
            now = int(time.time())
            seeds = [seed for seed in range(launched, now + 1)
                     if self._percentiles(seed, len(rolls)) == rolls]
            if len(seeds) == 1:
                generator = Generator(seeds[0])
                for _ in rolls:
                    generator.die(100)
                return generator
            if not seeds or len(rolls) >= MOST_OPENING_ROLLS:
                fail(f"{self.name}: learn the seed",
                     f"the percentile rolls {rolls} match {len(seeds)} of the seconds from "
                     f"{launched} to {now}")

    @staticmethod
    def _percentiles(seed, count):
        generator = Generator(seed)
        return [generator.die(100) for _ in range(count)]

    def fumble(self, generator):
        """Steers the next to-hit roll onto the picture's fumble, and plays it up to the bonus
        question. Returns the text that screen must hold."""
        draws = steps_to(generator.state, PICTURED_FUMBLE)
        if draws > 0:
            # A pool advances the generator by one draw per die, as rolling them one by one.
            self.answer("2")
            self.wait("the count question of a pool", shows(HOW_MANY))
            self.answer(str(draws))
            self.rolled(f"a pool of {draws} four-sided dice")
            self.another_pass()
            for _ in range(draws):
                generator.die(4)
        self.answer("1")
        generator.die(20)
        self.wait("the fumble", shows(FUMBLED.strip(), PAUSE.rstrip()))
        self.key("space")
        self.wait("the weapon question", shows(WEAPON_QUESTION))
        self.answer("2")
        text = fumble_screen(generator)
        self.wait("the fumble's result and the bonus question", shows_exactly(text, self.width))
        return text


def picture_of_a_fumble(player, launched, window, out, name, texts):
    """Plays the program, started at `launched` (whole seconds), onto the fumble, and takes the
    picture of its window."""
    player.to_the_menu()
    generator = player.learn_seed(launched)
    expected = player.fumble(generator)
    grab(player, expected, window, out, name, texts)


def grab(player, expected, window, out, name, texts):
    """The window as a PNG, taken while the screen holds `expected` before and after."""
    step = f"{player.name}: take the picture"
    check = shows_exactly(expected, player.width)

    def take(partial):
        player.wait("the screen before the picture", check)
        run(step, ["import", "-window", window, f"png:{partial}"], env=player.environment)
        return {name + ".txt": player.wait("the screen after the picture", check)}

    keep_picture(step, out, name, texts, take)


def keep_picture(step, out, name, texts, take):
    """Puts the picture that `take(path)` writes in `out` as `name`, optimised: under a
    temporary name until it is whole. `take` gives the texts to keep beside it, by file name,
    as lists of rows."""
    with tempfile.NamedTemporaryFile(dir=out, prefix=f".{name}.", suffix=".png",
                                     delete=False) as picture:
        partial = picture.name
    try:
        screens = take(partial)
        run(step, ["optipng", "-quiet", "-o5", "-strip", "all", partial])
        if texts:
            os.makedirs(texts, exist_ok=True)
            for file_name, rows in screens.items():
                with open(os.path.join(texts, file_name), "w", encoding="utf-8") as text:
                    text.write("\n".join(rows).rstrip("\n") + "\n")
        os.chmod(partial, 0o644)
        os.replace(partial, os.path.join(out, name))
    finally:
        if os.path.exists(partial):
            os.unlink(partial)
    print(f"screenshots: {os.path.join(out, name)} ({os.path.getsize(os.path.join(out, name))} bytes)")


def xdotool(step, environment, *arguments):
    run(step, ["xdotool", *arguments], env=environment)


def find_window(step, environment, name, process, errors=None):
    """The window of `process` named `name`, focused; `errors` is the file that holds what the
    process said, shown when it ends before its window comes."""
    try:
        return find_any_window(environment, name, process, STEP_TIMEOUT, errors)
    except (ConsoleWindowError, OSError, subprocess.SubprocessError) as error:
        fail(step, str(error))


# --- the Linux program in xterm ---------------------------------------------------------------

def xterm_fumble(program, environment, processes, out, texts, scratch):
    """dice in xterm, 80 by 24: xterm shows a tmux session that runs the program, so that the
    screen can be read back as text (tmux's status line is off, so xterm shows the program
    alone)."""
    socket = os.path.join(scratch, "tmux")
    tmux = ["tmux", "-S", socket, "-f", "/dev/null"]
    session_environment = dict(environment, TERM="xterm-256color")
    launched = int(time.time())
    run("start the program in tmux",
        [*tmux, "new-session", "-d", "-x", "80", "-y", "24", "-s", "dice", program],
        env=session_environment)
    try:
        run("start the program in tmux", [*tmux, "set-option", "-g", "status", "off"])
        title = "dice: roll to hit"
        said = os.path.join(scratch, "xterm.log")
        # tmux's own complaints go to the terminal, which shows them to nobody: to the log too.
        attach = " ".join(shlex.quote(word) for word in [*tmux, "attach", "-t", "dice"])
        with open(said, "w", encoding="utf-8") as errors:
            terminal = processes.start(
                "start xterm",
                ["xterm", "-geometry", "80x24", "-title", title, "-fa", "DejaVu Sans Mono",
                 "-fs", "11", "-bg", "#1d1f21", "-fg", "#e0e0e0", "-cr", "#e0e0e0", "+sb",
                 "-xrm", "XTerm*allowTitleOps: false",
                 "-e", "sh", "-c", f"{attach} 2>>{shlex.quote(said)}"],
                errors=errors, env=environment)
        window = find_window("start xterm", environment, title, terminal, said)

        def look():
            result = run("read the screen from tmux", [*tmux, "capture-pane", "-p", "-t", "dice"])
            return [row.rstrip(" ") for row in result.stdout.split("\n")][:24]

        picture_of_a_fumble(Player("xterm", environment, look, 80), launched, window, out,
                            XTERM_PICTURE, texts)
    finally:
        subprocess.run([*tmux, "kill-server"], capture_output=True, timeout=STEP_TIMEOUT)


# --- the Windows program in a console window ------------------------------------------------------

def windows_console_fumble(program, reader, environment, processes, out, texts):
    """dice.exe in Wine's console window, as a Windows user sees it; the screen is read back
    from the console's buffer by screen_reader.exe."""
    image = os.path.basename(program)
    wine = shutil.which("wine") or "wine"

    def wineserver(*arguments):
        subprocess.run(["wineserver", *arguments], capture_output=True, env=environment,
                       timeout=STEP_TIMEOUT)

    # A Wine server that already runs serves the display it started with: ours serves this one.
    wineserver("-k")
    wineserver("-w")
    launched = int(time.time())
    console = processes.start("start Wine's console window", ["wineconsole", program],
                              env=environment, cwd=os.path.dirname(program))
    try:
        window = find_window("start Wine's console window", environment, image, console)

        def look():
            result = subprocess.run([wine, reader, image], capture_output=True, encoding="utf-8",
                                    errors="replace", env=environment, timeout=STEP_TIMEOUT)
            if result.returncode != 0:
                return [f"(the console cannot be read: {result.stderr.strip()})"]
            screen = Screen(result.stdout)
            top = screen.window[1]
            return screen.rows[top:top + 25]

        picture_of_a_fumble(Player("console window", environment, look, 80), launched, window,
                            out, WINDOWS_PICTURE, texts)
    finally:
        wineserver("-k")
        wineserver("-w")


# --- the web page ---------------------------------------------------------------------------------

def fumbling_second():
    """The first second from FIRST_SCREENSHOT_SECOND on whose first rolls are the picture's
    fumble."""
    second = FIRST_SCREENSHOT_SECOND
    while not dice_show(second, PICTURED_FUMBLE):
        second += 1
    return second


def web_fumble(page, processes, out, texts, scratch, name, size, phone):
    """The page in headless chromium at `size`, its clock on a second that fumbles at once,
    played to the fumble's bonus question: by keys, or on a phone by taps."""
    step = f"web page at {size}: play to the fumble"
    second = fumbling_second()
    generator = Generator(second)
    generator.die(20)
    expected = render(fumble_screen(generator), 1000)[0]
    while expected and not expected[-1]:
        expected.pop()
    report = os.path.join(scratch, name + ".json")
    said = os.path.join(scratch, name + ".log")

    def take(partial):
        with open(said, "w", encoding="utf-8") as errors:
            browser = processes.start(step, ["node", SCREENSHOT, "--second", str(second),
                                             "--report", report, page, partial, size],
                                      errors=errors)
        try:
            status = browser.wait(timeout=4 * STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            fail(step, "no picture in time")
        with open(said, encoding="utf-8", errors="replace") as file:
            complaint = file.read().strip()
        if status == 3:
            fail("start the browser (chromium)", complaint)
        if status != 0:
            fail(step, f"status {status}: {complaint}")
        with open(report, encoding="utf-8") as file:
            seen = json.load(file)
        for moment in ("screenBefore", "screenAfter"):
            rows = seen[moment].split("\n")
            if rows != expected:
                fail(step, f"the screen ({moment}) is not the fumble; it shows:\n"
                     + "\n".join(f"|{row}|" for row in rows))
        if phone and seen["visibleKeys"] != ON_SCREEN_KEYS:
            fail(step, f"the picture shows the on-screen keys {seen['visibleKeys']} whole, "
                       f"not {ON_SCREEN_KEYS}")
        screens = {name + ".txt": rows}
        if phone:
            screens[name + ".keys.txt"] = seen["visibleKeys"]
        return screens

    keep_picture(step, out, name, texts, take)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--linux", required=True)
    parser.add_argument("--windows", required=True)
    parser.add_argument("--reader", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--texts")
    arguments = parser.parse_args()
    if not os.environ.get("WINEPREFIX"):
        parser.error("no WINEPREFIX: scripts/screenshots sets Wine up (use_wine_prefix in "
                     "scripts/lib.sh) and starts this")
    out = os.path.abspath(arguments.out)
    os.makedirs(out, exist_ok=True)
    processes = Processes()
    # A timeout around the script ends it with SIGTERM: the display and Wine still go.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(1))
    # Wine's settings come from scripts/screenshots (use_wine_prefix in scripts/lib.sh).
    environment = dict(os.environ)
    try:
        with tempfile.TemporaryDirectory(prefix="dice-screenshots.") as scratch:
            # The page first: it needs no display, and a browser that cannot start is told
            # before the long runs under X and Wine.
            for name, size, phone in WEB_PICTURES:
                web_fumble(os.path.abspath(arguments.page), processes, out, arguments.texts,
                           scratch, name, size, phone)
            environment["DISPLAY"] = start_display(processes)
            xterm_fumble(os.path.abspath(arguments.linux), environment, processes, out,
                         arguments.texts, scratch)
            windows_console_fumble(os.path.abspath(arguments.windows),
                                   os.path.abspath(arguments.reader), environment, processes,
                                   out, arguments.texts)
    except Failure as failure:
        print(f"screenshots: failed at {failure}", file=sys.stderr)
        return 1
    finally:
        processes.end_all()
    return 0


if __name__ == "__main__":
    sys.exit(main())
