#!/usr/bin/python3
"""The terminal's modes left as they were found: at the end of input, after a signal key, with
a signal inside the program's own changes to them, and when the reader has gone.

One test preloads libsignal_in_terminal_change.so, built beside the program in the tests'
folder (tests/terminal of the build), to raise a signal inside the program's terminal changes.

Usage: terminal_modes_test.py PATH_TO_DICE [TEST_NAME...]
"""

import os
import re
import signal
import sys
import time

sys.dont_write_bytecode = True  # nothing left behind in the source tree
import pseudo_terminal  # noqa: E402
from pseudo_terminal import (  # noqa: E402 (after dont_write_bytecode, to leave none)
    BANNER_END, HOW_MANY_LINE, MENU_PROMPT, NOTICE_LINE, PROGRAM, SHELL_PROMPT, TerminalTestCase,
    main,
)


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
                        terminal.wait_for_screen(HOW_MANY_LINE)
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
                    terminal.wait_for_screen(BANNER_END)
                    terminal.wait_for_pause()
                    terminal.type("x")
                then(terminal, modes)

    def run_with_signal_in_terminal_change(self, terminal, number, call, after, then=None):
        """Starts the program with the preloaded tcsetattr raising `number` at its call
        `call` (after the change if `after`), and `then`, if given, after the next call."""
        preload = os.path.join(os.path.dirname(pseudo_terminal.DICE), os.pardir, "tests", "terminal",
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

    def test_a_reader_that_has_gone_ends_the_program(self):
        # head takes the first three lines, the notice and its pause, and goes. The next
        # screens have nobody to read them: the write that finds the pipe closed ends the
        # program by SIGPIPE, whichever pause it had reached, with the terminal as it was.
        terminal = self.terminal(shell="bash")
        modes = terminal.stty()
        terminal.run(PROGRAM + " | head -n 3; echo @@STATUS ${PIPESTATUS[0]}")
        terminal.wait_for_text(NOTICE_LINE)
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
        terminal.wait_for_screen(BANNER_END)
        terminal.wait_for_pause()
        terminal.type("x")
        terminal.wait_for_menu()
        self.end_with_ctrl_d(terminal)
        self.assertEqual(terminal.stty(), modes)


if __name__ == "__main__":
    main(sys.modules[__name__])
