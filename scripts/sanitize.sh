#!/usr/bin/env bash
# Builds and runs the whole suite twice under the sanitizers, warnings are
# errors in both:
#   asan        GCC: AddressSanitizer and UndefinedBehaviorSanitizer, with
#               its check of float-to-int conversions
#   asan-clang  clang: the same, with clang's checks of undefined behaviour
#               (among them float-cast-overflow and calls through pointers
#               of the wrong function type)
# Any bad read or write, leak or undefined behaviour fails the run.
#   scripts/sanitize.sh [PRESET...]     (default: asan asan-clang)
set -euo pipefail
cd "$(dirname "$0")/.."

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

presets=("$@")
[[ ${#presets[@]} -gt 0 ]] || presets=(asan asan-clang)
for preset in "${presets[@]}"; do
  echo "sanitize.sh: $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
