#!/usr/bin/env python3
"""A long piped session of to-hit rolls, checked byte for byte against a model.

The model below is written from the rules of the game, independently of the program: the
generator, the to-hit roll, both fumble tables and the menu loop around them. The program
seeds from the clock in whole seconds, and when it reads the clock is its own affair (a
busy machine or a slow runner may start it seconds late). So the session opens with a few
percentile rolls, and the one second between the launch and now whose rolls they are is
the seed; the rest of the session is then made for that seed, so that it reaches every
kind of answer whenever the program started, and the whole output must match the model.

usage: to_hit_session_test.py PROGRAM [RUNNER...]
environment: LINE_END=crlf expects "\\r\\n" line ends; PASSES sets the session's length.
"""


import os
import random
import select
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

PAUSE = "Press any key to continue . . . \n"
CLEAR = "\f"
NOTICE = "Please Press <ALT> + <ENTER>\n\n"
BANNER = (
    " \n\n\n\n\n\n THIS PROGRAM WILL BE USED TO SIMULATE DICE ROLLS FOR\n "
    "ROLE PLAYING GAMES. Written for players and game masters alike.\n "
    "THIS PROGRAM MAY BE USED BY ANYONE WHO WANTS TO USE IT\n "
    "WITH OR WITHOUT PERMISSION FROM ME.  YOU DO NOT HAVE TO\n "
    "REGISTER IT, SEND IN MONEY OR EVEN TALK TO ME AT ALL.\n "
    "I WILL TAKE NO RESPONSIBILITY FOR ANY DAMAGE TO YOUR COMPUTER\n "
    "CAUSED BY THIS APPLICATION, NOR WILL I ASSUME ANY RESPONSIBILITY\n "
    "FOR BODILY HARM, OR DEATH RESULTING FROM DISPUTES RESULTING FROM\n "
    "THE OUTPUT OF THIS PROGRAM.  IF YOU HAVE AN COMMENTS OR IDEAS TO MAKE "
    "THIS      PRODUCT BETTER, YOU CAN CONTACT ME AT "
    "dice@example.org\n "
    "HAVE A NICE DAY!\n\n"
)
MENU = (
    "What kind of dice do you wish to roll?\n\n 1)   Roll to Hit\n 2)   4 sided\n"
    " 3)   6 sided\n 4)   8 sided\n 5)   10 sided\n 6)   12 sided\n 7)   20 sided\n"
    " 8)   Percentile Dice\n\n Please enter a number (1-8) "
)
ANOTHER = "Would You Like To Make Another Choice? \n\n1)    Yes\n2)    No\n"
BONUS_QUESTION = "Do You Have Any Bonuses or Penalties to Add\n\n1)     Yes\n2)     No\n\n"
WEAPON_QUESTION = "Are you rolling for: \n\n1)  Energy/Projectile \n2)  Melee Weapons \n"


class Generator:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def die(self, sides):
        self.state = (self.state * 214013 + 2531011) & 0xFFFFFFFF
        return ((self.state >> 16) & 0x7FFF) % sides + 1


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


def typed(words, rng):
    """The words as a user might type them: sometimes several on a line, various breaks."""
    text = []
    for word in words:
        text.append(word)
        text.append(rng.choice([" ", "\n", "\n", "\r\n", "\t", "  \n"]))
    return "".join(text)


def replay(seed, words):
    answers = Answers(words)
    return session(seed, lambda question: answers.read())


# Percentile rolls that open the session and tell which second the program seeded from:
# four rolls of 1 to 100 leave two seconds alike about once in a hundred million, and more
# are asked for while two remain alike.
OPENING_ROLLS = 4
MOST_OPENING_ROLLS = 20
# Only a guard against a program that hangs, far beyond the slowest start seen.
HANG_SECONDS = 300


def written(text, crlf):
    return (text.replace("\n", "\r\n") if crlf else text).encode()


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


@dataclass
class Opening:
    """What the opening rolls told: the seconds whose rolls they are, the words typed, the
    output read so far and the last second that could have seeded the program."""

    candidates: list
    words: list
    output: bytearray
    latest: int


def play_opening(process, launched, rng, crlf, deadline, output=None):
    """Types the opening percentile rolls into `process`, launched in the second `launched`,
    each but the last answered 1 for another pass, and reads what it writes (after `output`,
    what was read from it before). At the question after the last roll the program waits,
    all it wrote on the pipe. Raises TimeoutError past `deadline`."""
    words = []
    output = bytearray() if output is None else output
    more = ["8"] + ["1", "8"] * (OPENING_ROLLS - 1)
    while True:
        words += more
        try:
            process.stdin.write(typed(more, rng).encode())
            process.stdin.flush()
        except BrokenPipeError:
            pass  # ended early: what it wrote shows how
        rolls = words.count("8")
        read_until(process.stdout, output,
                   lambda out: out.count(written(ANOTHER, crlf)) >= rolls, deadline)
        now = int(time.time())
        candidates = [seed for seed in range(launched, now + 1)
                      if written(replay(seed, words)[0], crlf) == output]
        if len(candidates) <= 1 or rolls >= MOST_OPENING_ROLLS:
            return Opening(candidates, words, output, now)
        more = ["1", "8"]


def report_no_seed(opening, launched, crlf):
    print(f"FAILED: the opening {opening.words.count('8')} percentile rolls match "
          f"{len(opening.candidates)} of the seconds from {launched} to {opening.latest}")
    first_difference(written(replay(launched, opening.words)[0], crlf), bytes(opening.output))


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
            found = play_opening(process, launched, rng, crlf, deadline)
            opening, output = found.words, found.output
            if len(found.candidates) != 1:
                report_no_seed(found, launched, crlf)
                print("0 passed, 1 failed")
                return 1
            seed = found.candidates[0]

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
