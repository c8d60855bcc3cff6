#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer), writes the seed corpus of valid project files
# and runs the project-file fuzzer for a bounded time. Fails on a crash, a
# bad read or write, a leak or a broken round trip; the input that caused it
# is left in build/fuzz/fuzz/artifacts/.
#   scripts/fuzz.sh [seconds]     (default 60, or FUZZ_SECONDS)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-${FUZZ_SECONDS:-60}}"
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "fuzz.sh: seconds must be a whole number, got '$seconds'" >&2; exit 2; }

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target project_file_fuzzer project_file_seeds

work=build/fuzz/fuzz
rm -rf "$work/seeds"
mkdir -p "$work/seeds" "$work/corpus" "$work/artifacts"
build/fuzz/bin/project_file_seeds "$work/seeds"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# New inputs go to the first folder; the seeds are read from the second.
build/fuzz/bin/project_file_fuzzer \
  -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -dict=fuzz/project_file.dict -artifact_prefix="$work/artifacts/" -print_final_stats=1 \
  "$work/corpus" "$work/seeds"
echo "fuzz.sh: no crash in ${seconds} s"
