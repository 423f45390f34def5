#!/usr/bin/python3
"""The dialogue at a terminal: pauses that take one whole key press and leave the answers
typed with it, screens cleared, answers typed ahead.

Usage: dialogue_test.py PATH_TO_DICE [TEST_NAME...]
"""

import os
import re
import sys
import time

sys.dont_write_bytecode = True  # nothing left behind in the source tree
from pseudo_terminal import (  # noqa: E402 (after dont_write_bytecode, to leave none)
    ANOTHER_CHOICE, ANOTHER_CHOICE_ROWS, BANNER, BANNER_END, BANNER_ROWS, COLUMNS, MENU_PROMPT,
    MENU_ROWS, NOTICE_LINE, PAUSE, PAUSE_PROMPT, PROGRAM, SHELL_PROMPT, TerminalTestCase, crlf,
    main,
)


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
                         [NOTICE_LINE, "", PAUSE_PROMPT.rstrip()], terminal.dump())
        terminal.assert_quiet("the notice's pause")

        # The banner on an empty screen, its long line wrapped at the 80th column.
        terminal.type("x")
        terminal.wait_for_screen(BANNER_END)
        terminal.wait_for_pause()
        self.assertIn(b"\x1b[H\x1b[2J\x1b[3J", terminal.since_mark())
        self.assertFalse(terminal.on_screen(SHELL_PROMPT) or terminal.on_screen(NOTICE_LINE),
                         "the clear leaves nothing of the screen before it\n" + terminal.dump())
        # Its first row holds one blank, which no screen shows: the bytes do.
        self.assertIn(b"\x1b[3J" + crlf(BANNER[:40]), terminal.since_mark())
        # Row by row as the 80 columns wrap it: the long line fills its row up to the fifth of
        # the six blanks after THIS, so that its second row begins with the sixth.
        self.assertEqual(terminal.rows()[:19], BANNER_ROWS[:18] + [PAUSE_PROMPT.rstrip()], terminal.dump())
        self.assertEqual(terminal.screen.display[14], BANNER_ROWS[14].ljust(COLUMNS))
        self.assertEqual(terminal.cursor(), (18, len(PAUSE_PROMPT)))
        # The key pressed at the notice's pause was not echoed.
        self.assertFalse(terminal.on_screen("ENTER>x"))

        # The menu on an empty screen, waiting right after its prompt's last blank.
        terminal.type("x")
        terminal.wait_for_menu()
        self.assertEqual(terminal.rows()[1:12], MENU_ROWS[1:12])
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
        self.assertFalse(terminal.on_screen(ANOTHER_CHOICE_ROWS[2] + "1"))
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
        self.assertRegex(output, rb"You Rolled A (\d+)\r\n" + re.escape(crlf(PAUSE)))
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
        terminal.wait_for_screen(BANNER_END)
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
                                  and terminal.rows()[:4] == ANOTHER_CHOICE_ROWS
                                  and terminal.cursor() == (5, 0), "the question after the percentile roll")
                terminal.assert_quiet("the question after the pause that took the 2")
                terminal.type("2\r")
                terminal.wait_for_shell()
                self.assertEqual(terminal.exit_status(), 0)


if __name__ == "__main__":
    main(sys.modules[__name__])
