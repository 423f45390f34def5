#!/usr/bin/env python3
"""Plays dice.exe in Wine's own console window, as a Windows user sees it.

The program runs under `wineconsole` (the window of Wine's console host) on a virtual X
display of its own (Xvfb). Keys go to the window through xdotool; what the window shows is
read back from the console's screen buffer by screen_reader.exe, which attaches to the
program's console. Every check is on those rows and the cursor, scroll-back included.

usage: console_window_test.py DICE_EXE SCREEN_READER_EXE [CONSOLE_UNIT_TESTS_EXE]
The unit tests, when given, run first on the same display: under Wine a console needs one.
Wine's settings (WINEPREFIX and the like) come from the environment.
"""

import os
import re
import signal
import shutil
import subprocess
import sys
import time

STEP_TIMEOUT = float(os.environ.get("STEP_TIMEOUT", "20"))
# How long a screen must stay as it is to count as "the program still waits".
STILL_WAITING = 1.0

sys.dont_write_bytecode = True  # nothing left behind in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "shared"))
from console_window import ConsoleWindowError, Screen, find_window, render  # noqa: E402
from console_window import start_display as start_x_server  # noqa: E402
from program_texts import ANOTHER, BANNER, HOW_MANY, MENU, NOTICE  # noqa: E402
from program_texts import PAUSE as PAUSE_LINE  # noqa: E402

# What the pause shows while it waits: its line break comes with the key.
PAUSE = PAUSE_LINE.rstrip("\n")
SIX_SIDED = "You picked 6 sided dice. \n" + HOW_MANY

# A display or a window that did not come fails the case as any other failure does.
Failure = ConsoleWindowError


class Session:
    """dice.exe in a console window of its own, and the means to type and to look.

    `command`, when given, is what the window runs instead of dice.exe alone (in dice.exe's
    folder), and `owner` the image whose console is read: the window's title names it too.
    """

    def __init__(self, test, name, command=None, owner=None):
        self.test = test
        self.name = name
        self.owner = owner or test.image
        self.ended = False
        for image in {test.image, self.owner}:
            if test.image_runs(image):
                raise Failure(f"{image} of an earlier case still runs")
        # A session of its own, so that closing the case ends wineconsole and all it started.
        self.process = subprocess.Popen(
            ["wineconsole", *(command or [test.program])], stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=test.environment,
            cwd=os.path.dirname(test.program), start_new_session=True)
        self.window = self._find_window()

    def _find_window(self):
        return find_window(self.test.environment, re.escape(self.owner), self.process,
                           STEP_TIMEOUT)

    def keys(self, *names):
        self.test.xdotool("key", "--delay", "30", *names)

    def type(self, text):
        self.test.xdotool("type", "--delay", "0", text)

    def read(self):
        # On a loaded machine a start of the reader under Wine now and then ends with status 1
        # and nothing said, the program's console being there all along: a read that fails
        # is tried again, up to the step's deadline.
        deadline = time.monotonic() + STEP_TIMEOUT
        while True:
            result = subprocess.run([*self.test.wine, self.test.reader, self.owner],
                                    capture_output=True, encoding="utf-8", errors="replace",
                                    env=self.test.environment, timeout=STEP_TIMEOUT)
            if result.returncode == 0:
                break
            if time.monotonic() >= deadline:
                raise Failure(f"the screen could not be read (status {result.returncode}):"
                              f" {result.stderr.strip()}")
            print(f"  the screen could not be read (status {result.returncode}), trying again")
            time.sleep(0.2)
        screen = Screen(result.stdout)
        # Whatever the screen, a control character shown as text is the fault this suite
        # was written for: an escape sequence, or a form feed drawn as a glyph of its own.
        # The reader writes control characters as \xHH, and a backslash as \x5c.
        for number, row in enumerate(screen.rows):
            if re.search(r"\\x(?!5c)[0-9a-f]{2}", row) or "\u2190" in row or "\u2640" in row:
                raise Failure(f"a control character is on the screen, row {number}:\n{screen}")
        return screen

    def wait_for(self, what, check):
        """Reads the screen until `check` holds; fails with the last screen at the deadline."""
        deadline = time.monotonic() + STEP_TIMEOUT
        while True:
            screen = self.read()
            reason = check(screen)
            if reason is None:
                print(f"  ok: {what}")
                return screen
            if time.monotonic() >= deadline:
                raise Failure(f"{what}: {reason}\n{screen}")
            time.sleep(0.2)

    def wait_for_screen(self, what, text, pattern=None):
        """Waits until the whole buffer is `text` alone from the top-left corner, with the
        cursor where the text ends and the window at the top. `pattern`, when given, is a
        regular expression for row 0 whose first group is put in for "{}" in `text`."""

        def check(screen):
            expected_text = text
            if pattern is not None:
                match = re.fullmatch(pattern, screen.rows[0])
                if match is None:
                    return f"row 0 is not /{pattern}/"
                expected_text = text.format(match.group(1))
            rows, cursor = render(expected_text, screen.width)
            expected = rows + [""] * (screen.height - len(rows))
            for number, (row, wanted) in enumerate(zip(screen.rows, expected)):
                if row != wanted:
                    return f"row {number} is |{row}|, expected |{wanted}|"
            if screen.cursor != cursor:
                return f"the cursor is at {screen.cursor}, expected {cursor}"
            if screen.window[1] != 0:
                return f"the window shows rows from {screen.window[1]} on, not from the top"
            return None

        return self.wait_for(what, check)

    def still_shows(self, what, before):
        time.sleep(STILL_WAITING)
        after = self.read()
        if after.rows != before.rows or after.cursor != before.cursor:
            raise Failure(f"{what}: the screen changed from\n{before}\nto\n{after}")
        if self.process.poll() is not None:
            raise Failure(f"{what}: the program ended")
        print(f"  ok: {what}")

    def wait_for_end(self, what, seconds):
        try:
            self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise Failure(f"{what}: still running after {seconds} s\n{self.read()}") from None
        # The window's host is gone; the program must be too, not left behind without it.
        for image in {self.test.image, self.owner}:
            if self.test.image_runs(image):
                raise Failure(f"{what}: the window closed but {image} still runs")
        self.ended = True
        print(f"  ok: {what}")

    def close(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait()
        for image in {self.test.image, self.owner}:
            if not self.ended and self.test.image_runs(image):
                # So that the next case does not read this one's console.
                subprocess.run([*self.test.wine, "taskkill", "/f", "/im", image],
                               capture_output=True, env=self.test.environment,
                               timeout=STEP_TIMEOUT)


class Test:
    def __init__(self, program, reader):
        self.program = os.path.abspath(program)
        self.image = os.path.basename(program)
        self.reader = os.path.abspath(reader)
        self.wine = [shutil.which("wine") or "wine"]
        self.environment = dict(os.environ)
        self.passes = 0
        self.failures = 0

    def stop_wine_server(self):
        subprocess.run(["wineserver", "-k"], capture_output=True, env=self.environment,
                       timeout=STEP_TIMEOUT)
        subprocess.run(["wineserver", "-w"], capture_output=True, env=self.environment,
                       timeout=STEP_TIMEOUT)

    def image_runs(self, image):
        result = subprocess.run([*self.wine, self.reader, image], capture_output=True,
                                env=self.environment, timeout=STEP_TIMEOUT)
        return result.returncode != 2

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], check=True, env=self.environment,
                       timeout=STEP_TIMEOUT, stdout=subprocess.DEVNULL)

    def case(self, name, body, **session_options):
        session = None
        try:
            session = Session(self, name, **session_options)
            body(session)
        except (Failure, subprocess.SubprocessError, OSError) as failure:
            self.failures += 1
            print(f"FAILED: {name}: {failure}", file=sys.stderr)
        else:
            self.passes += 1
            print(f"ok: {name}")
        finally:
            if session is not None:
                session.close()


def to_the_menu(session):
    session.wait_for_screen("the notice", NOTICE + PAUSE)
    session.keys("x")
    session.wait_for_screen("the banner", BANNER + PAUSE)
    session.keys("space")
    session.wait_for_screen("the menu", MENU)


def whole_session(session):
    notice = session.wait_for_screen("the notice alone at the top", NOTICE + PAUSE)
    for modifier in ("shift", "ctrl", "alt"):
        session.keys(modifier)
        session.still_shows(f"{modifier} alone does not end the pause", notice)

    session.keys("x")
    session.wait_for_screen("a key shows the banner alone, nothing left of the notice",
                            BANNER + PAUSE)
    session.keys("space")
    session.wait_for_screen("the menu alone at the top", MENU)

    # The count typed ahead on the choice's line answers the next prompt with nobody typing.
    session.type("3 2")
    session.keys("Return")
    roll = session.wait_for_screen("3 2 Enter: only the result and the pause prompt",
                                   "You Rolled A {}\n" + PAUSE, r"You Rolled A (\d+)")
    total = int(re.fullmatch(r"You Rolled A (\d+)", roll.rows[0]).group(1))
    if not 2 <= total <= 12:
        raise Failure(f"two six-sided dice rolled {total}")

    # Had the "2" that ends this pause reached the number stream, it would answer the
    # closing question and end the program.
    session.keys("2")
    another = session.wait_for_screen("the pause's key is no answer", ANOTHER)
    session.still_shows("the closing question waits for its answer", another)

    session.type("1")
    session.keys("Return")
    session.wait_for_screen("another pass shows the menu alone", MENU)
    session.type("3")
    session.keys("Return")
    session.wait_for_screen("the count prompt alone", SIX_SIDED)

    # Leading zeros are plain zeros: enough of them scroll the window, so that the clear
    # after the answer has scroll-back to empty.
    session.type("0" * (roll.width * 30) + "4")

    def scrolled(screen):
        if screen.window[1] == 0:
            return "the window has not scrolled"
        return None

    session.wait_for("the long answer scrolls the window", scrolled)
    session.keys("Return")
    session.wait_for_screen("after a clear the whole buffer holds only the new screen",
                            "You Rolled A {}\n" + PAUSE, r"You Rolled A (\d+)")

    session.keys("Return")
    session.wait_for_screen("the closing question", ANOTHER)
    session.type("2")
    session.keys("Return")
    session.wait_for_end("answer 2 at the last question ends the program", STEP_TIMEOUT)


def answers_typed_ahead(session):
    """Keys typed right behind a pause's key stay in the console's queue, for the line editing
    of the next prompt: shown there, and removable with Backspace like any typed character.
    And of lines typed ahead, the pause takes the first character of the line after the one
    read, as the manual says."""
    session.wait_for_screen("the notice", NOTICE + PAUSE)
    session.keys("x")
    session.wait_for_screen("the banner", BANNER + PAUSE)
    session.type("b8")
    session.wait_for_screen("the 8 typed with the pause's key stands after the menu's prompt", MENU + "8")
    session.keys("BackSpace")
    session.wait_for_screen("Backspace removes it", MENU)
    # xdotool types a line end as Ctrl-J: Enter is a key of its own.
    session.type("8")
    session.keys("Return")
    session.type("2")
    session.keys("Return")
    # The 2's line end is the question's: an empty line, which answers nothing.
    another = session.wait_for_screen("the pause took the 2, and the question waits", ANOTHER + "\n")
    session.still_shows("the question after the pause that took the 2", another)
    session.type("2")
    session.keys("Return")
    session.wait_for_end("answer 2 at the last question ends the program", STEP_TIMEOUT)


def control_c_at_a_pause(session):
    session.wait_for_screen("the notice", NOTICE + PAUSE)
    session.keys("ctrl+c")
    session.wait_for_end("Ctrl-C at a pause ends the program", STEP_TIMEOUT)


def control_c_at_a_prompt(session):
    to_the_menu(session)
    session.keys("ctrl+c")
    session.wait_for_end("Ctrl-C at a prompt ends the program", STEP_TIMEOUT)


def control_z_at_a_prompt(session):
    to_the_menu(session)
    session.keys("ctrl+z", "Return")
    session.wait_for_end("Ctrl-Z then Enter at a prompt ends the program", STEP_TIMEOUT)


def piped_input_in_a_console(session):
    """`echo 3 2 2| dice.exe` typed at the command prompt: the answers come from a pipe, the
    screens go to the console, and nothing is erased. Each screen must start a row of its
    own, below the last one, with no form feed drawn between them."""

    def screens(rolled):
        return [("the notice", NOTICE + PAUSE), ("the banner", BANNER + PAUSE), ("the menu", MENU),
                ("the count prompt", SIX_SIDED), ("the roll", f"You Rolled A {rolled}\n" + PAUSE),
                ("the closing question", ANOTHER)]

    def check(screen):
        rolled = next((match.group(1) for row in screen.rows
                       if (match := re.fullmatch(r"You Rolled A (\d+)", row))), None)
        if rolled is None:
            return "no roll on the screen"
        start = 0
        for name, text in screens(rolled):
            # Laid out from the left edge: found only where the screen starts a row.
            block = render(text, screen.width)[0]
            found = next((row for row in range(start, len(screen.rows) - len(block) + 1)
                          if screen.rows[row:row + len(block)] == block), None)
            if found is None:
                return f"{name} does not start a row of its own below row {start}"
            start = found + len(block)
        # The program has ended and the command prompt is back, on a row of its own.
        if not any(re.fullmatch(r"[A-Z]:.*>", row) for row in screen.rows[start:]):
            return "no command prompt after the closing question"
        return None

    session.wait_for("every screen on rows of its own, below the one before", check)
    session.type("exit")
    session.keys("Return")
    session.wait_for_end("exit closes the window", STEP_TIMEOUT)


def start_display():
    try:
        return start_x_server(STEP_TIMEOUT)
    except OSError as error:
        raise Failure(f"Xvfb cannot start: {error}") from None


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    # A timeout around the test ends it with SIGTERM: the X server and Wine are still to
    # be stopped on the way out.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(1))
    test = Test(sys.argv[1], sys.argv[2])
    unit_tests = sys.argv[3] if len(sys.argv) == 4 else None
    try:
        display_server, display = start_display()
    except (Failure, OSError) as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    test.environment["DISPLAY"] = display
    try:
        # A Wine server that is already running serves the display it started with: ours
        # must be started for this one. It is ended again after the cases.
        test.stop_wine_server()
        return run_cases(test, unit_tests)
    finally:
        test.stop_wine_server()
        display_server.terminate()
        display_server.wait()


def run_unit_tests(test, program):
    try:
        result = subprocess.run([*test.wine, os.path.abspath(program)], stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, env=test.environment,
                                timeout=STEP_TIMEOUT * 3)
    except subprocess.TimeoutExpired:
        result = None
    if result is not None and result.returncode == 0 and "[  PASSED  ]" in result.stdout:
        test.passes += 1
        print(f"ok: {os.path.basename(program)}: "
              + result.stdout.strip().splitlines()[-1].strip())
    else:
        test.failures += 1
        report = "timed out" if result is None else result.stdout + result.stderr
        print(f"FAILED: {os.path.basename(program)}:\n{report}", file=sys.stderr)


def run_cases(test, unit_tests):
    if unit_tests is not None:
        run_unit_tests(test, unit_tests)
    test.case("a whole session, screen by screen", whole_session)
    test.case("answers typed ahead", answers_typed_ahead)
    test.case("Ctrl-C at a pause", control_c_at_a_pause)
    test.case("Ctrl-C at a prompt", control_c_at_a_prompt)
    test.case("Ctrl-Z then Enter at a prompt", control_z_at_a_prompt)
    # Wine has a command prompt of its own.
    test.case("piped input shown in a console window", piped_input_in_a_console,
              command=["cmd", "/k", f"echo 3 2 2| {test.image}"], owner="cmd.exe")
    print(f"{test.passes} passed, {test.failures} failed")
    return 0 if test.failures == 0 and test.passes > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
