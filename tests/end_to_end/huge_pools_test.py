#!/usr/bin/env python3
"""The largest pools through the whole piped dialogue, exact to the last die.

The program sums a pool at once, from where it lies on the generator's cycle; this session
holds it to the plain definition instead: pools of 2^30 + 1 and of 2147483647 dice of several
sizes, then a percentile roll, whose totals and roll are those of drawing every die one by one
(PLAIN_POOL_TOTALS, an optimised plain loop, takes a few seconds per pool). The seed is
learnt from the program's own opening rolls, as in the to-hit session.

usage: huge_pools_test.py PROGRAM PLAIN_POOL_TOTALS [RUNNER...]
environment: LINE_END=crlf expects "\\r\\n" line ends.
"""

import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing left behind in the source tree
from clock_seed import (SeedNotLearnt, first_difference, learn_seed, menu_pass,  # noqa: E402
                        opening_transcript, percentile_pass, typed, written)
from dice_model import Generator  # noqa: E402
from program_texts import CLEAR, HOW_MANY  # noqa: E402

# (menu choice, sides, count): the largest count of all, and the first one past 2^30, so
# that no bound on the count at any power of two below the largest goes unseen.
POOLS = [(7, 20, 2147483647), (3, 6, 2**30 + 1), (5, 10, 2147483647)]
# Guards against a program or a loop that hangs, far beyond the slowest runs seen.
HANG_SECONDS = 120
PLAIN_LOOP_SECONDS = 600


def end_group(process):
    """Ends whatever is left of the process group that `process` leads."""
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


def failed(message):
    print(f"FAILED: {message}")
    print("0 passed, 1 failed")
    return 1


def pool_text(sides, total):
    return menu_pass(f"You picked {sides} sided dice. \n{HOW_MANY}"
                     f"{CLEAR}You Rolled A {total}\n")


def main():
    program, plain_pool_totals, runner = sys.argv[1], sys.argv[2], sys.argv[3:]
    crlf = os.environ.get("LINE_END") == "crlf"
    rng = random.Random(20261212)
    deadline = time.monotonic() + HANG_SECONDS

    with tempfile.TemporaryFile() as errors:
        launched = int(time.time())
        process = subprocess.Popen(runner + [program], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=errors,
                                   start_new_session=True)
        try:
            seed, opening, output = learn_seed(process, launched, rng, crlf, deadline)
            words = []
            for choice, _, count in POOLS:
                words += ["1", str(choice), str(count)]
            words += ["1", "8", "2"]
            rest, _ = process.communicate(typed(words, rng).encode(),
                                          timeout=max(1.0, deadline - time.monotonic()))
            output += rest
        except SeedNotLearnt as fault:
            end_group(process)
            first_difference(fault.expected, fault.output)
            return failed(fault)
        except (TimeoutError, subprocess.TimeoutExpired):
            end_group(process)
            return failed(f"the program did not finish within {HANG_SECONDS} s")
        end_group(process)
        errors.seek(0)
        error_text = errors.read()
    if process.returncode != 0 or error_text:
        return failed(f"exit status {process.returncode}, standard error {error_text[:200]!r}")

    dice = Generator(seed)
    expected = opening_transcript(dice, opening.count("8"))
    arguments = [str(dice.state)]
    for _, sides, count in POOLS:
        arguments += [str(sides), str(count)]
    started = time.monotonic()
    plain = subprocess.Popen(runner + [plain_pool_totals] + arguments, stdout=subprocess.PIPE,
                             start_new_session=True)
    try:
        plain_output, _ = plain.communicate(timeout=PLAIN_LOOP_SECONDS)
    except subprocess.TimeoutExpired:
        end_group(plain)
        return failed(f"the plain loop did not finish within {PLAIN_LOOP_SECONDS} s")
    end_group(plain)
    numbers = plain_output.split()
    if plain.returncode != 0 or len(numbers) != len(POOLS) + 1:
        return failed(f"the plain loop: exit status {plain.returncode}, output {plain_output!r}")
    seconds = time.monotonic() - started
    totals = [int(number) for number in numbers[:-1]]
    dice.state = int(numbers[-1])

    for (_, sides, _), total in zip(POOLS, totals):
        expected += pool_text(sides, total)
    expected += percentile_pass(dice)
    expected = written(expected, crlf)
    if expected != output:
        shown = re.findall(rb"You Rolled A (-?[0-9]+)", output)
        wanted = re.findall(rb"You Rolled A (-?[0-9]+)", expected)
        rolls = [f"{count} dice of {sides} sides" for _, sides, count in POOLS] + ["percentile"]
        for roll, want, show in zip(rolls, wanted[-len(rolls):], shown[-len(rolls):]):
            verdict = "ok" if want == show else "WRONG"
            print(f"{roll}: {want.decode()} expected, {show.decode()} written: {verdict}")
        first_difference(expected, output)
        return failed(f"the output differs from the plain loop's for seed {seed}")
    print(f"ok: {', '.join(f'{count} dice of {sides} sides' for _, sides, count in POOLS)} and "
          f"the roll after them as die by die (seed {seed}; the plain loop took {seconds:.1f} s)")
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
