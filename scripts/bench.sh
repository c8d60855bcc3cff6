#!/usr/bin/env bash
# The benchmarks, outside the test suite: builds the bench preset (Release,
# -O2, no -march, -ffp-contract=off: as users build), checks that GLM and
# Eigen agree with our math, times everything (Google Benchmark: medians of
# repetitions run in random interleaving) and prints the ratios, then counts
# instructions under callgrind and compares them with the recorded figures.
#
#   scripts/bench.sh                     everything
#   scripts/bench.sh --benchmark_filter=math/   only the math (any Google Benchmark flag passes through)
#
# Environment: BENCH_REPETITIONS (default 12), BENCH_MIN_TIME (seconds per
# repetition, default 0.05), BENCH_SKIP_INSTRUCTIONS=1 to skip callgrind.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh --bench
cmake --preset bench >/dev/null
cmake --build --preset bench

echo "machine: $(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
build/bench/bin/vop_bench \
  --benchmark_repetitions="${BENCH_REPETITIONS:-12}" \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_min_time="${BENCH_MIN_TIME:-0.05}" \
  "$@"

if [[ "${BENCH_SKIP_INSTRUCTIONS:-0}" != "1" ]]; then
  echo
  bench/check_instructions.sh --no-build
fi
