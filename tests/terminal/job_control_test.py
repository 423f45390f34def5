#!/usr/bin/python3
"""Job control at a pause: Ctrl-Z, bg and fg, a job started in the background, a stopped job
killed, and an orphaned job that must end.

Usage: job_control_test.py PATH_TO_DICE [TEST_NAME...]
"""

import os
import re
import signal
import sys

sys.dont_write_bytecode = True  # nothing left behind in the source tree
from pseudo_terminal import (  # noqa: E402 (after dont_write_bytecode, to leave none)
    BANNER_END, MENU_PROMPT, NOTICE_LINE, PAUSE_PROMPT, PROGRAM, SHELL_PROMPT, TerminalTestCase,
    main,
)


class JobControl(TerminalTestCase):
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
        terminal.wait_for_text(NOTICE_LINE)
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

    def the_first_pause_goes_on_after_fg(self, terminal):
        terminal.fg()
        # The pause goes on waiting ...
        terminal.assert_quiet("the pause after fg")
        # ... in its own mode: one key without Enter ends it, and is not echoed.
        terminal.type("q")
        terminal.wait_for_screen(BANNER_END)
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
        terminal.wait_for_screen(BANNER_END)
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


if __name__ == "__main__":
    main(sys.modules[__name__])
