#!/usr/bin/env python3
"""A long piped session of to-hit rolls, checked byte for byte against a model.

The model below is written from the rules of the game, independently of the program: the
to-hit roll and the menu loop around it (the generator and both fumble tables are
tools/shared/dice_model.py's, the fixed texts tools/shared/program_texts.json's, and the opening
that learns the program's seed is clock_seed's). Once the seed is known, the
rest of the session is made for it, so that it reaches every kind of answer whenever the
program started, and the whole output must match the model.

usage: to_hit_session_test.py PROGRAM [RUNNER...]
environment: LINE_END=crlf expects "\\r\\n" line ends; PASSES sets the session's length.
"""


import os
import random
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing left behind in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "shared"))
from clock_seed import SeedNotLearnt, first_difference, learn_seed, typed, written  # noqa: E402
from dice_model import Generator, energy_projectile, melee  # noqa: E402
from program_texts import (ANOTHER, BANNER, BONUS_QUESTION, CLEAR, FUMBLED, MENU,  # noqa: E402
                           NOTICE, PAUSE, WEAPON_QUESTION)


class EndOfInput(Exception):
    pass


class Answers:
    """The words typed, read the way the program reads numbers."""

    def __init__(self, words):
        self.words = words
        self.next = 0

    def read(self):
        if self.next == len(self.words):
            raise EndOfInput
        word = self.words[self.next]
        self.next += 1
        try:
            value = int(word)
        except ValueError:
            return 0
        value &= 0xFFFFFFFF
        return value - (1 << 32) if value >= 1 << 31 else value


def to_hit(dice, answers, out, chooser):
    rnum = dice.die(20)
    if rnum == 1:
        out.append(FUMBLED + PAUSE + WEAPON_QUESTION)
        fumble = chooser("weapon")
        fnum = dice.die(20)
        if fumble == 1:
            out.append(energy_projectile(fnum, dice))
        elif fumble == 2:
            out.append(melee(fnum, dice))
    if rnum == 20:
        out.append("Double Damage\n")
    out.append(BONUS_QUESTION)
    bonus = chooser("bonus")
    if bonus == 2:
        out.append(f"{CLEAR}You Rolled a {rnum}\n")
    elif bonus == 1:
        out.append("What is Your Bonus or Penalty?\n")
        extrabonus = chooser("amount")
        out.append(f"{CLEAR}With Your Bonus, You Rolled A {rnum + extrabonus}\n")


def session(seed, chooser):
    """Runs the model; `chooser(question)` answers. Returns the transcript and the passes."""
    dice = Generator(seed)
    out = [NOTICE, PAUSE, CLEAR, BANNER, PAUSE]
    passes = 0
    try:
        while True:
            out.append(CLEAR + MENU)
            choice = chooser("menu")
            out.append(CLEAR)
            if choice == 1:
                to_hit(dice, None, out, chooser)
            elif choice == 8:
                out.append(f"You picked a Percentile dice. \nYou Rolled A {dice.die(100)}\n")
            out.append(PAUSE + CLEAR + ANOTHER)
            passes += 1
            if chooser("another") != 1:
                break
    except EndOfInput:
        pass
    return "".join(out), passes


def generate_words(seed, passes, rng, opening=()):
    """Answers that keep a session going for `passes` passes when seeded with `seed`,
    beginning with the `opening` words."""
    words = []
    remaining = [passes]

    def chooser(question):
        if len(words) < len(opening):
            word = opening[len(words)]
            if question == "another":
                remaining[0] -= 1
        elif question == "menu":
            word = rng.choice(["1"] * 6 + ["8", "9", "x"])
        elif question == "weapon":
            word = rng.choice(["1", "2", "1", "2", "0", "3", "-1", "sword"])
        elif question == "bonus":
            word = rng.choice(["1", "1", "2", "2", "0", "3", "-4", "no"])
        elif question == "amount":
            word = rng.choice(["0", "3", "-3", "-25", "19", "2147483647", "-2147483648",
                               "4294967297", "+7", "oops"])
        else:
            remaining[0] -= 1
            word = "1" if remaining[0] > 0 else "2"
        words.append(word)
        return Answers([word]).read()

    session(seed, chooser)
    return words


def replay(seed, words):
    answers = Answers(words)
    return session(seed, lambda question: answers.read())


# Only a guard against a program that hangs, far beyond the slowest start seen.
HANG_SECONDS = 300


def main():
    program, runner = sys.argv[1], sys.argv[2:]
    crlf = os.environ.get("LINE_END") == "crlf"
    passes = int(os.environ.get("PASSES", "3000"))
    rng = random.Random(20261211)
    deadline = time.monotonic() + HANG_SECONDS

    with tempfile.TemporaryFile() as errors:
        launched = int(time.time())
        process = subprocess.Popen(runner + [program], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=errors)
        try:
            try:
                seed, opening, output = learn_seed(process, launched, rng, crlf, deadline)
            except SeedNotLearnt as fault:
                print(f"FAILED: {fault}")
                first_difference(fault.expected, fault.output)
                print("0 passed, 1 failed")
                return 1

            # The rest of the session, made for the seed the program took.
            words = generate_words(seed, passes, rng, opening)
            rest, _ = process.communicate(typed(words[len(opening):], rng).encode(),
                                          timeout=max(1.0, deadline - time.monotonic()))
            output += rest
        except (TimeoutError, subprocess.TimeoutExpired):
            process.kill()
            process.wait()
            print(f"FAILED: the program did not finish within {HANG_SECONDS} s")
            print("0 passed, 1 failed")
            return 1
        errors.seek(0)
        error_text = errors.read()

    if process.returncode != 0 or error_text:
        print(f"FAILED: exit status {process.returncode}, standard error {error_text[:200]!r}")
        print("0 passed, 1 failed")
        return 1
    transcript, completed = replay(seed, words)
    expected = written(transcript, crlf)
    if expected != output:
        print(f"FAILED: the output differs from the model for seed {seed}")
        first_difference(expected, bytes(output))
        print("0 passed, 1 failed")
        return 1
    print(f"ok: {completed} passes of to-hit rolls match the model exactly "
          f"(seed {seed}, {seed - launched} s after the launch)")
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
