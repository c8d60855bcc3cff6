#!/usr/bin/env bash
# Instruction counts, which are exact and the same from run to run: runs the
# driver bench/instructions_driver.cpp under callgrind and prints
# instructions per call of every math function (ours, called and inline, and
# each peer's where there is one) and per evaluation of each code and graph,
# for the operator and the interface floor, each with the host's share apart
# (the instructions spent in the stand-in host's libraries, the framework
# and the vector channel module) and its own part (the rest).
#
# Each figure is a kernel's count with the count of its baseline kernel (the
# same loop doing nothing, or only the frame) subtracted: an integer, which
# is recorded in bench/instructions_baseline.txt with the toolchain that made
# it. The check fails when
# - any recorded figure of ours (math out of line and inline, the operator
#   per code and graph) grew by a single instruction;
# - the record was made with another toolchain (compiler, flags, peers'
#   versions, valgrind): record on this one (--record), since the figures are
#   exact only for the toolchain that made them;
# - a figure is recorded and no longer measured, or measured and not recorded;
# - a goal is missed, whatever the record says: the inline form of a math
#   function above 1.0 x the better of GLM and Eigen; for any code or graph,
#   the operator above 1.10 x the interface floor, or the module's own part
#   above 1.10 x the floor's own part.
#
#
# With --cache it runs the graphs under callgrind's cache simulation instead
# (the first level as this machine's, 48 KiB, 12 ways, 64-byte lines; the
# last level 32 MiB, 16 ways) and prints the cache lines each evaluation
# reads that the first level misses, for the operator and the interface
# floor, and the share of them read by the host's code; it fails when the
# operator reads more lines than the floor.
#
#   bench/check_instructions.sh            build (bench preset), count, compare
#   bench/check_instructions.sh --record   ... and write the figures as the new record
#   bench/check_instructions.sh --no-build use the driver already built
#   bench/check_instructions.sh --cache    the cache lines read per evaluation of the graphs
set -euo pipefail
cd "$(dirname "$0")/.."

record=0
build=1
cache=0
for arg in "$@"; do
  case "$arg" in
    --record) record=1 ;;
    --no-build) build=0 ;;
    --cache) cache=1 ;;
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

# One line per dump of callgrind's output files: the dump's name, its total of
# an event (Ir, instructions; D1mr, first-level read misses) and the part of
# it spent in the host's libraries. Object names are compressed ("ob=(7)
# path" once, "ob=(7)" after, in ob= and cob= lines alike); a cost line right
# after calls= is the call's inclusive cost and not the caller's own.
by_object() {
  local event=$1
  shift
  awk -v event="$event" '
    FNR == 1 { if (name != "") print name, total, host; name = ""; total = 0; host = 0; cur = ""; skip = 0; col = 2; delete path }
    /^desc: Trigger: Client Request: / { name = $5; next }
    /^events:/ { for (i = 2; i <= NF; i++) if ($i == event) col = i; next }
    /^summary:/ { total = $col; next }
    /^c?ob=/ {
      id = $1; sub(/^c?ob=/, "", id)
      if (NF > 1) { p = $0; sub(/^c?ob=\([0-9]+\) /, "", p); path[id] = p }
      if ($0 ~ /^ob=/) cur = path[id]
      next
    }
    /^calls=/ { skip = 1; next }
    /^[0-9+*-]/ {
      if (skip) { skip = 0; next }
      if (cur ~ /(KelFramework|9D045960-EAC2-4C40-9BBF-10F32F7FA305)\.so$/) host += $col
      next
    }
    END { if (name != "") print name, total, host }' "$@"
}

if [[ $cache -eq 1 ]]; then
  LD_BIND_NOW=1 valgrind --tool=callgrind --cache-sim=yes --D1=49152,12,64 --LL=33554432,16,64 \
    --callgrind-out-file="$work/cg" "$driver" graphs >"$work/manifest" 2>"$work/valgrind.log" || {
    cat "$work/valgrind.log" >&2
    exit 1
  }
  # Per dump: its name, first-level read misses in all and in the host's libraries.
  by_object D1mr "$work"/cg.* >"$work/misses"
  awk '
    FNR == NR { m[$1] = $2; hm[$1] = $3; next }
    $1 == "measure" { calls[$2] = $3; order[++n] = $2 }
    END {
      printf "Cache lines read per evaluation that the first level misses (callgrind cache simulation),\n"
      printf "with the host'"'"'s share (the lookup reading the links in the framework'"'"'s arena)\n"
      printf "  %-6s %-5s %7s %9s %6s %9s %6s\n", "shape", "code", "size", "operator", "host", "interface", "host"
      for (i = 1; i <= n; i++) {
        split(order[i], p, ".")
        if (p[5] != "operator") continue
        k = p[1] "." p[2] "." p[3] "." p[4]; c = calls[order[i]]
        o = m[order[i]] / c; f = m[k ".interface"] / c
        printf "  %-6s %-5s %7s %9.3f %6.3f %9.3f %6.3f %s\n", p[2], substr(p[3], 5), p[4], o, hm[order[i]] / c, f,
               hm[k ".interface"] / c, (o <= f + 0.005 ? "" : "MORE")
        if (o > f + 0.005) more++
      }
      if (more > 0) { printf "check_instructions.sh: the operator reads more lines than the floor in %d graphs\n", more; exit 1 }
    }' "$work/misses" "$work/manifest"
  exit 0
fi

# Every PLT slot bound at load, so that no lazy binding lands in a count.
LD_BIND_NOW=1 valgrind --tool=callgrind --callgrind-out-file="$work/cg" "$driver" >"$work/manifest" 2>"$work/valgrind.log" || {
  cat "$work/valgrind.log" >&2
  exit 1
}

# What the counts depend on: the compiler that built the driver, its flags
# and the peers' versions (from the driver), and valgrind.
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' build/bench/CMakeCache.txt)
toolchain="$("$compiler" --version | head -1); $(sed -n 's/^toolchain //p' "$work/manifest"); $(valgrind --version)"

by_object Ir "$work"/cg.* >"$work/counts"

# name, calls, the net count and the net host share (integers), the baseline
# kernel's counts subtracted.
awk '
  FNR == NR { ir[$1] = $2; hs[$1] = $3; next }
  $1 == "measure" {
    name = $2; calls = $3; base = $4
    v = ir[name]; h = hs[name]
    if (base != "-") { v -= ir[base]; h -= hs[base] }
    print name, calls, v, h
  }' "$work/counts" "$work/manifest" >"$work/net"

# The tables (stdout); the figures of ours ("figure NAME NET CALLS") and the
# goals ("goal NAME VALUE LIMIT") to $work/figures.
awk -v goal_math=1.0 -v goal_code=1.10 -v out="$work/figures" '
  { calls[$1] = $2; net[$1] = $3; hnet[$1] = $4; v[$1] = $3 / $2; h[$1] = $4 / $2; order[++n] = $1 }
  function fig(key, name) { printf "figure %s %d %d\n", key, net[name], calls[name] > out }
  function goal(key, value, limit) { printf "goal %s %.4f %.2f\n", key, value, limit > out; return value <= limit + 1e-9 ? "met" : "MISSED" }
  END {
    printf "Instructions per call (callgrind; loop and frame costs subtracted)\n\n"
    printf "The math: ours called out of line and inline (vector_math_inline.h), and the peers, which\n"
    printf "inline (goal: ours inline <= %.1fx the better of GLM and Eigen)\n", goal_math
    printf "  %-22s %8s %8s %8s %8s %9s %9s\n", "function", "ours", "inline", "GLM", "Eigen", "ours/best", "inl/best"
    for (i = 1; i <= n; i++) {
      split(order[i], p, ".")
      if (p[1] != "math" || p[3] != "ours") continue
      k = p[2]; o = v[order[i]]
      fig("abs.math." k, order[i])
      if (("math." k ".GLM") in v) {
        il = v["math." k ".inline"]; g = v["math." k ".GLM"]; e = v["math." k ".Eigen"]; best = g < e ? g : e; r = il / best
        fig("abs.math." k ".inline", "math." k ".inline")
        printf "  %-22s %8.1f %8.1f %8.1f %8.1f %9.2f %9.2f %s\n", k, o, il, g, e, o / best, r, goal("ratio.math." k, r, goal_math)
      } else {
        printf "  %-22s %8.1f %8s %8s %8s %9s %9s\n", k, o, "-", "-", "-", "-", "-"
      }
    }
    printf "\nOne evaluation per code (the frame subtracted): the operator and the interface floor (the same\n"
    printf "calls on the same host, the module'"'"'s math inline), each with the host'"'"'s share and its own part,\n"
    printf "and the plain floor (the arithmetic alone) (goals: operator / floor <= %.2f, own / floor'"'"'s own <= %.2f)\n", goal_code, goal_code
    printf "  %4s %9s %6s %7s %9s %6s %7s %7s %8s %8s %7s\n", "code", "operator", "host", "own", "interface", "host", "own", "plain", "/iface", "own/own", "/plain"
    for (c = 0; (sprintf("code.%02d", c) ".operator") in v; c++) {
      k = sprintf("code.%02d", c); o = v[k ".operator"]; f = v[k ".interface"]; pf = v[k ".floor"]
      if (!((k ".operator") in v) || !((k ".interface") in v)) continue
      oo = o - h[k ".operator"]; fo = f - h[k ".interface"]
      fig("abs." k, k ".operator")
      r = goal("ratio." k, o / f, goal_code); ro = goal("own." k, oo / fo, goal_code)
      printf "  %4d %9.1f %6.1f %7.1f %9.1f %6.1f %7.1f %7.1f %8.2f %8.2f %7.2f %s\n", c, o, h[k ".operator"], oo, f, h[k ".interface"], fo, pf,
             o / f, oo / fo, o / pf, (r == "met" && ro == "met") ? "met" : "MISSED"
    }
    printf "\nGraphs, per operator evaluation (one frame per pass); code 3 reads one child, code 1 two\n"
    printf "  %-6s %-5s %7s %9s %6s %7s %9s %6s %7s %7s %8s %8s\n", "shape", "code", "size", "operator", "host", "own", "interface", "host", "own", "plain", "/iface", "own/own"
    for (i = 1; i <= n; i++) {
      split(order[i], p, ".")
      if (p[1] != "graph" || p[5] != "operator") continue
      k = p[1] "." p[2] "." p[3] "." p[4]; o = v[order[i]]; f = v[k ".interface"]; pf = v[k ".floor"]
      oo = o - h[order[i]]; fo = f - h[k ".interface"]
      fig("abs." k, order[i])
      r = goal("ratio." k, o / f, goal_code); ro = goal("own." k, oo / fo, goal_code)
      printf "  %-6s %-5s %7s %9.1f %6.1f %7.1f %9.1f %6.1f %7.1f %7.1f %8.2f %8.2f %s\n", p[2], substr(p[3], 5), p[4], o, h[order[i]], oo, f,
             h[k ".interface"], fo, pf, o / f, oo / fo, (r == "met" && ro == "met") ? "met" : "MISSED"
    }
  }' "$work/net"

if [[ $record -eq 1 ]]; then
  {
    echo "# Instruction figures recorded by bench/check_instructions.sh --record: per figure the"
    echo "# kernel's count with its baseline kernel's subtracted (an integer), and the calls or"
    echo "# evaluations it made. Exact for the toolchain below; on another, record again."
    echo "toolchain: $toolchain"
    awk '$1 == "figure" { print $2, $3, $4 }' "$work/figures"
  } >"$baseline"
  echo
  echo "recorded $(grep -c '^figure' "$work/figures") figures in $baseline"
  exit 0
fi

[[ -f $baseline ]] || { echo "check_instructions.sh: no $baseline (run with --record)" >&2; exit 1; }
echo
awk -v toolchain="$toolchain" '
  FNR == NR {
    if ($0 ~ /^toolchain: /) { recorded = substr($0, 12); next }
    if ($1 !~ /^#/ && NF == 3) { rec[$1] = $2; reccalls[$1] = $3 }
    next
  }
  $1 == "figure" {
    name = $2; seen[name] = 1
    if (!(name in rec)) { printf "  NOT RECORDED %s: %d instructions in %d calls (record)\n", name, $3, $4; bad++; next }
    checked++
    if ($4 != reccalls[name]) { printf "  CHANGED %s: %d calls against %d recorded (record)\n", name, $4, reccalls[name]; bad++ }
    else if ($3 > rec[name]) { printf "  MORE %s: %d instructions against %d recorded (+%d, %+.2f per call)\n", name, $3, rec[name], $3 - rec[name], ($3 - rec[name]) / $4; bad++ }
    else if ($3 < rec[name]) printf "  fewer %s: %d instructions against %d recorded (%.2f per call; record again)\n", name, $3, rec[name], ($3 - rec[name]) / $4
    next
  }
  $1 == "goal" && $3 > $4 + 1e-9 { printf "  GOAL MISSED %s: %.4f, above %.2f\n", $2, $3, $4; missed++ }
  END {
    for (k in rec) if (!(k in seen)) { printf "  MISSING %s: recorded, no longer measured\n", k; bad++ }
    if (recorded != toolchain) {
      printf "check_instructions.sh: the record was made with\n    %s\n  and this is\n    %s\n", recorded, toolchain
      printf "  the figures are exact for the toolchain that recorded them: record on this one (--record)\n"
      exit 1
    }
    if (bad > 0 || missed > 0) {
      printf "check_instructions.sh: %d of %d figures against the record failed, %d goals missed\n", bad, checked, missed
      exit 1
    }
    printf "check_instructions.sh: all %d figures within the record to the instruction, every goal met\n", checked
  }' "$baseline" "$work/figures"
