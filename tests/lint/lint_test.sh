#!/usr/bin/env bash
# The lint stage's checks catch what they are there for: in a small tree of clean files, one a
# language, and files that each break one tool's rules, the checks fail, each tool naming
# exactly its faulty files (and none of the clean ones). So a check that stopped looking at a
# language or a folder, or a tool that failed without a word, fails here.
#
# usage: tests/lint/lint_test.sh (after ensure_lint_tools, as the lint stage runs it)
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib.sh
. scripts/lint.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passes=0
failures=0
pass() { passes=$((passes + 1)); }
fail() {
    echo "FAIL: $1" >&2
    failures=$((failures + 1))
}

# clean_tree FOLDER: the project's settings and one clean file of each language.
clean_tree() {
    mkdir -p "$1/src" "$1/scripts" "$1/web/src" "$1/tests/web" "$1/tools"
    cp .clang-format .shellcheckrc "$1/"
    printf '%s\n' '#include <string>' '' 'std::string name() {' '    return "dice";' '}' >"$1/src/clean.cpp"
    printf '%s\n' '#!/usr/bin/env bash' 'set -euo pipefail' 'echo "$#"' >"$1/scripts/clean"
    printf '%s\n' 'export const focusBody = () => document.body.focus();' >"$1/web/src/clean.js"
    printf '%s\n' 'import { readFileSync } from "node:fs";' \
        'export const text = (file) => readFileSync(file, "utf8");' >"$1/tests/web/clean.mjs"
    printf '%s\n' 'import sys' '' 'print(sys.argv)' >"$1/tools/clean.py"
}

# TOOL|FILE|CONTENT (printf's %b escapes): a file that the tool must find fault with, and no
# other tool.
# shellcheck disable=SC2016  # the shell scripts among them are text here, not run
cases=(
    'clang-format|src/misformatted.cpp|int  twice(int n){return 2*n;}\n'
    'clang-format|tests/misformatted.hpp|#pragma once\nnamespace dice{\nint twice(int n);\n}\n'
    'shellcheck|scripts/unquoted|#!/usr/bin/env bash\nset -euo pipefail\nrm $1\n'
    'shellcheck|tests/unset_variable.sh|#!/bin/sh\necho "$never_set"\n'
    'ESLint|web/src/undefined_name.js|export const size = () => columns * 2;\n'
    'ESLint|tests/web/unused_import.mjs|import { readFileSync } from "node:fs";\n'
    'Ruff|tools/unused_import.py|import os\n'
    'Ruff|tests/syntax_error.py|print((1)\n'
)
# All in one tree: each check runs once, and must name exactly the files of its cases.
tree=$work/faulty
clean_tree "$tree"
expected=()
for case in "${cases[@]}"; do
    IFS='|' read -r tool file content <<<"$case"
    mkdir -p "$(dirname "$tree/$file")"
    # shellcheck disable=SC2059  # the content's escapes are printf's to expand
    printf "$content" >"$tree/$file"
    [[ $file == scripts/* ]] && chmod +x "$tree/$file"
    expected+=("$tool $file")
done
if output=$(cd "$tree" && lint_check 2>&1); then
    fail "a tree with a faulty file of each language passes the checks: $output"
else
    pass
fi
# Each tool's findings come before the line that counts them.
found=$(awk '
    /^[^: ]+:[0-9]+:[0-9]+:/ { split($0, part, ":"); files[part[1]] = 1 }
    /^[^: ]+: ([0-9]+ findings|no findings)/ {
        tool = substr($1, 1, length($1) - 1)
        for (file in files) print tool, file
        delete files
    }' <<<"$output" | LC_ALL=C sort)
if [ "$found" = "$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)" ]; then
    pass
else
    fail "the checks found fault with (tool file): $found"$'\n'"expected: ${expected[*]}"$'\n'"$output"
fi

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
