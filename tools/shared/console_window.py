"""A console window on a virtual X display, as the Windows console tests and the screenshots
drive one: an X server of their own, a window found by its title and focused for the keys
typed through xdotool, and the console's screen as screen_reader.exe reports it."""

import os
import select
import subprocess
import time


class ConsoleWindowError(Exception):
    """A display or a window that did not come; the message says which."""


class Screen:
    """One read of the console: buffer size, cursor, visible window and every row."""

    def __init__(self, report):
        lines = report.split("\n")
        self.width, self.height = map(int, lines[0].split()[1:])
        self.cursor = tuple(map(int, lines[1].split()[1:]))
        self.window = tuple(map(int, lines[2].split()[1:]))
        self.rows = [line[1:-1] for line in lines[3:] if line]
        if len(self.rows) != self.height:
            raise ConsoleWindowError(f"the reader gave {len(self.rows)} rows of {self.height}")

    def __str__(self):
        last = max((i for i, row in enumerate(self.rows) if row), default=-1)
        shown = "\n".join(f"{i:3} |{row}|" for i, row in enumerate(self.rows[: last + 1]))
        return (f"cursor {self.cursor}, window {self.window}, buffer {self.width}x{self.height},"
                f" rows 0 to {last}:\n{shown}")


def render(text, width):
    """The rows and cursor of `text` written to an empty console `width` columns wide, from
    its top-left corner."""
    rows = [""]
    column = 0
    for character in text:
        if character == "\n":
            rows.append("")
            column = 0
            continue
        if column == width:
            rows.append("")
            column = 0
        rows[-1] += character
        column += 1
    if column == width:
        rows.append("")
        column = 0
    return [row.rstrip(" ") for row in rows], (column, len(rows) - 1)


def start_display(timeout):
    """An X server of our own, never the user's: it picks a free display number itself, and
    runs in a session of its own. It must not reset when its last client goes (xdotool
    between two searches, xterm before Wine comes): a client that connects during the reset
    is turned away. Returns the server's process and the display's name; the caller ends the
    server. Raises OSError when Xvfb cannot start at all."""
    read_end, write_end = os.pipe()
    try:
        server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
    except OSError:
        os.close(read_end)
        raise
    finally:
        os.close(write_end)
    number = b""
    deadline = time.monotonic() + timeout
    try:
        while not number.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([read_end], [], [], remaining)[0]:
                raise ConsoleWindowError("Xvfb gave no display number in time")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise ConsoleWindowError(f"Xvfb ended without a display (status {server.poll()})")
            number += chunk
    except ConsoleWindowError:
        server.kill()
        server.wait()
        raise
    finally:
        os.close(read_end)
    return server, ":" + number.decode().strip()


def find_window(environment, pattern, process, timeout, said=None):
    """The first visible window whose name matches `pattern` (xdotool's regular expression),
    given the focus: keys typed through the X server go to the window that has it. Fails when
    `process`, which opens the window, ends first; `said` is the file that holds what it said."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern],
                               capture_output=True, text=True, env=environment, timeout=timeout)
        windows = found.stdout.split()
        if windows:
            subprocess.run(["xdotool", "windowfocus", "--sync", windows[0]], check=True,
                           stdout=subprocess.DEVNULL, env=environment, timeout=timeout)
            return windows[0]
        if process.poll() is not None:
            words = ""
            if said is not None:
                with open(said, encoding="utf-8", errors="replace") as file:
                    words = file.read().strip()
            raise ConsoleWindowError(f"{os.path.basename(process.args[0])} ended with status "
                                     f"{process.returncode} before its window came"
                                     f"{': ' + words if words else ''}")
        time.sleep(0.2)
    raise ConsoleWindowError(f"no window named {pattern!r} came")
