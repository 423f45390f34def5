# The program's fixed texts and its generator's constants for the shell tests, from
# tools/shared/program_texts.json, beside it, the one file every test and tool reads them from. Sourced by
# bash; sets one variable per text (pause, clear, notice, banner, menu, another, ...) and
# generator_multiplier, generator_increment, generator_shift and generator_mask.
# shellcheck shell=bash

program_texts_assignments=$(python3 - "$(dirname "${BASH_SOURCE[0]}")/program_texts.json" <<'PYTHON'
import json
import shlex
import sys

with open(sys.argv[1], encoding="utf-8") as file:
    data = json.load(file)
for name, text in data["texts"].items():
    print(f"{name}={shlex.quote(text)}")
for name, value in data["generator"].items():
    print(f"generator_{name}={int(value)}")
PYTHON
) || { echo "the program's texts cannot be read from tools/shared/program_texts.json" >&2; exit 1; }
# The names it sets, for shellcheck, which cannot see through the eval: a text that a shell test
# reads is named here. Declared without a value, a name that the file lacks stays unset, and a
# test that reads it under `set -u` fails.
# shellcheck disable=SC2034  # read by the tests that source this file
declare -g pause clear notice banner menu another bonus_question weapon_question fumbled how_many \
    generator_multiplier generator_increment generator_shift generator_mask
eval "$program_texts_assignments"
unset program_texts_assignments
