# The formatter and linters of each language the project writes, run on the files of the current
# folder: clang-format (the committed .clang-format) on C++, shellcheck (Debian's; the committed
# .shellcheckrc) on the shell scripts, ESLint on the page's JavaScript and its tests, Ruff on the
# Python. clang-format, ESLint and Ruff are npm packages pinned by tools/lint/package-lock.json.
# Sourced, after scripts/lib.sh, by the lint stage and scripts/format.
# shellcheck shell=bash

lint_tools=$(cd "$(dirname "${BASH_SOURCE[0]}")/../tools/lint" && pwd)

# ensure_lint_tools: shellcheck, and the npm packages of tools/lint as its lock file pins them.
ensure_lint_tools() {
    ensure_node && ensure_packages shellcheck && npm_ci_where_changed "$lint_tools"
}

# lint_find FOLDER... -- FIND_TEST...: the files of those folders that exist, sorted, that pass
# the find tests; the npm packages and build folders inside them are left out.
lint_find() {
    local folders=()
    while [ "$1" != -- ]; do
        [ -d "$1" ] && folders+=("$1")
        shift
    done
    shift
    [ ${#folders[@]} -gt 0 ] || return 0
    find "${folders[@]}" \( -name node_modules -o -name build \) -prune -o -type f \( "$@" \) -print |
        LC_ALL=C sort
}

cpp_sources() {
    # src/dice/pool_checkpoints.cpp is written by tools/make_pool_checkpoints.cpp and kept as
    # it writes it, so that making it again changes only what the generator changed.
    lint_find src tests tools bench fuzz -- -name '*.cpp' -o -name '*.hpp' |
        grep -vx 'src/dice/pool_checkpoints.cpp' || true
}

shell_scripts() {
    local file
    lint_find scripts tests .ci -- -name '*' | while IFS= read -r file; do
        if [[ $file == *.sh ]] || head -n 1 "$file" | grep -qE '^#!.*[/ ](ba)?sh( |$)'; then
            echo "$file"
        fi
    done
}

javascript_sources() {
    lint_find web tests/web -- -name '*.js' -o -name '*.mjs'
}

python_sources() {
    lint_find tests tools scripts -- -name '*.py'
}

# lint_tool NAME COMMAND...: runs a check on the files it names, shows what it found and how many
# findings (lines FILE:LINE:COLUMN: ...), and fails on any, or on a tool that failed without one.
lint_tool() {
    local name=$1 output status=0 findings
    shift
    output=$("$@" 2>&1) || status=$?
    findings=$(grep -cE '^[^: ]+:[0-9]+:[0-9]+:' <<<"$output" || true)
    if [ "$status" -eq 0 ] && [ "$findings" -eq 0 ]; then
        echo "$name: no findings"
        return 0
    fi
    printf '%s\n' "$output"
    echo "$name: $findings findings (status $status)"
    return 1
}

# lint_check: every check on the files of the current folder, each run even after another has
# failed, so that one run lists every finding. Fails if any check failed.
lint_check() {
    local failed=0 files
    mapfile -t files < <(cpp_sources)
    [ ${#files[@]} -eq 0 ] || lint_tool clang-format \
        "$lint_tools/node_modules/.bin/clang-format" --dry-run --Werror "${files[@]}" || failed=1
    mapfile -t files < <(shell_scripts)
    [ ${#files[@]} -eq 0 ] || lint_tool shellcheck shellcheck -f gcc "${files[@]}" || failed=1
    mapfile -t files < <(javascript_sources)
    [ ${#files[@]} -eq 0 ] || lint_tool ESLint "$lint_tools/node_modules/.bin/eslint" \
        --config "$lint_tools/eslint.config.mjs" --format "$lint_tools/eslint_formatter.cjs" \
        "${files[@]}" || failed=1
    mapfile -t files < <(python_sources)
    # Ruff is 10 MB of WebAssembly: V8's optimising compiler would take seconds of CPU over it for
    # a check that its baseline compiler's code runs in a fraction of one.
    [ ${#files[@]} -eq 0 ] ||
        lint_tool Ruff node --liftoff-only "$lint_tools/ruff.mjs" "${files[@]}" || failed=1
    return "$failed"
}

# lint_versions: the version of each tool, one line each.
lint_versions() {
    "$lint_tools/node_modules/.bin/clang-format" --version
    echo "shellcheck $(shellcheck --version | sed -n 's/^version: //p')"
    echo "ESLint $("$lint_tools/node_modules/.bin/eslint" --version)"
    echo "Ruff $(cd "$lint_tools" && node --liftoff-only -e \
        'import("@astral-sh/ruff-wasm-nodejs").then((ruff) => console.log(ruff.Workspace.version()))')"
}
