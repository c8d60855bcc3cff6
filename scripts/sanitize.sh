#!/usr/bin/env bash
# Builds the asan preset (every test under AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings are errors) and runs the whole suite.
# Any bad read or write, leak or undefined behaviour fails the run.
#   scripts/sanitize.sh
set -euo pipefail
cd "$(dirname "$0")/.."

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan
