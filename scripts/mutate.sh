#!/usr/bin/env bash
# The mutation check: each mutant of scripts/mutants.txt (a small change of
# the code: an order of operations, a constant, a call moved, an outcome)
# is built into a scratch copy of the tree under build/mutate and must make
# a test program fail. Fails when a mutant survives, when its original text
# is no longer found in its file, or when it does not build.
#   scripts/mutate.sh                 every mutant
#   scripts/mutate.sh --only TEXT     the mutants whose file or description holds TEXT
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
exec python3 scripts/mutate.py "$@"
