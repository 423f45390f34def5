"""Which second a piped run of the program took its seed from, learnt from its own rolls.

The program seeds its generator from the clock in whole seconds, and when it reads the clock
is its own affair (a busy machine or a slow runner may start it seconds late). So a session
opens with a few percentile rolls, and the one second between the launch and now whose rolls
they are is the seed. The sessions that need the seed share this opening; the program's fixed
texts and a model of its generator, written independently of the program, are
tools/shared's.
"""

import os
import select
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "shared"))
from dice_model import Generator  # noqa: E402
from program_texts import ANOTHER, CLEAR, MENU, PAUSE, START_SCREENS  # noqa: E402

# Four rolls of 1 to 100 leave two seconds alike about once in a hundred million, and more
# are asked for while two remain alike.
OPENING_ROLLS = 4
MOST_OPENING_ROLLS = 20


def menu_pass(body):
    """One pass of the menu loop whose roll wrote `body`, up to the another-choice prompt."""
    return CLEAR + MENU + CLEAR + body + PAUSE + CLEAR + ANOTHER


def percentile_pass(dice):
    return menu_pass(f"You picked a Percentile dice. \nYou Rolled A {dice.die(100)}\n")


def opening_transcript(dice, rolls):
    """What the program writes for an opening of `rolls` percentile rolls drawn from `dice`."""
    return START_SCREENS + "".join(percentile_pass(dice) for _ in range(rolls))


def written(text, crlf):
    return (text.replace("\n", "\r\n") if crlf else text).encode()


def typed(words, rng):
    """The words as a user might type them: sometimes several on a line, various breaks."""
    text = []
    for word in words:
        text.append(word)
        text.append(rng.choice([" ", "\n", "\n", "\r\n", "\t", "  \n"]))
    return "".join(text)


def read_until(stream, output, done, deadline):
    """Reads from `stream` into `output` until `done(output)` or the end of the output."""
    while not done(output):
        if not select.select([stream], [], [], max(0.0, deadline - time.monotonic()))[0]:
            raise TimeoutError
        data = os.read(stream.fileno(), 65536)
        if not data:
            return
        output += data


def first_difference(expected, output):
    at = next((i for i, (a, b) in enumerate(zip(expected, output)) if a != b),
              min(len(expected), len(output)))
    print(f"first difference at byte {at}:")
    print(f"  expected {expected[max(0, at - 80):at + 80]!r}")
    print(f"  written  {output[max(0, at - 80):at + 80]!r}")


class SeedNotLearnt(Exception):
    """The opening matches no second, or more than one; the message says which, and
    `expected` and `output` are the opening of the launch's second and what was written."""

    def __init__(self, message, expected, output):
        super().__init__(message)
        self.expected = expected
        self.output = output


def learn_seed(process, launched, rng, crlf, deadline, output=b""):
    """Plays the opening on `process`, started at the time `launched` (whole seconds) and not
    yet sent anything, and leaves it waiting at the another-choice prompt of the last roll.
    `output` is what was read from it before. Returns the seed, the words typed and the bytes
    written so far."""
    opening = []
    output = bytearray(output)
    more = ["8"] + ["1", "8"] * (OPENING_ROLLS - 1)
    while True:
        opening += more
        try:
            process.stdin.write(typed(more, rng).encode())
            process.stdin.flush()
        except BrokenPipeError:
            pass  # ended early: what it wrote shows how
        rolls = opening.count("8")
        read_until(process.stdout, output,
                   lambda out: out.count(written(ANOTHER, crlf)) >= rolls, deadline)
        now = int(time.time())
        candidates = [seed for seed in range(launched, now + 1)
                      if written(opening_transcript(Generator(seed), rolls), crlf) == output]
        if len(candidates) <= 1 or rolls >= MOST_OPENING_ROLLS:
            break
        more = ["1", "8"]
    if len(candidates) != 1:
        raise SeedNotLearnt(f"the opening {rolls} percentile rolls match {len(candidates)} "
                            f"of the seconds from {launched} to {now}",
                            written(opening_transcript(Generator(launched), rolls), crlf),
                            bytes(output))
    return candidates[0], opening, bytes(output)
