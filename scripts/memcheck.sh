#!/usr/bin/env bash
# Runs the test program of tests/memcheck under valgrind's memcheck: the
# camera operations on a device, a device channel and a window that report
# success and write nothing. Any use of uninitialised memory, and any bad
# read or write, fails the run.
#   scripts/memcheck.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh --bench
cmake --preset ci >/dev/null
cmake --build --preset ci --target memcheck_tests
valgrind --error-exitcode=1 --track-origins=yes build/ci/bin/memcheck_tests
