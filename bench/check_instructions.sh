#!/usr/bin/env bash
# Instruction counts, which stay the same from run to run on a shared
# machine: runs the driver bench/instructions_driver.cpp under callgrind and
# prints instructions per call of every math function (ours, called and
# inline, and each peer's where there is one) and per operator evaluation,
# for each code and
# each graph, against the interface floor and the plain floor, with the
# host's share apart (the instructions spent in the host's libraries: the
# stand-in host framework and vector channel module for the operator, the
# floor's host library for the interface floor).
#
# It fails when, against bench/instructions_baseline.txt,
# - an absolute figure grew: instructions per call of one of our math
#   functions (called or inline), or per evaluation of an operator code or
#   graph, by more than 1% + 2 instructions (so a 2x slowdown of any
#   function and 10 extra instructions on any code fail it);
# - a ratio grew more than 10%: ours inline / the better peer per math
#   function, operator / interface floor per code and graph;
# - a recorded figure is no longer measured.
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

# One line per dump: its name, its total and the instructions spent in the
# host libraries. Object names are compressed ("ob=(7) path" once, "ob=(7)"
# after, in ob= and cob= lines alike); a cost line right after calls= is the
# call's inclusive cost and not the caller's own.
awk '
  FNR == 1 { if (name != "") print name, total, host; name = ""; total = 0; host = 0; cur = ""; skip = 0; delete path }
  /^desc: Trigger: Client Request: / { name = $5; next }
  /^summary:/ { total = $2; next }
  /^c?ob=/ {
    id = $1; sub(/^c?ob=/, "", id)
    if (NF > 1) { p = $0; sub(/^c?ob=\([0-9]+\) /, "", p); path[id] = p }
    if ($0 ~ /^ob=/) cur = path[id]
    next
  }
  /^calls=/ { skip = 1; next }
  /^[0-9+*-]/ {
    if (skip) { skip = 0; next }
    if (cur ~ /(KelFramework|9D045960-EAC2-4C40-9BBF-10F32F7FA305)\.so$/) host += $2
    next
  }
  END { if (name != "") print name, total, host }' "$work"/cg.* >"$work/counts"

# name -> instructions per call and the host share of them, the baseline
# kernel (the same loop doing nothing, or only the frame) subtracted.
awk '
  FNR == NR { ir[$1] = $2; hs[$1] = $3; next }
  $1 == "measure" {
    name = $2; calls = $3; base = $4
    v = ir[name]; h = hs[name]
    if (base != "-") { v -= ir[base]; h -= hs[base] }
    printf "%s %.2f %.2f\n", name, v / calls, h / calls
  }' "$work/counts" "$work/manifest" >"$work/per_call"

# The tables, and the figures that are recorded and checked (to stderr).
awk -v goal_math=1.0 -v goal_code=1.15 '
  { v[$1] = $2; h[$1] = $3; order[++n] = $1 }
  function fig(key, value) { printf "%s %.4f\n", key, value > "/dev/stderr" }
  END {
    printf "Instructions per call (callgrind; loop and frame costs subtracted)\n\n"
    printf "The math: ours called out of line and inline (vector_math_inline.h), and the peers, which\n"
    printf "inline (goal: ours inline <= %.1fx the better of GLM and Eigen)\n", goal_math
    printf "  %-22s %8s %8s %8s %8s %9s %9s\n", "function", "ours", "inline", "GLM", "Eigen", "ours/best", "inl/best"
    for (i = 1; i <= n; i++) {
      split(order[i], p, ".")
      if (p[1] != "math" || p[3] != "ours") continue
      k = p[2]; o = v[order[i]]
      fig("abs.math." k, o)
      if (("math." k ".GLM") in v) {
        il = v["math." k ".inline"]; g = v["math." k ".GLM"]; e = v["math." k ".Eigen"]; best = g < e ? g : e; r = il / best
        printf "  %-22s %8.1f %8.1f %8.1f %8.1f %9.2f %9.2f %s\n", k, o, il, g, e, o / best, r, (r <= goal_math + 1e-9 ? "met" : "MISSED")
        fig("abs.math." k ".inline", il); fig("ratio.math." k, r)
      } else {
        printf "  %-22s %8.1f %8s %8s %8s %9s %9s\n", k, o, "-", "-", "-", "-", "-"
      }
    }
    printf "\nOne evaluation per code (the frame subtracted): the operator and, apart, the share of the\n"
    printf "stand-in host in it; the interface floor (the same calls through a minimal host, the math inline)\n"
    printf "with its host share; the plain floor (the arithmetic alone) (goal: operator / interface <= %.2f)\n", goal_code
    printf "  %4s %9s %6s %9s %6s %7s %8s %8s %7s\n", "code", "operator", "host", "interface", "host", "plain", "above if", "/iface", "/plain"
    for (c = 0; c < 30; c++) {
      k = sprintf("code.%02d", c); o = v[k ".operator"]; f = v[k ".interface"]; pf = v[k ".floor"]
      if (o == "" || f == "") continue
      r = o / f
      printf "  %4d %9.1f %6.1f %9.1f %6.1f %7.1f %8.1f %8.2f %7.2f %s\n", c, o, h[k ".operator"], f, h[k ".interface"], pf, o - f, r, o / pf,
             (r <= goal_code + 1e-9 ? "met" : "MISSED")
      fig("abs." k, o); fig("ratio." k, r)
    }
    printf "\nGraphs, per operator evaluation (one frame per pass); code 3 reads one child, code 1 two\n"
    printf "  %-6s %-5s %7s %9s %6s %9s %6s %7s %8s %8s\n", "shape", "code", "size", "operator", "host", "interface", "host", "plain", "above if", "/iface"
    for (i = 1; i <= n; i++) {
      split(order[i], p, ".")
      if (p[1] != "graph" || p[5] != "operator") continue
      k = p[1] "." p[2] "." p[3] "." p[4]; o = v[order[i]]; f = v[k ".interface"]; pf = v[k ".floor"]
      r = o / f
      printf "  %-6s %-5s %7s %9.1f %6.1f %9.1f %6.1f %7.1f %8.1f %8.2f %s\n", p[2], substr(p[3], 5), p[4], o, h[order[i]], f, h[k ".interface"], pf, o - f, r,
             (r <= goal_code + 1e-9 ? "met" : "MISSED")
      fig("abs." k, o); fig("ratio." k, r)
    }
  }' "$work/per_call" 2>"$work/figures"

if [[ $record -eq 1 ]]; then
  {
    echo "# Instruction figures recorded by bench/check_instructions.sh --record:"
    echo "# abs.* instructions per call (math) or per evaluation (codes, graphs),"
    echo "# ratio.* ours inline / the better peer (math) or operator / interface floor."
    echo "# $(g++ --version | head -1), bench preset."
    cat "$work/figures"
  } >"$baseline"
  echo
  echo "recorded $(wc -l <"$work/figures") figures in $baseline"
  exit 0
fi

[[ -f $baseline ]] || { echo "check_instructions.sh: no $baseline (run with --record)" >&2; exit 1; }
echo
awk '
  FNR == NR { if ($1 !~ /^#/ && NF >= 2) rec[$1] = $2; next }
  {
    seen[$1] = 1
    if (!($1 in rec)) { printf "  new, not recorded: %s %.4f\n", $1, $2; next }
    r = rec[$1]; checked++
    if ($1 ~ /^abs\./) {
      if ($2 > r * 1.01 + 2) { printf "  SLOWER %s: %.2f instructions against %.2f recorded (+%.2f)\n", $1, $2, r, $2 - r; bad++ }
      else if ($2 < r * 0.99 - 2) printf "  faster %s: %.2f instructions against %.2f recorded (record again)\n", $1, $2, r
    } else if ($2 > r * 1.10 + 1e-9) {
      printf "  REGRESSION %s: %.4f against %.4f recorded (+%.1f%%)\n", $1, $2, r, ($2 / r - 1) * 100; bad++
    }
  }
  END {
    for (k in rec) if (!(k in seen)) { printf "  MISSING %s: recorded, no longer measured\n", k; bad++ }
    if (bad > 0) { printf "check_instructions.sh: %d of %d figures failed against the record\n", bad, checked; exit 1 }
    printf "check_instructions.sh: all %d figures within the record (absolute +1%% + 2, ratios +10%%)\n", checked
  }' "$baseline" "$work/figures"
