#!/usr/bin/python3
"""What the pseudo-terminal tests share: a shell on a fresh 80x24 pseudo-terminal of its own,
as a user at a keyboard has one, and a runner for a file of tests.

Each test starts a shell of its own, types the program's command line at it, and reads what
the program wrote both as a byte stream and as the screen a terminal would show (an emulated
one). Nothing here needs a terminal of its own: the pseudo-terminals are made by the tests.
Every wait has a deadline, so a program that hangs fails the test instead of stalling the run.

The shell is dash where the terminal's modes are checked: it never changes them itself, so
`stty -g` after the program shows exactly what the program left behind. bash is used where
a shell that does change the modes for its own line editing is the point.

The test files beside this one (*_test.py, each run as FILE PATH_TO_DICE [TEST_NAME...]) are
run one after another by scripts/stages/40-terminal.sh.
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

sys.dont_write_bytecode = True  # nothing left behind in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "shared"))
from console_window import render  # noqa: E402
from program_texts import ANOTHER, BANNER, CLEAR, HOW_MANY, MENU, NOTICE, PAUSE  # noqa: E402,F401

COLUMNS, LINES = 80, 24
# Longest wait for anything the program or the shell should show.
DEADLINE = 30.0
# How long the program must stay silent to count as waiting for the user.
QUIET = 0.6
SHELL_PROMPT = "READY> "
# The program's texts, from tools/shared/program_texts.json. The pause's line break comes with
# its key; the menu waits on its last line; the others by their first line.
PAUSE_PROMPT = PAUSE.rstrip("\n")
MENU_PROMPT = MENU.split("\n")[-1]
MENU_ROWS = render(MENU, COLUMNS)[0]
ANOTHER_CHOICE = ANOTHER.split("\n")[0]
ANOTHER_CHOICE_ROWS = render(ANOTHER, COLUMNS)[0][:-1]
NOTICE_LINE = NOTICE.split("\n")[0]
BANNER_ROWS = render(BANNER, COLUMNS)[0]
BANNER_END = BANNER.rstrip("\n").split("\n")[-1].strip()
HOW_MANY_LINE = HOW_MANY.rstrip("\n").rstrip()


def crlf(text):
    """The bytes of `text` as a terminal shows them: its line breaks as "\\r\\n"."""
    return text.replace("\n", "\r\n").encode()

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
        self.test.assertEqual(self.rows()[0], MENU_ROWS[0], self.dump())

    def wait_for_another_choice(self):
        self.wait_for(lambda: self.rows()[:4] == ANOTHER_CHOICE_ROWS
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
        terminal.wait_for_screen(BANNER_END)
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


def main(module):
    """Runs the tests of `module` (all, or those named after the program's path) on the
    program named first on the command line; a file that finds no test fails."""
    global DICE
    if len(sys.argv) < 2:
        sys.exit(module.__doc__)
    DICE = os.path.abspath(sys.argv[1])
    names = sys.argv[2:]
    loader = unittest.defaultTestLoader
    suite = loader.loadTestsFromNames(names, module) if names else loader.loadTestsFromModule(module)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    # A failing case of a table reports its test method once per failing row.
    failed = len({getattr(test, "test_case", test).id() for test, _ in result.failures + result.errors})
    passed = result.testsRun - failed - len(result.skipped)
    name = os.path.basename(module.__file__)
    print(f"{name}: {passed} passed, {failed} failed, {len(result.skipped)} skipped")
    if result.testsRun == 0:
        print(f"{name}: no test found", file=sys.stderr)
    # A skipped test checked nothing, so the suite does not pass with one.
    sys.exit(0 if result.testsRun > 0 and result.wasSuccessful() and not result.skipped else 1)
