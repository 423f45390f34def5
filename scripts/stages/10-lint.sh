# The house's habits, checked before anything is built: C++ in the committed clang-format style,
# and no finding of shellcheck, ESLint or Ruff (scripts/lint.sh says which files and how). A rule
# is switched off only where the reason stands beside it. `scripts/format` fixes what a
# formatter can. Needs no build: scripts/test runs it before the debug build.
# shellcheck shell=bash
. "$(dirname "${BASH_SOURCE[0]}")/../stage_alone.sh"
. scripts/lint.sh
ensure_lint_tools
lint_versions
lint_check
# The checks themselves: each must fail on a file that breaks its rules.
tests/lint/lint_test.sh
