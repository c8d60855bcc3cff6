#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer), writes the seed corpora (valid project files
# and the example scenes) and runs both fuzzers, one after the other, each
# for a bounded time: the project-file reader (with every channel type of
# the demo host, each loaded graph evaluated) and the scene reader (each
# scene built, run, written out, saved and reloaded). Fails on a crash, a
# bad read or write, undefined behaviour, a leak, a timeout or a broken
# round trip; the input that caused it is left in build/fuzz/fuzz/artifacts/.
#   scripts/fuzz.sh [seconds per fuzzer]     (default 60, or FUZZ_SECONDS)
# Environment: FUZZ_MAX_LEN, the largest input tried (default 1 MiB, large
# enough for graphs and scenes of thousands of channels).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-${FUZZ_SECONDS:-60}}"
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "fuzz.sh: seconds must be a whole number, got '$seconds'" >&2; exit 2; }
max_len="${FUZZ_MAX_LEN:-1048576}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target project_file_fuzzer scene_fuzzer project_file_seeds

work=build/fuzz/fuzz
rm -rf "$work/seeds"
mkdir -p "$work/seeds/project" "$work/seeds/scene" "$work/corpus/project" "$work/corpus/scene" "$work/artifacts"
build/fuzz/bin/project_file_seeds examples "$work/seeds/project" "$work/seeds/scene"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# New inputs go to the first folder; the seeds are read from the second.
run() {
  local fuzzer=$1 kind=$2 dict=$3
  echo "fuzz.sh: $fuzzer for ${seconds} s"
  "build/fuzz/bin/$fuzzer" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=20 -rss_limit_mb=4096 \
    -dict="$dict" -artifact_prefix="$work/artifacts/$kind-" -print_final_stats=1 \
    "$work/corpus/$kind" "$work/seeds/$kind"
}
run project_file_fuzzer project fuzz/project_file.dict
run scene_fuzzer scene fuzz/scene.dict
echo "fuzz.sh: no crash in ${seconds} s of each fuzzer"
