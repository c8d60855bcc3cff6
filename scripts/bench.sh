#!/usr/bin/env bash
# The benchmarks, outside the test suite: builds the bench preset (Release,
# -O2, no -march, -ffp-contract=off: as users build), checks that GLM and
# Eigen agree with our math, times everything on one processor (Google
# Benchmark: repetitions run in random interleaving, their medians and
# spreads) and checks the time goals, then counts instructions under
# callgrind, compares them with the recorded figures and checks the goals
# on the counts.
#
#   scripts/bench.sh                     everything; fails on a missed goal of the counts
#   scripts/bench.sh --strict            ... and on a missed time goal
#   scripts/bench.sh --benchmark_filter=math/   only the math (any Google Benchmark flag passes through)
#
# A time goal is missed when the median of a ratio over the repetitions is
# over the goal by more than the ratio's spread (half the interquartile
# range of each of its two times, added relatively): the repetitions cannot
# tell a ratio that far over from noise. Without --strict the time goals
# are printed and do not decide the exit status, since a machine shared
# with other work moves single medians by more than their spread.
#
# Environment: BENCH_REPETITIONS (default 12), BENCH_MIN_TIME (seconds per
# repetition, default 0.05), BENCH_CPU (the processor the timings run on,
# default the last one), BENCH_SKIP_INSTRUCTIONS=1 to skip callgrind.
set -euo pipefail
cd "$(dirname "$0")/.."

strict=()
passed=()
for arg in "$@"; do
  if [[ $arg == --strict ]]; then strict=(--strict); else passed+=("$arg"); fi
done

scripts/deps.sh --bench
cmake --preset bench >/dev/null
cmake --build --preset bench

cpu=${BENCH_CPU:-$(($(nproc) - 1))}
echo "machine: $(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'); timings on processor $cpu"
status=0
taskset -c "$cpu" build/bench/bin/vop_bench "${strict[@]}" \
  --benchmark_repetitions="${BENCH_REPETITIONS:-12}" \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_min_time="${BENCH_MIN_TIME:-0.05}" \
  "${passed[@]}" || status=$?

if [[ "${BENCH_SKIP_INSTRUCTIONS:-0}" != "1" ]]; then
  echo
  bench/check_instructions.sh --no-build || status=$?
fi
if [[ $status -ne 0 ]]; then
  echo "bench.sh: a goal was missed (exit status $status)" >&2
fi
exit "$status"
