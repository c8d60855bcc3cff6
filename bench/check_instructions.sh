#!/usr/bin/env bash
# Instruction counts, which stay the same from run to run on a shared
# machine: runs the driver bench/instructions_driver.cpp under callgrind,
# prints instructions per call of each of our math functions and of each
# peer's, and per operator evaluation against the floor, and fails when a
# ratio has grown more than 10% past the figure recorded in
# bench/instructions_baseline.txt.
#
#   bench/check_instructions.sh            build (bench preset), count, compare
#   bench/check_instructions.sh --record   ... and write the figures as the new record
#   bench/check_instructions.sh --no-build use the driver already built
set -euo pipefail
cd "$(dirname "$0")/.."

record=0
build=1
for arg in "$@"; do
  case "$arg" in
    --record) record=1 ;;
    --no-build) build=0 ;;
    *) echo "check_instructions.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

command -v valgrind >/dev/null 2>&1 || { echo "check_instructions.sh: valgrind is missing (scripts/deps.sh --bench)" >&2; exit 1; }
if [[ $build -eq 1 ]]; then
  cmake --preset bench >/dev/null
  cmake --build --preset bench --target vop_bench_instructions >/dev/null
fi
driver=build/bench/bin/vop_bench_instructions
[[ -x $driver ]] || { echo "check_instructions.sh: $driver not built" >&2; exit 1; }

baseline=bench/instructions_baseline.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every PLT slot bound at load, so that no lazy binding lands in a count.
LD_BIND_NOW=1 valgrind --tool=callgrind --callgrind-out-file="$work/cg" "$driver" >"$work/manifest" 2>"$work/valgrind.log" || {
  cat "$work/valgrind.log" >&2
  exit 1
}
for f in "$work"/cg.*; do
  awk '/^desc: Trigger: Client Request: /{name=$5} /^summary:/{print name, $2}' "$f"
done >"$work/counts"

# name -> instructions per call, baselines subtracted.
awk '
  FNR == NR { ir[$1] = $2; next }
  $1 == "measure" {
    name = $2; calls = $3; base = $4
    v = ir[name]; if (base != "-") v -= ir[base]
    printf "%s %.2f\n", name, v / calls
  }' "$work/counts" "$work/manifest" >"$work/per_call"

awk -v goal_math=1.0 '
  { v[$1] = $2; order[++n] = $1 }
  END {
    printf "Instructions per call (callgrind; loop and frame costs subtracted)\n\n"
    printf "The math against the peers (goal: ours <= 1.0x the better peer)\n"
    printf "  %-22s %8s %8s %8s %9s %s\n", "function", "ours", "GLM", "Eigen", "ours/best", ""
    for (i = 1; i <= n; i++) {
      split(order[i], p, ".")
      if (p[1] != "math" || p[3] != "ours") continue
      k = p[2]; o = v["math." k ".ours"]; g = v["math." k ".GLM"]; e = v["math." k ".Eigen"]
      best = g < e ? g : e; r = o / best
      printf "  %-22s %8.1f %8.1f %8.1f %9.2f %s\n", k, o, g, e, r, (r <= goal_math + 1e-9 ? "met" : "MISSED")
      printf "math.%s %.4f\n", k, r > "/dev/stderr"
    }
    printf "\nOne operator evaluation per code (BeginFrame subtracted) against its floor\n"
    printf "  %4s %9s %7s %7s %7s\n", "code", "operator", "floor", "above", "ratio"
    for (c = 0; c < 30; c++) {
      k = sprintf("%02d", c); o = v["code." k ".operator"]; f = v["code." k ".floor"]
      if (o == "") continue
      printf "  %4d %9.1f %7.1f %7.1f %7.2f\n", c, o, f, o - f, o / f
      printf "code.%s %.4f\n", k, o / f > "/dev/stderr"
    }
    printf "\nGraphs, per operator evaluation (one BeginFrame per pass); code 3 reads one child,\n"
    printf "code 1 two (goal: at most 20 instructions above the floor for one child read)\n"
    printf "  %-6s %-5s %7s %9s %7s %7s %7s\n", "shape", "code", "size", "operator", "floor", "above", "ratio"
    for (i = 1; i <= n; i++) {
      split(order[i], p, ".")
      if (p[1] != "graph" || p[5] != "operator") continue
      k = p[2] "." p[3] "." p[4]; o = v[order[i]]; f = v["graph." k ".floor"]
      verdict = ""
      if (p[3] == "code3") verdict = (o - f <= 20 ? "met" : "MISSED")
      printf "  %-6s %-5s %7s %9.1f %7.1f %7.1f %7.2f %s\n", p[2], substr(p[3], 5), p[4], o, f, o - f, o / f, verdict
      printf "graph.%s %.4f\n", k, o / f > "/dev/stderr"
    }
  }' "$work/per_call" 2>"$work/ratios"

if [[ $record -eq 1 ]]; then
  {
    echo "# Instruction ratios recorded by bench/check_instructions.sh --record:"
    echo "# ours / the better of GLM and Eigen per math function, operator / floor"
    echo "# per code and per graph. The check fails when a ratio grows more than"
    echo "# 10% past its figure here. $(g++ --version | head -1), bench preset."
    cat "$work/ratios"
  } >"$baseline"
  echo
  echo "recorded $(wc -l <"$work/ratios") ratios in $baseline"
  exit 0
fi

[[ -f $baseline ]] || { echo "check_instructions.sh: no $baseline (run with --record)" >&2; exit 1; }
echo
awk '
  FNR == NR { if ($1 !~ /^#/ && NF >= 2) rec[$1] = $2; next }
  {
    if (!($1 in rec)) { printf "  new, not recorded: %s %.4f\n", $1, $2; next }
    if ($2 > rec[$1] * 1.10 + 1e-9) { printf "  REGRESSION %s: %.4f against %.4f recorded (+%.1f%%)\n", $1, $2, rec[$1], ($2 / rec[$1] - 1) * 100; bad++ }
    checked++
  }
  END {
    if (bad > 0) { printf "check_instructions.sh: %d of %d ratios grew more than 10%% past the record\n", bad, checked; exit 1 }
    printf "check_instructions.sh: all %d ratios within 10%% of the record\n", checked
  }' "$baseline" "$work/ratios"
