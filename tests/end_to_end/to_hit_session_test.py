#!/usr/bin/env python3
"""A long piped session of to-hit rolls, checked byte for byte against a model.

The model below is written from the rules of the game, independently of the program: the
to-hit roll, both fumble tables and the menu loop around them (the generator, the fixed texts
and the opening that learns the program's seed are clock_seed's). Once the seed is known, the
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
from clock_seed import (ANOTHER, BANNER, CLEAR, MENU, NOTICE, PAUSE,  # noqa: E402,F401
                        Generator, SeedNotLearnt, first_difference, learn_seed, typed, written)

BONUS_QUESTION = "Do You Have Any Bonuses or Penalties to Add\n\n1)     Yes\n2)     No\n\n"
WEAPON_QUESTION = "Are you rolling for: \n\n1)  Energy/Projectile \n2)  Melee Weapons \n"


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


def multiplier(dice):
    roll = dice.die(20)
    damage = 2 if roll <= 15 else 3 if roll <= 17 else 4 if roll <= 19 else 5
    return f"Damage Done Is {damage} Times Rolled\n"


def energy_projectile(fnum, dice):
    if fnum <= 5:
        return f"Weapon Misfires \nLose {dice.die(8)} Melee Actions Next Turn\n"
    if fnum <= 10:
        snum = dice.die(10)
        target = (
            "Hit a Wandering Computer Salesmen\n" if snum <= 3
            else "Hit Yourself\n" if snum <= 5
            else "Hit a Nearby Tree\n" if snum <= 7
            else "Hit A Bird Flying Overhead\n"
        )
        return "Shot Was Deflected\n" + target
    if fnum <= 14:
        return "Weapon Jams\nIt CANNOT Be Used\n"
    if fnum <= 17:
        return "Shoot a Party Member\nThis is a Critical Hit\n" + multiplier(dice)
    if fnum <= 19:
        return "Shoot an Innocent\nThis is a Critical Hit\n" + multiplier(dice)
    return "E-Clip Explodes\nEverything in 3 foot radius takes damage\n equal to ammo left in E-Clip"


def melee(fnum, dice):
    if fnum <= 5:
        return f"Weapon is Thrown, Take {dice.die(4)} Actions to Retrieve It\n"
    if fnum <= 10:
        total = dice.die(4) + dice.die(4)
        return f"Weapon is Thrown, Take {total} Action(s) to Retrieve It\n"
    if fnum <= 14:
        return f"Weapon is Imbedded.  It Will Take {dice.die(6)} Action(s) to Free It\n"
    if fnum <= 19:
        actions = dice.die(10)
        victim = "You Hit a Party Member.  " if fnum <= 17 else "Hit an Innocent Bystander/Creature.  "
        return (victim + "This is a Critical Hit.\n" + multiplier(dice)
                + f"Take {actions} Action(s) to Retrieve Your Weapon\n")
    return ("Weapon is Shattered.  Indestructible Items Will Vanish \n"
            "From The Wielders Possession.\n")


def to_hit(dice, answers, out, chooser):
    rnum = dice.die(20)
    if rnum == 1:
        out.append("YOU FUMBLED!\n\n " + PAUSE + WEAPON_QUESTION)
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
