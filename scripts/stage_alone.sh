# Sourced first by every stage. A stage started by itself (`bash scripts/stages/40-terminal.sh`)
# has none of what scripts/test sets up before it sources a stage: the shared functions, the
# strict mode, the project's folder, the debug build. So it is handed to scripts/test, which
# runs that stage alone after the debug build (before it and without it, for a stage that needs
# none, like 10-lint).
# shellcheck shell=bash
if [ -z "${dice_stage_runner:-}" ]; then
    exec "$(dirname "${BASH_SOURCE[0]}")/test" "$(basename "${BASH_SOURCE[1]}" .sh)"
fi
