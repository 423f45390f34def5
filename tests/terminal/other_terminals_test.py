#!/usr/bin/python3
"""Other terminals and redirections: no terminal type, a dumb terminal, piped input with the
output on the terminal, output to a file with the keyboard on the terminal.

Usage: other_terminals_test.py PATH_TO_DICE [TEST_NAME...]
"""

import os
import re
import sys
import time

sys.dont_write_bytecode = True  # nothing left behind in the source tree
from pseudo_terminal import (  # noqa: E402 (after dont_write_bytecode, to leave none)
    ANOTHER, ANOTHER_CHOICE, BANNER, BANNER_END, CLEAR, HOW_MANY_LINE, MENU_PROMPT, MENU_ROWS,
    NOTICE, NOTICE_LINE, PAUSE, PAUSE_PROMPT, PROGRAM, QUIET, TerminalTestCase, crlf, main,
)


class OtherTerminals(TerminalTestCase):
    def test_no_terminal_type(self):
        # TERM unset says nothing against the clears: only "dumb" asks for form feeds.
        terminal = self.terminal(environment={"TERM": None})
        terminal.run(PROGRAM)
        terminal.wait_for_pause()
        terminal.type("x")
        terminal.wait_for_screen(BANNER_END)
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
        terminal.wait_for_text(BANNER_END + "\r\n\r\n" + PAUSE_PROMPT)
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
        for first_line in (crlf(BANNER[:40]), MENU_ROWS[0].encode(),
                           b"You picked 6 sided dice.", b"You Rolled A ", ANOTHER_CHOICE.encode()):
            self.assertIn(b"\r\n\r\n" + first_line, written)
        self.assertNotIn(b"\r\n\r\n\r\n" + MENU_ROWS[0].encode(), written)
        rows = terminal.rows()
        for first_line in ("You picked 6 sided dice.", "You Rolled A ", ANOTHER_CHOICE.rstrip()):
            self.assertTrue(any(row.startswith(first_line) for row in rows), terminal.dump())
        for text in (NOTICE_LINE, BANNER_END, MENU_PROMPT, HOW_MANY_LINE, ANOTHER_CHOICE):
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
        self.assertTrue(output.startswith((NOTICE + PAUSE + CLEAR + BANNER[:40]).encode()), output[:80])
        self.assertNotIn(b"\x1b", output)
        self.assertRegex(output, re.escape(CLEAR.encode()) + rb"You Rolled A \d+\n"
                         + re.escape((PAUSE + CLEAR + ANOTHER).encode()) + rb"\Z")


if __name__ == "__main__":
    main(sys.modules[__name__])
