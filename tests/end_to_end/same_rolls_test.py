#!/usr/bin/env python3
"""The same long piped session, played with the same seed by every build of the program
(native, ARM under qemu-user, Windows under Wine, the web page in a browser), must give the same bytes on all of them,
line ends aside.

The program seeds from the clock in whole seconds and reads no command line and no
environment, so the builds are started so that each takes its seed in the same second: each
one as long before the middle of a coming second as it took to start the time before. The
opening percentile rolls of clock_seed.py tell which second each one took; when they
differ, all are ended and started again. The rest of the session is then made for the seed
with a model of the generator: pools of every die of the menu and of every size up to
2147483647 dice, and between them pools that move the generator on to where the next to-hit
roll fumbles onto the row wanted, until every row of both fumble tables, every band of the
critical multiplier and a natural 20 have come up, with percentile rolls among them. The
output of the first build must then hold the fumbles in that order, which shows that the
pools left the generator where the model says.

usage: same_rolls_test.py BUILD [-- BUILD...]
  BUILD is [--crlf] NAME PROGRAM [RUNNER...]; --crlf for a build that ends lines with "\\r\\n".
  The web page is played by tests/web/driver.mjs as its runner, which acts as a piped program.
"""

import math
import os
import random
import select
import signal
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass

# The tests run in the source tree, which a release requires clean: no compiled copy beside it.
sys.dont_write_bytecode = True
from clock_seed import SeedNotLearnt, first_difference, learn_seed, typed  # noqa: E402
from dice_model import (Generator, advance, between, energy_projectile, melee,  # noqa: E402
                        steps_to)
from program_texts import ANOTHER, BONUS_QUESTION, FUMBLED, PAUSE, WEAPON_QUESTION  # noqa: E402

# Starts until the builds take one second alike: Wine's start time varies by a second, so
# it may take a few.
ATTEMPTS = 10
# Only a guard against a program that hangs.
HANG_SECONDS = 600

SIDES = (4, 6, 8, 10, 12, 20)
MENU_CHOICE = {4: "2", 6: "3", 8: "4", 10: "5", 12: "6", 20: "7"}
# Nothing; a count below zero; single dice; the last pool rolled die by die (2^17) and the
# first summed from the tables; the sizes of the benchmark, up to the largest count there is.
COUNTS = (0, -7, 1, 2, 1000, 131072, 131073, 1000000, 805306368, 1073741824, 1207959552,
          1610612736, 2147483647)

# The to-hit rolls the session steers to: the weapon answered, and the faces the next dice must
# show (the to-hit roll, the fumble roll, then the dice of the mishap), every band of each.
def fumble_targets():
    any_face = between(1, 20)
    targets = []
    for fnum in between(1, 20):
        extra = []
        if 6 <= fnum <= 10:  # where a deflected shot lands
            extra = [(10, [between(1, 3), between(4, 5), between(6, 7), between(8, 10),
                           between(1, 10)][fnum - 6])]
        elif 15 <= fnum <= 19:  # the critical multiplier
            extra = [(20, [between(1, 15), between(16, 17), between(18, 19), between(20, 20),
                           any_face][fnum - 15])]
        targets.append(("1", [(20, [1]), (20, [fnum])] + extra))
    for fnum in between(1, 20):
        extra = []
        if 15 <= fnum <= 19:
            extra = [(20, [between(1, 15), between(16, 17), between(18, 19), between(20, 20),
                           any_face][fnum - 15])]
        targets.append(("2", [(20, [1]), (20, [fnum])] + extra))
    # A weapon that is neither, and the rolls that are no fumble.
    targets.append(("0", [(20, [1])]))
    targets.append(("3", [(20, [1])]))
    targets.append(("1", [(20, [20])]))
    targets.append(("2", [(20, [20])]))
    targets.append(("1", [(20, between(2, 19))]))
    return targets


BONUS_ANSWERS = (["1", "5"], ["2"], ["1", "-2147483648"], ["0"], ["1", "2147483647"], ["2"],
                 ["x"], ["1", "-3"])


def make_session(seed, percentile_rolls):
    """The words after the opening, for a program seeded with `seed` that has rolled
    `percentile_rolls` percentile dice, and the mishap texts that its to-hit rolls must show,
    in order."""
    state = advance(seed, percentile_rolls)
    words = []
    mishaps = []
    fixed_pools = [(sides, count) for count in COUNTS for sides in SIDES]

    def pool(sides, count):
        nonlocal state
        words.extend(["1", MENU_CHOICE[sides], str(count)])
        state = advance(state, max(count, 0))

    for number, (weapon, wanted) in enumerate(fumble_targets()):
        for sides, count in fixed_pools[:2]:
            pool(sides, count)
        del fixed_pools[:2]
        if number % 3 == 0:
            words.extend(["1", "8"])
            state = advance(state, 1)
        pool(SIDES[number % len(SIDES)], steps_to(state, wanted))
        words.extend(["1", "1"])
        generator = Generator(state)
        rnum = generator.die(20)
        if rnum == 1:
            # The fumble roll is drawn whatever the weapon; a weapon of neither kind has no
            # mishap, and the bonus question follows at once.
            words.append(weapon)
            fnum = generator.die(20)
            table = {"1": energy_projectile, "2": melee}.get(weapon)
            mishap = table(fnum, generator) if table else BONUS_QUESTION
            mishaps.append(FUMBLED + PAUSE + WEAPON_QUESTION + mishap)
        elif rnum == 20:
            mishaps.append("Double Damage\n")
        words.extend(BONUS_ANSWERS[number % len(BONUS_ANSWERS)])
        state = generator.state
    for sides, count in fixed_pools:
        pool(sides, count)
    words.extend(["1", "8", "2"])
    return words, mishaps


@dataclass
class Build:
    name: str
    program: str
    runner: list
    crlf: bool
    # What is known of how long the build takes from its start to its seed: at least
    # `soonest`, at most `latest` seconds (None: not known yet).
    soonest: float = 0.0
    latest: float = None
    process: subprocess.Popen = None
    errors: object = None
    launched: int = 0
    started_at: float = 0.0
    first_output: float = 0.0
    seed: int = 0
    opening_words: list = None
    opening_output: bytes = b""
    output: bytes = b""
    failure: str = ""


def parse_builds(arguments):
    groups, group = [], []
    for argument in arguments + ["--"]:
        if argument == "--":
            if group:
                groups.append(group)
            group = []
        else:
            group.append(argument)
    builds = []
    for words in groups:
        crlf = words[0] == "--crlf"
        if crlf:
            words = words[1:]
        if len(words) < 2:
            raise SystemExit(__doc__)
        builds.append(Build(words[0], words[1], words[2:], crlf))
    return builds


def start(build):
    build.errors = tempfile.TemporaryFile()
    build.started_at = time.time()
    build.launched = int(build.started_at)
    # A session of its own, so that ending it ends the emulator and all it started.
    build.process = subprocess.Popen(build.runner + [build.program], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=build.errors,
                                     start_new_session=True)


def end(build):
    if build.process is None:
        return
    # Asked first, so that a build that started processes of their own outside its group
    # (the page's driver, whose browser runs in a session of its own) ends them too.
    for ending in (signal.SIGTERM, signal.SIGKILL):
        if build.process.poll() is None:
            try:
                os.killpg(build.process.pid, ending)
                build.process.wait(timeout=10)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                pass
    build.process.wait()
    for stream in (build.process.stdin, build.process.stdout):
        try:
            stream.close()
        except BrokenPipeError:
            pass
    build.errors.close()
    build.process = None


def seed_delay(build):
    """The best guess of how long the build takes to seed: the middle of what is known."""
    return build.soonest if build.latest is None else (build.soonest + build.latest) / 2


def start_together(builds):
    """Starts every build so that each seeds, going by what the starts before showed, in the
    middle of the same coming second, and reads each one's first bytes: written after it
    seeded, so they bound how long seeding took."""
    middle = math.floor(time.time()) + 1 + math.ceil(max(map(seed_delay, builds))) + 0.5
    for build in sorted(builds, key=lambda build: -seed_delay(build)):
        time.sleep(max(0.0, middle - seed_delay(build) - time.time()))
        start(build)
    waiting = {build.process.stdout.fileno(): build for build in builds}
    firsts = {}
    deadline = time.monotonic() + HANG_SECONDS
    while waiting:
        ready, _, _ = select.select(list(waiting), [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            raise TimeoutError
        now = time.time()
        for descriptor in ready:
            build = waiting.pop(descriptor)
            build.first_output = now - build.started_at
            firsts[build.name] = bytearray(os.read(descriptor, 65536))
    return firsts


def learn_delay(build, seed):
    """Narrows what is known of the build's delay by the second it seeded in; a machine's
    load changes delays, so what contradicts the earlier starts replaces them."""
    soonest = max(0.0, seed - build.started_at)
    latest = min(build.first_output, seed + 1 - build.started_at)
    if build.latest is not None and max(soonest, build.soonest) <= min(latest, build.latest):
        soonest, latest = max(soonest, build.soonest), min(latest, build.latest)
    build.soonest, build.latest = soonest, max(soonest, latest)


def learn_seeds(builds, rng):
    """Starts the builds until all took the same seed; returns it, or None after a build's
    opening rolls matched no second at all (said why)."""
    for attempt in range(1, ATTEMPTS + 1):
        firsts = start_together(builds)
        deadline = time.monotonic() + HANG_SECONDS
        for build in builds:
            try:
                build.seed, build.opening_words, build.opening_output = learn_seed(
                    build.process, build.launched, rng, build.crlf, deadline, firsts[build.name])
            except SeedNotLearnt as fault:
                print(f"{build.name}: FAILED: {fault}")
                first_difference(fault.expected, fault.output)
                return None
        seeds = {build.seed for build in builds}
        openings = {tuple(build.opening_words) for build in builds}
        if len(seeds) == 1 and len(openings) == 1:
            return seeds.pop()
        for build in builds:
            learn_delay(build, build.seed)
        print(f"attempt {attempt}: the builds seeded in different seconds ("
              + ", ".join(f"{build.name} {build.seed}, seeding "
                          f"{build.soonest:.2f} to {build.latest:.2f} s after its start"
                          for build in builds)
              + "): starting them again")
        for build in builds:
            end(build)
    print(f"the builds never took the same second in {ATTEMPTS} starts")
    return None


def play_rest(build, text):
    try:
        rest, _ = build.process.communicate(text, timeout=HANG_SECONDS)
        build.output = build.opening_output + rest
    except subprocess.TimeoutExpired:
        build.failure = f"did not finish within {HANG_SECONDS} s"
        return
    build.errors.seek(0)
    errors = build.errors.read()
    if build.process.returncode != 0 or errors:
        build.failure = (f"exit status {build.process.returncode}, "
                         f"standard error {errors[:200]!r}")


def text_of(build):
    if not build.crlf:
        return build.output
    if b"\n" in build.output.replace(b"\r\n", b""):
        build.failure = "wrote a line end without CR"
    return build.output.replace(b"\r\n", b"\n")


def first_different_line(reference, other, reference_text, other_text):
    left, right = reference_text.split(b"\n"), other_text.split(b"\n")
    line = next((i for i, (a, b) in enumerate(zip(left, right)) if a != b), min(len(left), len(right)))
    width = max(len(reference.name), len(other.name))
    print(f"FAILED: {other.name} differs from {reference.name} from line {line + 1} on:")
    for number in range(max(0, line - 2), min(line + 3, max(len(left), len(right)))):
        for build, lines in ((reference, left), (other, right)):
            if number < len(lines) and (number >= line or build is reference):
                print(f"  {number + 1:6} {build.name:{width}} {lines[number]!r}")


def main():
    builds = parse_builds(sys.argv[1:])
    rng = random.Random(20261212)
    try:
        try:
            seed = learn_seeds(builds, rng)
        except TimeoutError:
            print(f"FAILED: a build did not start within {HANG_SECONDS} s")
            seed = None
        if seed is None:
            print("0 passed, 1 failed")
            return 1
        percentile_rolls = builds[0].opening_words.count("8")
        words, mishaps = make_session(seed, percentile_rolls)
        text = typed(words, rng).encode()
        players = [threading.Thread(target=play_rest, args=(build, text)) for build in builds]
        for player in players:
            player.start()
        for player in players:
            player.join()
    finally:
        for build in builds:
            end(build)

    texts = {build.name: text_of(build) for build in builds}
    failed = [build for build in builds if build.failure]
    for build in failed:
        print(f"FAILED: {build.name} {build.failure}")
    reference = builds[0]
    for other in builds[1:]:
        if texts[other.name] != texts[reference.name]:
            first_different_line(reference, other, texts[reference.name], texts[other.name])
            failed.append(other)
    # The fumbles in the order steered to: the pools moved the generator as the model says.
    transcript = texts[reference.name].decode()
    at = 0
    for mishap in mishaps:
        found = transcript.find(mishap, at)
        if found < 0:
            print(f"FAILED: {reference.name}'s session lacks, after byte {at}, the fumble "
                  f"{mishap!r}: the pools did not leave the generator where the model says")
            failed.append(reference)
            break
        at = found + len(mishap)
    if failed:
        print("0 passed, 1 failed")
        return 1
    passes = transcript.count(ANOTHER)
    print(f"ok: {', '.join(build.name for build in builds)} played the same {passes} passes "
          f"({len(transcript)} bytes) with seed {seed}: {len(fumble_targets())} steered to-hit "
          f"rolls with {len(mishaps)} fumbles and natural 20s, pools of every die of the menu "
          f"up to {max(COUNTS)} dice")
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
