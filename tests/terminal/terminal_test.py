#!/usr/bin/python3
"""Drives the built dice executable in a pseudo-terminal, as a user at a keyboard would.

Usage: terminal_test.py PATH_TO_DICE [TEST_NAME...]

Each test starts a shell of its own on a fresh 80x24 pseudo-terminal, types the program's
command line at it, and reads what the program wrote both as a byte stream and as the
screen a terminal would show (an emulated one). Nothing here needs a terminal of its own:
the pseudo-terminals are made by the tests. Every wait has a deadline, so a program that
hangs fails the test instead of stalling the run.

One test preloads libsignal_in_terminal_change.so, built beside the program in the tests'
folder (tests/terminal of the build), to raise a signal inside the program's terminal changes.

The shell is dash where the terminal's modes are checked: it never changes them itself, so
`stty -g` after the program shows exactly what the program left behind. bash is used where
a shell that does change the modes for its own line editing is the point.
"""

import os
import re
import shutil
import signal
import sys
import tempfile
import time
import unittest

import pexpect
import pyte

COLUMNS, LINES = 80, 24
# Longest wait for anything the program or the shell should show.
DEADLINE = 30.0
# How long the program must stay silent to count as waiting for the user.
QUIET = 0.6
SHELL_PROMPT = "READY> "
PAUSE_PROMPT = "Press any key to continue . . . "
MENU_PROMPT = " Please enter a number (1-8) "
ANOTHER_CHOICE = "Would You Like To Make Another Choice? "

DICE = None  # set from the command line
PROGRAM = "./dice"


class Terminal:
    """A shell on a pseudo-terminal, its screen, and everything it wrote."""

    def __init__(self, test, shell="dash", environment=None):
        self.test = test
        self.directory = tempfile.mkdtemp(prefix="dice-terminal-")
        env = {
            "PATH": "/usr/bin:/bin",
            "HOME": self.directory,
            "TERM": "xterm",
            "LANG": "C.UTF-8",
            "PS1": SHELL_PROMPT,
        }
        # None leaves a variable out.
        env.update(environment or {})
        env = {name: value for name, value in env.items() if value is not None}
        # A short command line, which no shell's line editor has to wrap.
        os.symlink(DICE, os.path.join(self.directory, "dice"))
        # Plain line editing: no bracketed-paste sequences around bash's prompt.
        with open(os.path.join(self.directory, "inputrc"), "w") as inputrc:
            inputrc.write("set enable-bracketed-paste off\n")
        env["INPUTRC"] = os.path.join(self.directory, "inputrc")
        if shell == "dash":
            command, arguments = "/usr/bin/dash", ["-i"]
        else:
            command, arguments = "/bin/bash", ["--norc", "--noprofile", "-i"]
        self.child = pexpect.spawn(command, arguments, env=env, cwd=self.directory,
                                   dimensions=(LINES, COLUMNS), preexec_fn=self.default_signals)
        self.screen = pyte.Screen(COLUMNS, LINES)
        self.stream = pyte.ByteStream(self.screen)
        self.log = bytearray()
        self.mark = 0
        self.wait_for(lambda: self.since_mark().endswith(SHELL_PROMPT.encode()), "the shell's prompt")

    @staticmethod
    def default_signals():
        """A user's shell starts with these at their defaults, and passes an ignored one on to
        the program. Python ignores SIGPIPE, and a suite started in the background of a shell
        without job control (`... &` in a script, a CI runner) inherits Ctrl-C and Ctrl-\\
        ignored: the program would then rightly keep them ignored."""
        for number in (signal.SIGPIPE, signal.SIGINT, signal.SIGQUIT):
            signal.signal(number, signal.SIG_DFL)

    def close(self):
        self.child.close(force=True)
        shutil.rmtree(self.directory, ignore_errors=True)

    # Reading -------------------------------------------------------------------------

    def pump(self, timeout):
        try:
            data = self.child.read_nonblocking(65536, timeout=timeout)
        except pexpect.TIMEOUT:
            return False
        except pexpect.EOF:
            time.sleep(timeout)
            return False
        self.log += data
        self.stream.feed(data)
        return True

    def since_mark(self):
        return bytes(self.log[self.mark:])

    def wait_for(self, condition, what):
        deadline = time.monotonic() + DEADLINE
        while not condition():
            if time.monotonic() > deadline:
                self.test.fail(f"gave up waiting for {what}\n{self.dump()}")
            self.pump(0.05)

    def wait_for_text(self, text, what=None):
        self.wait_for(lambda: text.encode() in self.since_mark(), what or repr(text))

    def assert_quiet(self, what):
        """Nothing at all is written for a while: the program is waiting for the user."""
        before = len(self.log)
        deadline = time.monotonic() + QUIET
        while time.monotonic() < deadline:
            self.pump(0.05)
        self.test.assertEqual(bytes(self.log[before:]), b"", f"{what}: should wait, but wrote")

    # Typing --------------------------------------------------------------------------

    def type(self, keys):
        """Sends the bytes of key presses; what comes after this belongs to them."""
        self.pump(0)
        self.mark = len(self.log)
        self.child.send(keys.encode("latin-1") if isinstance(keys, str) else keys)

    def run(self, command_line):
        self.type(command_line + "\r")
        self.wait_for_text(command_line + "\r\n", "the shell to take the command")

    def stty(self):
        """The terminal's modes as `stty -g` prints them. The marker after them is split by
        quotes so that the echo of the typed command never matches it; with echo off (a
        program that left the terminal so) the command is not shown, and its output still is."""
        self.type('stty -g; echo @@"END"\r')
        found = re.compile(rb"(?:^|\n)([0-9a-f:]+)\r\n@@END\r\n")
        self.wait_for(lambda: found.search(self.since_mark()), "the output of stty -g")
        self.wait_for_shell()
        return found.search(self.since_mark()).group(1).decode()

    def fg(self):
        """Brings the stopped or background program back; the shell names it first."""
        self.run("fg")
        self.wait_for(lambda: re.search(rb"fg\r\n(.*\r\n)?\S*" + re.escape(PROGRAM.encode()) + rb"\s*\r\n",
                                        self.since_mark()), "fg to name the job")

    def wait_for_shell(self):
        """The program has ended: the shell's prompt stands after what was typed last."""
        self.wait_for(lambda: self.since_mark().endswith(SHELL_PROMPT.encode()), "the program to end")

    def exit_status(self):
        self.type('echo @@"STATUS" $?\r')
        self.wait_for(lambda: re.search(rb"@@STATUS (\d+)\r\n", self.since_mark()), "the exit status")
        status = int(re.search(rb"@@STATUS (\d+)\r\n", self.since_mark()).group(1))
        self.wait_for_shell()
        return status

    # The screen ----------------------------------------------------------------------

    def rows(self):
        return [row.rstrip() for row in self.screen.display]

    def cursor(self):
        return self.screen.cursor.y, self.screen.cursor.x

    def dump(self):
        rows = "\n".join(f"{index:2}|{row}" for index, row in enumerate(self.screen.display))
        return f"screen (cursor row {self.screen.cursor.y}, column {self.screen.cursor.x}):\n{rows}\n" \
               f"last bytes: {bytes(self.log[-400:])!r}"

    def on_screen(self, text):
        return any(text in row for row in self.screen.display)

    def wait_for_screen(self, text):
        self.wait_for(lambda: self.on_screen(text), f"{text!r} on the screen")

    def wait_for_pause(self):
        """The pause's prompt is shown in full with the cursor right after its last blank."""
        def paused():
            row, column = self.cursor()
            return self.screen.display[row][:column].endswith(PAUSE_PROMPT)
        self.wait_for(paused, "the pause's prompt with the cursor after it")

    def wait_for_menu(self):
        def at_menu():
            row, column = self.cursor()
            return self.screen.display[row][:column] == MENU_PROMPT
        self.wait_for(at_menu, "the menu's prompt with the cursor after it")
        self.test.assertEqual(self.rows()[0], "What kind of dice do you wish to roll?", self.dump())

    def wait_for_another_choice(self):
        self.wait_for(lambda: self.rows()[:4] == [ANOTHER_CHOICE.rstrip(), "", "1)    Yes", "2)    No"]
                      and self.cursor() == (4, 0), "the another-choice screen")


class TerminalTestCase(unittest.TestCase):
    def terminal(self, **options):
        terminal = Terminal(self, **options)
        self.addCleanup(terminal.close)
        return terminal

    def start(self, terminal):
        """Starts the program and answers its two start-up pauses."""
        terminal.run(PROGRAM)
        terminal.wait_for_pause()
        terminal.type("x")
        terminal.wait_for_screen("HAVE A NICE DAY!")
        terminal.wait_for_pause()
        terminal.type("x")
        terminal.wait_for_menu()


    def end_with_ctrl_d(self, terminal):
        """The end of input at a prompt: the program ends well."""
        terminal.type("\x04")
        terminal.wait_for_shell()
        self.assertEqual(terminal.exit_status(), 0)

    def end_at_a_pause(self, terminal):
        """At the next pause a key, then 2 at the question after it: the program ends well."""
        terminal.wait_for_pause()
        terminal.type("k")
        terminal.wait_for_another_choice()
        terminal.type("2\r")
        terminal.wait_for_shell()
        self.assertEqual(terminal.exit_status(), 0)

    def stop_at_the_first_pause(self, terminal):
        """Starts the program and stops it with Ctrl-Z at its first pause."""
        terminal.run(PROGRAM)
        terminal.wait_for_pause()
        terminal.type("\x1a")
        terminal.wait_for_shell()
        self.assertIn(b"Stopped", terminal.since_mark())


class Dialogue(TerminalTestCase):
    def test_a_whole_run_with_a_digit_key_at_the_pause(self):
        terminal = self.terminal()
        modes = terminal.stty()
        terminal.run(PROGRAM)

        # The notice starts below the command line: the first screen is not cleared.
        terminal.wait_for_pause()
        rows = terminal.rows()
        command_row = next(i for i, row in enumerate(rows) if row.endswith(PROGRAM))
        self.assertEqual(rows[command_row + 1:command_row + 4],
                         ["Please Press <ALT> + <ENTER>", "", PAUSE_PROMPT.rstrip()], terminal.dump())
        terminal.assert_quiet("the notice's pause")

        # The banner on an empty screen, its long line wrapped at the 80th column.
        terminal.type("x")
        terminal.wait_for_screen("HAVE A NICE DAY!")
        terminal.wait_for_pause()
        self.assertIn(b"\x1b[H\x1b[2J\x1b[3J", terminal.since_mark())
        self.assertFalse(terminal.on_screen(SHELL_PROMPT) or terminal.on_screen("<ALT>"),
                         "the clear leaves nothing of the screen before it\n" + terminal.dump())
        # Its first row holds one blank, which no screen shows: the bytes do.
        self.assertIn(b"\x1b[3J \r\n\r\n\r\n\r\n\r\n\r\n THIS PROGRAM", terminal.since_mark())
        screen = terminal.screen.display
        self.assertEqual(terminal.rows()[1:6], [""] * 5)
        self.assertEqual(screen[6].rstrip(), " THIS PROGRAM WILL BE USED TO SIMULATE DICE ROLLS FOR")
        self.assertTrue(screen[7].startswith(" ROLE PLAYING GAMES. "), terminal.dump())
        self.assertEqual(screen[13].rstrip(),
                         " FOR BODILY HARM, OR DEATH RESULTING FROM DISPUTES RESULTING FROM")
        # The long line fills the row up to the fifth of the six blanks after THIS ...
        self.assertEqual(screen[14],
                         " THE OUTPUT OF THIS PROGRAM.  IF YOU HAVE AN COMMENTS OR IDEAS TO MAKE THIS     ")
        # ... so that its second row begins with the sixth.
        self.assertTrue(screen[15].startswith(" PRODUCT BETTER, YOU CAN CONTACT ME AT "), terminal.dump())
        self.assertEqual(terminal.rows()[16:19], [" HAVE A NICE DAY!", "", PAUSE_PROMPT.rstrip()])
        self.assertEqual(terminal.cursor(), (18, len(PAUSE_PROMPT)))
        # The key pressed at the notice's pause was not echoed.
        self.assertFalse(terminal.on_screen("ENTER>x"))

        # The menu on an empty screen, waiting right after its prompt's last blank.
        terminal.type("x")
        terminal.wait_for_menu()
        self.assertEqual(terminal.rows()[1:12],
                         ["", " 1)   Roll to Hit", " 2)   4 sided", " 3)   6 sided", " 4)   8 sided",
                          " 5)   10 sided", " 6)   12 sided", " 7)   20 sided", " 8)   Percentile Dice",
                          "", MENU_PROMPT.rstrip()])
        terminal.assert_quiet("the menu's prompt")

        # `3 2` Enter: the pool runs with 2 dice and the pause waits.
        terminal.type("3 2\r")
        terminal.wait_for_pause()
        self.assertEqual(terminal.rows()[1], PAUSE_PROMPT.rstrip(), terminal.dump())
        total = re.fullmatch(r"You Rolled A (\d+)", terminal.rows()[0])
        self.assertTrue(total and 2 <= int(total.group(1)) <= 12, terminal.dump())
        terminal.assert_quiet("the pause after the roll")

        # Key `1` at the pause, then ` 2` Enter: the program ends. Had the 1 leaked into
        # the number stream, the answer would read 1 and the menu would come back.
        terminal.type("1")
        terminal.wait_for_another_choice()
        self.assertFalse(terminal.on_screen("1)    Yes1"))
        terminal.assert_quiet("the another-choice prompt")
        terminal.type(" 2\r")
        terminal.wait_for_shell()
        self.assertEqual(terminal.rows()[4], " 2", "the answer stays on the screen\n" + terminal.dump())
        self.assertEqual(terminal.exit_status(), 0)
        self.assertEqual(terminal.stty(), modes)

    def test_numbers_typed_ahead_survive_pauses_and_clears(self):
        terminal = self.terminal()
        self.start(terminal)

        # `9 1` Enter: no roll, the pause still waits, then the 1 answers the question.
        terminal.type("9 1\r")
        terminal.wait_for_pause()
        self.assertEqual(terminal.rows()[:2], [PAUSE_PROMPT.rstrip(), ""], terminal.dump())
        terminal.assert_quiet("the pause with a number typed ahead")
        terminal.type("k")
        terminal.wait_for_menu()
        self.assertIn(ANOTHER_CHOICE.encode(), terminal.since_mark())

        # Whole lines typed ahead: the percentile line, the pause's key and the answer, all
        # in the terminal before the program reads the first of them.
        terminal.type("8\rq 2\r")
        terminal.wait_for_shell()
        output = terminal.since_mark()
        self.assertRegex(output, rb"You Rolled A (\d+)\r\nPress any key to continue \. \. \. \r\n")
        self.assertEqual(terminal.exit_status(), 0)

    def test_keys_typed_while_the_program_is_busy_are_kept(self):
        terminal = self.terminal()
        self.start(terminal)
        # The largest pool keeps the program busy for a moment; the key for the pause after
        # it and the closing answer are already in the terminal while it rolls, and going
        # into the pause's mode must not throw them away.
        terminal.type("7 1073741824\rz 2\r")
        terminal.wait_for_shell()
        output = terminal.since_mark()
        self.assertRegex(output, rb"You Rolled A \d+\r\n" + re.escape(PAUSE_PROMPT.encode()))
        self.assertIn(ANOTHER_CHOICE.encode(), output)
        self.assertEqual(terminal.exit_status(), 0)

    def test_no_key_at_a_pause_leaks_into_the_next_answer(self):
        # After each key, `1` Enter must bring the menu back; a leaked byte would join the
        # answer into a word that is no number, and the program would end.
        keys = {
            "arrow up": "\x1b[A",
            "F1": "\x1bOP",
            "F5": "\x1b[15~",
            "F1 on the Linux console": "\x1b[[A",
            "Ctrl-F1 with a parameter": "\x1bO5P",
            "Ctrl-F1 with two parameters": "\x1bO1;5P",
            "Ctrl-arrow up": "\x1b[1;5A",
            "Alt-arrow up in rxvt": "\x1b\x1b[A",
            "Delete": "\x1b[3~",
            "a letter with an accent": "\u00e9".encode(),
            "a Chinese character": "\u4e2d".encode(),
            "Enter": "\r",
            "Ctrl-D": "\x04",
            "the space bar": " ",
            "Escape alone": "\x1b",
            # Broken keys end with the pause in typing; nothing waits for the rest.
            "a control sequence cut short": "\x1b[1;",
            "a character cut short": b"\xe4\xb8",
        }
        terminal = self.terminal()
        self.start(terminal)
        for name, key in keys.items():
            with self.subTest(key=name):
                terminal.type("9\r")
                terminal.wait_for_pause()
                terminal.type(key)
                terminal.wait_for_another_choice()
                terminal.type("1\r")
                terminal.wait_for_menu()
        # Keys and the next answer typed in one go: the key's end is found without taking
        # the bytes that follow it, even where they do not fit the key's own form.
        ahead = {
            "arrow up": b"\x1b[A",
            "F1 on the Linux console": b"\x1b[[A",
            "Ctrl-F1 with two parameters": b"\x1bO1;5P",
            "a lone Latin-1 letter": b"\xe9",
        }
        for name, key in ahead.items():
            with self.subTest(key=name, typed_ahead=True):
                terminal.type("9\r")
                terminal.wait_for_pause()
                terminal.type(key + b"1\r")
                terminal.wait_for_menu()
        terminal.type("9\r")
        self.end_at_a_pause(terminal)


    def test_a_key_press_that_sends_several_characters_is_one_key(self):
        # Each press comes in one write, as a terminal sends it. Had the pause taken only its
        # first character, the rest would join the `1` after it into a word that reads 0,
        # and the program would end instead of showing the menu.
        presses = {
            "thumbs up with a skin tone": "\U0001F44D\U0001F3FD".encode(),
            "a flag": "\U0001F1EB\U0001F1F7".encode(),
            "e with a combining accent": "e\u0301".encode(),
            "an input method's word": "\u306f\u3044".encode(),
            "an X10 mouse report": b"\x1b[M !!",
            "a control sequence of 43 bytes": b"\x1b[" + b"1;" * 20 + b"A",
            "an arrow in 8-bit form": b"\x9bA",
            "the end of a bracketed paste": b"\x1b[201~",
            "a colour report": b"\x1b]11;rgb:0000/0000/0000\x1b\\",
        }
        # An answer typed or pasted in the same burst as the press is no part of it, and a
        # sequence after the answer is no answer.
        cases = [(name, press, False) for name, press in presses.items()] + [
            (name, presses[name] + b"1\r", True)
            for name in ("thumbs up with a skin tone", "an input method's word", "an X10 mouse report")] + [
            ("a bracketed paste of the answer", b"\x1b[200~1\r\x1b[201~", True),
            ("the answer between two arrows", b"\x1b[A1\r\x1b[B", True)]
        for name, press, typed_ahead in cases:
            with self.subTest(press=name, typed_ahead=typed_ahead):
                # A program of its own for each press, so that one that fails ends only its row.
                terminal = self.terminal()
                self.start(terminal)
                terminal.type("9\r")
                terminal.wait_for_pause()
                if typed_ahead:
                    terminal.type(press)
                else:
                    terminal.type(press)
                    terminal.wait_for_another_choice()
                    terminal.type("1\r")
                terminal.wait_for_menu()
                # Nothing of the press is left to answer the menu.
                terminal.assert_quiet("the menu after the press")
                terminal.type("\x04")
                terminal.wait_for_shell()
                self.assertEqual(terminal.exit_status(), 0)


    def test_a_key_whose_bytes_come_a_few_milliseconds_apart_is_one_key(self):
        # Over ssh or on a loaded machine the bytes of an arrow key can arrive apart. Had the
        # pause ended at the Escape, "[A" would join the `1` after it into a word that is no
        # number, and the program would end instead of showing the menu.
        apart = 0.005
        # The two writes must land well inside the pause's wait for the rest of a key (25 ms).
        # A run where this machine held the test up for 12 ms or more proves nothing either
        # way: it is left unjudged, and played again in a fresh program.
        for attempt in range(10):
            terminal = self.terminal()
            self.start(terminal)
            terminal.type("9\r")
            terminal.wait_for_pause()
            # Written straight to the terminal: pexpect's send waits 50 ms before each write.
            terminal.type("")
            os.write(terminal.child.child_fd, b"\x1b")
            sent = time.monotonic()
            time.sleep(apart)
            os.write(terminal.child.child_fd, b"[A")
            if time.monotonic() - sent < 0.012:
                break
        else:
            self.fail("the machine never sent the two parts within 12 ms")
        terminal.wait_for_another_choice()
        terminal.type("1\r")
        terminal.wait_for_menu()
        self.end_with_ctrl_d(terminal)

    def test_a_key_typed_ahead_answers_the_next_pause(self):
        # `ab` in one burst at the notice's pause: a ends it, and b, a key typed ahead, ends
        # the banner's pause, as it would had it waited in the terminal.
        terminal = self.terminal()
        terminal.run(PROGRAM)
        terminal.wait_for_pause()
        terminal.type("ab")
        terminal.wait_for_menu()
        terminal.assert_quiet("the menu after the keys typed ahead")
        self.end_with_ctrl_d(terminal)

    def test_an_answer_typed_with_a_pauses_key_is_shown_when_the_prompt_takes_it(self):
        # `b8` in one burst at the banner's pause, as a fast typist or a paste sends it: b ends
        # the pause, and the 8 is shown after the menu's prompt, where a typed answer stands.
        terminal = self.terminal()
        terminal.run(PROGRAM)
        terminal.wait_for_pause()
        terminal.type("x")
        terminal.wait_for_screen("HAVE A NICE DAY!")
        terminal.wait_for_pause()
        terminal.type("b8")

        def prompt_shows(answer):
            row, column = terminal.cursor()
            return terminal.screen.display[row][:column] == MENU_PROMPT + answer

        terminal.wait_for(lambda: prompt_shows("8"), "the 8 after the menu's prompt")
        # The prompt has taken the 8 already: Backspace removes only what is typed after it.
        terminal.type("\x7f5")
        terminal.wait_for(lambda: prompt_shows("85"), "the 5 after the 8")
        terminal.type("\x7f\x7f")
        terminal.wait_for(lambda: prompt_shows("8"), "the 5 removed")
        terminal.assert_quiet("the 8 that stays")
        self.assertTrue(prompt_shows("8"), terminal.dump())
        terminal.type("\r")
        terminal.wait_for_screen("You picked a Percentile dice.")
        self.end_at_a_pause(terminal)

    def test_a_pause_after_lines_typed_ahead_takes_the_first_character_of_the_next(self):
        # The same rule whether the lines waited in the terminal or came in with an earlier
        # pause's key: after the percentile roll's line the pause takes the 2 of the next
        # line, and the question after it waits for its answer.
        pastes = {
            "8 2 at the menu": "8\r2\r",
            "through an earlier pause": "3\r2\rx\r1\r8\r2\r",
        }
        for name, paste in pastes.items():
            with self.subTest(paste=name):
                terminal = self.terminal()
                self.start(terminal)
                terminal.type(paste)
                # The line end of the 2's line is the next question's, shown as it takes it.
                terminal.wait_for(lambda: b"You picked a Percentile dice" in terminal.since_mark()
                                  and terminal.rows()[:4] == [ANOTHER_CHOICE.rstrip(), "", "1)    Yes", "2)    No"]
                                  and terminal.cursor() == (5, 0), "the question after the percentile roll")
                terminal.assert_quiet("the question after the pause that took the 2")
                terminal.type("2\r")
                terminal.wait_for_shell()
                self.assertEqual(terminal.exit_status(), 0)


class TerminalModes(TerminalTestCase):
    def test_end_of_input_at_a_prompt(self):
        # Ctrl-D where a number should start: status 0, and the shell's prompt on a line of its own.
        for prompt, typed in (("the menu", ""), ("the dice count", "3\r"), ("another choice", "0\r")):
            with self.subTest(prompt=prompt):
                terminal = self.terminal()
                modes = terminal.stty()
                self.start(terminal)
                if typed:
                    terminal.type(typed)
                    if prompt == "another choice":
                        terminal.wait_for_pause()
                        terminal.type("k")
                        terminal.wait_for_another_choice()
                    else:
                        terminal.wait_for_screen("How many dice do you want to roll?")
                row, column = terminal.cursor()
                terminal.type("\x04")
                terminal.wait_for_shell()
                self.assertEqual(terminal.cursor(), (row + 1, len(SHELL_PROMPT)), terminal.dump())
                self.assertEqual(terminal.rows()[row + 1], SHELL_PROMPT.rstrip())
                self.assertEqual(terminal.exit_status(), 0)
                self.assertEqual(terminal.stty(), modes)

    def test_modes_restored_after_a_signal_key(self):
        cases = (
            ("Ctrl-C during a pause", "pause", "\x03", 130),
            ("Ctrl-C during a read", "read", "\x03", 130),
            ("Ctrl-\\ during a pause", "pause", "\x1c", 131),
        )
        for name, where, key, status in cases:
            with self.subTest(case=name):
                terminal = self.terminal()
                modes = terminal.stty()
                terminal.run("ulimit -c 0")
                if where == "pause":
                    terminal.run(PROGRAM)
                    terminal.wait_for_pause()
                else:
                    self.start(terminal)
                terminal.type(key)
                terminal.wait_for_shell()
                self.assertEqual(terminal.exit_status(), status)
                self.assertEqual(terminal.stty(), modes)

    def test_a_signal_between_the_pauses_flag_and_its_terminal_change(self):
        # No keyboard can hit the moment between the flag the signal handlers read and the
        # terminal change that goes with it; a preloaded tcsetattr raises the signal there.
        # Calls 1 and 2 set and restore the first pause's mode, 3 and 4 the second's.
        def dies(terminal, modes, status):
            terminal.wait_for_shell()
            self.assertEqual(terminal.exit_status(), status)
            self.assertEqual(terminal.stty(), modes)

        def stops_then_goes_on(terminal, modes):
            terminal.wait_for_shell()
            self.assertIn(b"Stopped", terminal.since_mark())
            self.assertEqual(terminal.stty(), modes, "the modes while stopped")
            terminal.run("fg")
            terminal.wait_for_text(PROGRAM + "\r\n", "fg to name the job")
            terminal.wait_for_pause()
            terminal.assert_quiet("the banner's pause")
            terminal.type("x")
            terminal.wait_for_menu()
            goes_on_with_echo(terminal, modes)

        def goes_on_with_echo(terminal, modes):
            terminal.wait_for_menu()
            terminal.type("3 2")
            terminal.wait_for_screen(MENU_PROMPT + "3 2")
            terminal.type("\r")
            terminal.wait_for_pause()
            terminal.type("k")
            terminal.wait_for_another_choice()
            terminal.type("\x04")
            dies(terminal, modes, 0)

        cases = (
            # Ctrl-C as the pause sets its mode, and as it restores the terminal's.
            ("SIGINT after the key mode is set", signal.SIGINT, 1, True,
             lambda terminal, modes: dies(terminal, modes, 130)),
            ("SIGINT before the terminal is restored", signal.SIGINT, 2, False,
             lambda terminal, modes: dies(terminal, modes, 130)),
            # Ctrl-Z: the shell must get its terminal as it was.
            ("SIGTSTP before the terminal is restored", signal.SIGTSTP, 2, False, stops_then_goes_on),
            # A continue must not bring back the key mode of a pause that has ended.
            ("SIGCONT after the terminal is restored", signal.SIGCONT, 4, True, goes_on_with_echo),
        )
        for name, number, call, after, then in cases:
            with self.subTest(case=name):
                terminal = self.terminal()
                modes = terminal.stty()
                self.run_with_signal_in_terminal_change(terminal, number, call, after)
                if call > 1:
                    terminal.wait_for_pause()
                    terminal.type("x")
                if call > 2:
                    terminal.wait_for_screen("HAVE A NICE DAY!")
                    terminal.wait_for_pause()
                    terminal.type("x")
                then(terminal, modes)

    def run_with_signal_in_terminal_change(self, terminal, number, call, after, then=None):
        """Starts the program with the preloaded tcsetattr raising `number` at its call
        `call` (after the change if `after`), and `then`, if given, after the next call."""
        preload = os.path.join(os.path.dirname(DICE), os.pardir, "tests", "terminal",
                               "libsignal_in_terminal_change.so")
        self.assertTrue(os.path.exists(preload), f"{preload} is not built")
        os.symlink(os.path.abspath(preload), os.path.join(terminal.directory, "p.so"))
        terminal.run("ulimit -c 0")
        then_setting = f"DICE_TEST_THEN_SIGNAL={then.value} " if then else ""
        terminal.run(f"LD_PRELOAD=./p.so DICE_TEST_SIGNAL={number.value} DICE_TEST_SIGNAL_AT_CALL={call} "
                     f"DICE_TEST_SIGNAL_AFTER={int(after)} {then_setting}{PROGRAM}")

    def test_a_stop_or_a_continue_inside_the_ctrl_c_handler(self):
        # Ctrl-C at the first pause (after call 1 set the key mode), and a second signal right
        # after the handler has put the terminal back (call 2). Run inside the handler, a
        # continue, or a stop and its fg, would set the key mode again just before the death.
        for then in (signal.SIGCONT, signal.SIGTSTP):
            with self.subTest(then=then.name):
                terminal = self.terminal()
                modes = terminal.stty()
                self.run_with_signal_in_terminal_change(terminal, signal.SIGINT, 1, True, then)
                terminal.wait_for_shell()
                # Whether a stop comes first is up to the system: then fg lets the job end.
                if b"Stopped" in terminal.since_mark():
                    terminal.run("fg")
                    terminal.wait_for_shell()
                self.assertEqual(terminal.exit_status(), 128 + signal.SIGINT.value)
                self.assertEqual(terminal.stty(), modes)

    def test_an_orphaned_job_ends_instead_of_spinning(self):
        # A job whose parent has gone, in the background: nobody will ever bring it to the
        # foreground, and the system does not stop an orphaned job. It cannot wait for the
        # terminal: the pauses and the reads fail, and it ends, not loop for ever.
        terminal = self.terminal()
        modes = terminal.stty()
        go = os.path.join(terminal.directory, "go")
        terminal.run(f"( (while [ ! -e go ]; do sleep 0.05; done; exec {PROGRAM} </dev/tty) & echo @@PID $! )")
        found = re.compile(rb"@@PID (\d+)\r\n")
        terminal.wait_for(lambda: found.search(terminal.since_mark()), "the job's process")
        pid = int(found.search(terminal.since_mark()).group(1))
        self.addCleanup(self.end_if_running, pid)
        # The prompt comes once the subshell that started the job has ended: the job is
        # orphaned. Only then does it start the program.
        terminal.wait_for_shell()
        open(go, "w").close()
        terminal.wait_for_text("Please Press <ALT> + <ENTER>")
        terminal.wait_for(lambda: self.process_state(pid) in ("gone", "zombie"), f"the orphaned job {pid} to end")
        self.assertEqual(terminal.stty(), modes)

    @staticmethod
    def end_if_running(pid):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def test_kill_ends_a_job_stopped_at_a_pause(self):
        # bash sends the signal and then SIGCONT. The job is in the background then: had its
        # handler touched the terminal, the system would have stopped it again, for good.
        # (bash continues a job only for these two; any other signal waits for fg, as it
        # does for every stopped program.)
        for name in ("TERM", "HUP"):
            with self.subTest(signal=name):
                terminal = self.terminal(shell="bash")
                modes = terminal.stty()
                self.stop_at_the_first_pause(terminal)
                pid = self.job_pid(terminal)
                killed = len(terminal.log)
                terminal.run(f"kill -{name} %1")
                terminal.wait_for_shell()
                terminal.wait_for(lambda: self.process_state(pid) in ("gone", "zombie"),
                                  f"job {pid} to end")
                # The report must come before stty's output, not inside it. bash reports a
                # job's end once it has reaped it, and `jobs` alone, a builtin, may find the
                # dead job still listed as stopped: nothing made bash look. An external
                # command does: waiting for its child, bash reaps every child that has ended,
                # ours among them (ended already, as seen above), and `jobs` then reports it.
                terminal.run("/bin/true; jobs")
                terminal.wait_for_shell()
                report = {"TERM": b"Terminated", "HUP": b"Hangup"}[name]
                self.assertIn(report, bytes(terminal.log[killed:]), terminal.dump())
                self.assertEqual(terminal.stty(), modes)

    def test_a_signal_at_a_pause_in_the_foreground_restores_the_terminal(self):
        # `kill PID` and a hang-up, but also signals nobody expects. No interactive shell
        # mends the terminal after the program here: `sh -c` goes on.
        cases = (("TERM", signal.SIGTERM), ("HUP", signal.SIGHUP), ("USR1", signal.SIGUSR1),
                 ("ALRM", signal.SIGALRM), ("SEGV", signal.SIGSEGV))
        for name, number in cases:
            with self.subTest(signal=name):
                terminal = self.terminal()
                modes = terminal.stty()
                terminal.run("ulimit -c 0")
                terminal.run("sh -c 'echo @@SH $$; " + PROGRAM + "; echo @@STATUS $?'")
                terminal.wait_for_pause()
                shell = int(re.search(rb"@@SH (\d+)", terminal.since_mark()).group(1))
                os.kill(self.child_of(shell), number)
                terminal.wait_for(lambda: re.search(rb"@@STATUS (\d+)", terminal.since_mark()),
                                  "the program's status")
                status = int(re.search(rb"@@STATUS (\d+)", terminal.since_mark()).group(1))
                terminal.wait_for_shell()
                self.assertEqual(status, 128 + number.value)
                self.assertEqual(terminal.stty(), modes)

    @staticmethod
    def process_state(pid):
        """The state's word in /proc ("sleeping", "stopped", "zombie"), or "gone"."""
        try:
            with open(f"/proc/{pid}/status") as status:
                state = next(line for line in status if line.startswith("State:"))
        except (OSError, StopIteration):
            return "gone"
        return state.split("(")[-1].rstrip(")\n")

    def job_pid(self, terminal):
        terminal.type('echo @@PID $(jobs -p %1)\r')
        found = re.compile(rb"@@PID (\d+)\r\n")
        terminal.wait_for(lambda: found.search(terminal.since_mark()), "the job's process")
        pid = int(found.search(terminal.since_mark()).group(1))
        terminal.wait_for_shell()
        return pid

    def child_of(self, parent):
        """The one process whose parent is `parent`, found through /proc."""
        deadline = time.monotonic() + DEADLINE
        while time.monotonic() < deadline:
            for entry in os.listdir("/proc"):
                if entry.isdigit():
                    try:
                        with open(f"/proc/{entry}/stat") as stat:
                            fields = stat.read().rsplit(")", 1)[1].split()
                    except OSError:
                        continue
                    if int(fields[1]) == parent:
                        return int(entry)
            time.sleep(0.05)
        self.fail(f"no child of process {parent}")

    def test_a_reader_that_has_gone_ends_the_program(self):
        # head takes the first three lines, the notice and its pause, and goes. The next
        # screens have nobody to read them: the write that finds the pipe closed ends the
        # program by SIGPIPE, whichever pause it had reached, with the terminal as it was.
        terminal = self.terminal(shell="bash")
        modes = terminal.stty()
        terminal.run(PROGRAM + " | head -n 3; echo @@STATUS ${PIPESTATUS[0]}")
        terminal.wait_for_text("Please Press <ALT> + <ENTER>")
        status = re.compile(rb"@@STATUS (\d+)\r\n")
        # Each key ends one pause; the program has at most two to pass before it writes to
        # a pipe that head has closed.
        for _ in range(3):
            if status.search(bytes(terminal.log)):
                break
            terminal.type("x")
            deadline = time.monotonic() + 1.0
            while time.monotonic() < deadline and not status.search(bytes(terminal.log)):
                terminal.pump(0.05)
        terminal.wait_for(lambda: status.search(bytes(terminal.log)), "the program to end")
        self.assertEqual(int(status.search(bytes(terminal.log)).group(1)), 128 + signal.SIGPIPE.value)
        terminal.wait_for(lambda: bytes(terminal.log).endswith(SHELL_PROMPT.encode()), "the shell's prompt")
        self.assertEqual(terminal.stty(), modes)

    def test_a_signal_ignored_by_whoever_started_it_stays_ignored(self):
        terminal = self.terminal()
        modes = terminal.stty()
        # The shell ignores Ctrl-C and so, inherited, does the program it starts.
        terminal.run("trap '' INT")
        terminal.wait_for_shell()
        terminal.run(PROGRAM)
        terminal.wait_for_pause()
        terminal.type("\x03")
        terminal.assert_quiet("the pause after an ignored Ctrl-C")
        terminal.type("x")
        terminal.wait_for_screen("HAVE A NICE DAY!")
        terminal.wait_for_pause()
        terminal.type("x")
        terminal.wait_for_menu()
        self.end_with_ctrl_d(terminal)
        self.assertEqual(terminal.stty(), modes)

    def the_first_pause_goes_on_after_fg(self, terminal):
        terminal.fg()
        # The pause goes on waiting ...
        terminal.assert_quiet("the pause after fg")
        # ... in its own mode: one key without Enter ends it, and is not echoed.
        terminal.type("q")
        terminal.wait_for_screen("HAVE A NICE DAY!")
        self.assertFalse(terminal.on_screen("q"), terminal.dump())
        terminal.wait_for_pause()

    def test_ctrl_z_during_a_pause_then_fg(self):
        terminal = self.terminal()
        modes = terminal.stty()
        self.stop_at_the_first_pause(terminal)
        # While stopped, the shell has the terminal as it was.
        self.assertEqual(terminal.stty(), modes)
        self.the_first_pause_goes_on_after_fg(terminal)
        # Stopped and continued during a read, too: the read goes on with echo.
        terminal.type("x")
        terminal.wait_for_menu()
        terminal.type("\x1a")
        terminal.wait_for_shell()
        self.assertEqual(terminal.stty(), modes)
        terminal.fg()
        terminal.assert_quiet("the menu after fg")
        terminal.type("99")
        terminal.wait_for(lambda: terminal.screen.display[terminal.cursor()[0]][:terminal.cursor()[1]] == "99",
                          "the answer echoed")
        terminal.type("\r")
        self.end_at_a_pause(terminal)
        self.assertEqual(terminal.stty(), modes)

    def test_ctrl_z_at_a_pause_then_bg_then_fg(self):
        # Sent on with bg, the job stops again as soon as the pause reads from the terminal it
        # does not own. Back with fg, only the continue's handler can set the pause's mode
        # again: the stop's handler found the job in the background and left the terminal alone.
        terminal = self.terminal()
        modes = terminal.stty()
        self.stop_at_the_first_pause(terminal)
        pid = self.child_of(terminal.child.pid)
        terminal.run("bg")
        terminal.wait_for_shell()
        # Stopped again by its read, before fg: else fg might come first and find it running.
        terminal.wait_for(lambda: self.process_state(pid) == "stopped", f"job {pid} to stop at its read")
        self.assertEqual(terminal.stty(), modes)
        self.the_first_pause_goes_on_after_fg(terminal)
        terminal.type("x")
        terminal.wait_for_menu()
        self.end_with_ctrl_d(terminal)
        self.assertEqual(terminal.stty(), modes)

    def test_started_in_the_background_then_fg(self):
        # bash edits its command line with echo off; a program started with & must not take
        # that for the terminal's modes, or every later answer would be typed blind.
        terminal = self.terminal(shell="bash")
        modes = terminal.stty()
        terminal.run(PROGRAM + " &")
        started = len(terminal.log)
        # The job's first screen and the shell's next prompt come in either order.
        terminal.wait_for(lambda: PAUSE_PROMPT.encode() in terminal.since_mark()
                          and re.search(rb"\[1\] \d+\r\n(.*?)" + re.escape(SHELL_PROMPT.encode()),
                                        terminal.since_mark(), re.DOTALL),
                          "the job's pause and the shell's prompt")
        # The job stops at its pause, before it touches the terminal's modes.
        pid = self.child_of(terminal.child.pid)
        terminal.wait_for(lambda: self.process_state(pid) == "stopped", f"job {pid} to stop at its pause")
        terminal.assert_quiet("the pause of a job in the background")
        # bash reports the stop before a prompt once it has seen it: maybe already in the one
        # it showed right after starting the job. An external command makes bash look, as
        # waiting for that child it collects every child's change.
        terminal.run("/bin/true")
        terminal.wait_for_shell()
        self.assertIn(b"Stopped", bytes(terminal.log[started:]), terminal.dump())
        terminal.fg()
        terminal.assert_quiet("the pause after fg")
        terminal.type("x")
        terminal.wait_for_screen("HAVE A NICE DAY!")
        terminal.wait_for_pause()
        terminal.type("x")
        terminal.wait_for_menu()
        terminal.type("3 2")
        terminal.wait_for_screen(MENU_PROMPT + "3 2")
        terminal.type("\r")
        terminal.wait_for_pause()
        terminal.type("k")
        terminal.wait_for_another_choice()
        terminal.type(" 2")
        terminal.wait_for(lambda: terminal.rows()[4] == " 2", "the answer echoed")
        terminal.type("\r")
        terminal.wait_for_shell()
        self.assertEqual(terminal.exit_status(), 0)
        self.assertEqual(terminal.stty(), modes)


class OtherTerminals(TerminalTestCase):
    def test_no_terminal_type(self):
        # TERM unset says nothing against the clears: only "dumb" asks for form feeds.
        terminal = self.terminal(environment={"TERM": None})
        terminal.run(PROGRAM)
        terminal.wait_for_pause()
        terminal.type("x")
        terminal.wait_for_screen("HAVE A NICE DAY!")
        terminal.wait_for_pause()
        self.assertIn(b"\x1b[H\x1b[2J\x1b[3J", terminal.since_mark())
        self.assertNotIn(b"\x0c", terminal.since_mark())
        terminal.type("x")
        terminal.wait_for_menu()
        self.end_with_ctrl_d(terminal)

    def test_dumb_terminal(self):
        terminal = self.terminal(environment={"TERM": "dumb"})
        modes = terminal.stty()
        terminal.run(PROGRAM)
        start = terminal.mark
        terminal.wait_for_pause()
        terminal.assert_quiet("the notice's pause")
        terminal.type("x")
        terminal.wait_for_text("HAVE A NICE DAY!\r\n\r\n" + PAUSE_PROMPT)
        self.assertTrue(terminal.since_mark().startswith(b"\r\n\x0c \r\n"), terminal.since_mark()[:20])
        terminal.assert_quiet("the banner's pause")
        terminal.type("x")
        terminal.wait_for_text(MENU_PROMPT)
        terminal.type("3 2\r")
        terminal.wait_for_text(PAUSE_PROMPT)
        terminal.assert_quiet("the pause after the roll")
        terminal.type("1")
        terminal.wait_for_text("2)    No\r\n")
        terminal.type(" 2\r")
        terminal.wait_for_shell()
        written = bytes(terminal.log[start:])
        self.assertNotIn(b"\x1b", written)
        self.assertEqual(written.count(b"\x0c"), 5)
        self.assertEqual(terminal.exit_status(), 0)
        self.assertEqual(terminal.stty(), modes)

    def test_piped_input_with_the_output_on_the_terminal(self):
        # The pauses cannot wait for a key, so nothing may be erased: every screen of the
        # session stays, and the roll is still there when the program has ended.
        terminal = self.terminal()
        modes = terminal.stty()
        terminal.run("printf '3 2 2' | " + PROGRAM)
        terminal.wait_for_shell()
        written = terminal.since_mark()
        # A form feed would move down without going back to the left edge: every screen
        # would start where the last prompt ended.
        self.assertNotIn(b"\x1b", written)
        self.assertNotIn(b"\x0c", written)
        for first_line in (b" \r\n\r\n\r\n\r\n\r\n\r\n THIS PROGRAM", b"What kind of dice",
                           b"You picked 6 sided dice.", b"You Rolled A ", ANOTHER_CHOICE.encode()):
            self.assertIn(b"\r\n\r\n" + first_line, written)
        self.assertNotIn(b"\r\n\r\n\r\n" + b"What kind of dice", written)
        rows = terminal.rows()
        for first_line in ("You picked 6 sided dice.", "You Rolled A ", ANOTHER_CHOICE.rstrip()):
            self.assertTrue(any(row.startswith(first_line) for row in rows), terminal.dump())
        for text in ("Please Press <ALT> + <ENTER>", "HAVE A NICE DAY!", MENU_PROMPT,
                     "How many dice do you want to roll?", ANOTHER_CHOICE):
            self.assertIn(text.encode(), written)
        rows = terminal.rows()
        roll = next((row for row in rows if row.startswith("You Rolled A ")), None)
        self.assertTrue(roll and 2 <= int(roll[len("You Rolled A "):]) <= 12, terminal.dump())
        self.assertIn(ANOTHER_CHOICE.rstrip(), rows)
        self.assertEqual(terminal.exit_status(), 0)
        self.assertEqual(terminal.stty(), modes)

    def test_output_to_a_file_with_the_keyboard_on_the_terminal(self):
        terminal = self.terminal()
        modes = terminal.stty()
        path = os.path.join(terminal.directory, "out")
        terminal.run(PROGRAM + " > out")

        def written():
            with open(path, "rb") as file:
                return file.read()

        def wait_for_pauses(count):
            terminal.wait_for(lambda: os.path.exists(path) and written().count(PAUSE_PROMPT.encode()) == count
                              and written().endswith(PAUSE_PROMPT.encode()), f"pause {count} in the file")
            size = len(written())
            time.sleep(QUIET)
            self.assertEqual(len(written()), size, "the pause should wait for its key")

        wait_for_pauses(1)
        terminal.type("x")
        wait_for_pauses(2)
        terminal.type("x")
        terminal.wait_for(lambda: written().endswith(MENU_PROMPT.encode()), "the menu in the file")
        terminal.type("3 2\r")
        wait_for_pauses(3)
        terminal.type("1")
        terminal.wait_for(lambda: written().endswith(b"2)    No\n"), "the question in the file")
        terminal.type(" 2\r")
        terminal.wait_for_shell()
        self.assertEqual(terminal.exit_status(), 0)
        self.assertEqual(terminal.stty(), modes)
        # The typed numbers were echoed by the terminal; the pause keys were not.
        self.assertIn(b"3 2\r\n", terminal.log)
        self.assertNotIn(b"x", terminal.log[terminal.log.find(b"> out\r\n"):])
        output = written()
        self.assertTrue(output.startswith(b"Please Press <ALT> + <ENTER>\n\n" + PAUSE_PROMPT.encode()
                                          + b"\n\x0c \n\n\n\n\n\n THIS PROGRAM"), output[:80])
        self.assertNotIn(b"\x1b", output)
        self.assertRegex(output, rb"\x0cYou Rolled A \d+\n" + re.escape(PAUSE_PROMPT.encode()) + rb"\n\x0c"
                         + re.escape(ANOTHER_CHOICE.encode()) + rb"\n\n1\)    Yes\n2\)    No\n\Z")


def main():
    global DICE
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    DICE = os.path.abspath(sys.argv[1])
    module = sys.modules[__name__]
    names = sys.argv[2:]
    loader = unittest.defaultTestLoader
    suite = loader.loadTestsFromNames(names, module) if names else loader.loadTestsFromModule(module)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    # A failing case of a table reports its test method once per failing row.
    failed = len({getattr(test, "test_case", test).id() for test, _ in result.failures + result.errors})
    passed = result.testsRun - failed - len(result.skipped)
    print(f"terminal: {passed} passed, {failed} failed, {len(result.skipped)} skipped")
    # A skipped test checked nothing, so the suite does not pass with one.
    sys.exit(0 if result.wasSuccessful() and not result.skipped else 1)


if __name__ == "__main__":
    main()
