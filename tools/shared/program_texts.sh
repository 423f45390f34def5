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
eval "$program_texts_assignments"
unset program_texts_assignments
