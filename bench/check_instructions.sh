#!/usr/bin/env bash
# Instruction counts, which are exact and the same from run to run: runs the
# driver bench/instructions_driver.cpp under callgrind and prints
# instructions per call of every math function (ours, called and inline,
# and each peer's: GLM scalar and SIMD, Eigen) with the calls each made and
# the data it read and wrote, and per evaluation of each code in every
# branch of its scenes and of each graph, for the operator and the
# interface floor, each split by where the instructions ran: the host's
# libraries (the framework and the vector channel module), the C and C++
# runtime libraries, and its own part (the rest).
#
# Each figure is a kernel's count with the count of its baseline kernel (the
# same loop doing nothing, or only the frame) subtracted: an integer, which
# is recorded in bench/instructions_baseline.txt with the toolchain that made
# it, beside the names of the module's functions that the interface floor
# calls ("shared:"). The check fails when
# - any recorded figure of ours (the math out of line and inline, its data
#   accesses, the operator per code, branch and graph) grew by a single
#   instruction, or the floor's shared functions changed;
# - the record was made with another toolchain (compiler, flags, peers'
#   versions, valgrind): record on this one (--record), since the figures are
#   exact only for the toolchain that made them;
# - a figure is recorded and no longer measured, or measured and not recorded;
# - a goal is missed, whatever the record says: the inline form of a math
#   function above 1.0 x the better of the peers (plus the instructions of
#   the tests that ours must make and no peer makes), the inverse reading
#   and writing more than Eigen's does; for any code, branch or graph, the
#   operator above 1.10 x the interface floor, its own part above 1.10 x the
#   floor's own part, its host share or its calls above the floor's, or any
#   instruction in the runtime libraries (an allocation).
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
#                                          (and fail still on a missed goal)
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
trap '[[ -n "${KEEP_WORK:-}" ]] || rm -rf "$work"' EXIT

# One line per dump of callgrind's output files: the dump's name, its total
# of an event (Ir, instructions; D1mr, first-level read misses), the part of
# it spent in the host's libraries and the part in the C and C++ runtime
# libraries, the calls made (every call instruction executed), and the data
# reads and writes (Dr, Dw; 0 unless the cache simulation ran). Object names
# are compressed ("ob=(7) path" once, "ob=(7)" after, in ob= and cob= lines
# alike); a cost line right after calls= is the call's inclusive cost and
# not the caller's own.
by_object() {
  local event=$1
  shift
  awk -v event="$event" '
    function flush() { if (name != "") print name, total, host, lib, calls, dr, dw }
    FNR == 1 { flush(); name = ""; total = 0; host = 0; lib = 0; calls = 0; dr = 0; dw = 0; cur = ""; skip = 0; col = 2; cdr = 0; cdw = 0; delete path }
    /^desc: Trigger: Client Request: / { name = $5; next }
    /^events:/ { for (i = 2; i <= NF; i++) { if ($i == event) col = i; if ($i == "Dr") cdr = i; if ($i == "Dw") cdw = i }; next }
    /^summary:/ { total = $col; if (cdr) dr = $cdr; if (cdw) dw = $cdw; next }
    /^c?ob=/ {
      id = $1; sub(/^c?ob=/, "", id)
      if (NF > 1) { p = $0; sub(/^c?ob=\([0-9]+\) /, "", p); path[id] = p }
      if ($0 ~ /^ob=/) cur = path[id]
      next
    }
    /^calls=/ { c = $1; sub(/^calls=/, "", c); calls += c; skip = 1; next }
    /^[0-9+*-]/ {
      if (skip) { skip = 0; next }
      if (cur ~ /(KelFramework|9D045960-EAC2-4C40-9BBF-10F32F7FA305)\.so$/) host += $col
      else if (cur ~ /\/(libc|libm|libstdc\+\+|libgcc_s|ld-linux[^\/]*)\.so[.0-9]*$/) lib += $col
      next
    }
    END { flush() }' "$@"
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
# The math under the cache simulation as well, which counts its data reads
# and writes (the simulation's misses are not used); the codes and graphs
# without it.
run_driver() {
  local out=$1
  shift
  LD_BIND_NOW=1 valgrind --tool=callgrind "$@" --callgrind-out-file="$work/$out" "$driver" "${sections[@]}" \
    >>"$work/manifest" 2>"$work/valgrind-$out.log" || {
    cat "$work/valgrind-$out.log" >&2
    exit 1
  }
}
sections=(math)
run_driver math --cache-sim=yes
sections=(codes graphs)
run_driver rest

# What the counts depend on: the compiler that built the driver, its flags
# and the peers' versions (from the driver), and valgrind.
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' build/bench/CMakeCache.txt)
toolchain="$("$compiler" --version | head -1); $(sed -n 's/^toolchain //p' "$work/manifest" | head -1); $(valgrind --version)"

by_object Ir "$work"/math.* "$work"/rest.* >"$work/counts"

# name, calls, then the net counts (integers), the baseline kernel's
# subtracted: instructions, of them the host's and the runtime libraries',
# calls made, data reads and writes.
awk '
  FILENAME == ARGV[1] { for (i = 2; i <= 7; i++) c[$1, i] = $i; next }
  $1 == "measure" {
    name = $2; n = $3; base = $4
    printf "%s %d", name, n
    for (i = 2; i <= 7; i++) printf " %d", c[name, i] - (base != "-" ? c[base, i] : 0)
    printf "\n"
  }' "$work/counts" "$work/manifest" >"$work/net"
grep -E '^(scene|share) ' "$work/manifest" >"$work/scenes" || true

# The tables (stdout); the figures of ours ("figure NAME NET CALLS"), the
# goals ("goal NAME VALUE LIMIT") and the code the floor shares with the
# module ("shared ...") to $work/figures.
awk -v goal_math=1.0 -v goal_code=1.10 -v out="$work/figures" '
  FILENAME == ARGV[1] {
    if ($1 == "scene") { d = $0; sub(/^scene [^ ]+ /, "", d); title[$2] = d }
    if ($1 == "share") { d = $0; sub(/^share /, "", d); print "shared " d > out; shares[++nshares] = d }
    next
  }
  {
    k = $1; calls[k] = $2; ir[k] = $3; host[k] = $4; lib[k] = $5; ncalls[k] = $6; mem[k] = $7 + $8
    v[k] = $3 / $2; order[++n] = k
  }
  function fig(key, name, value) { printf "figure %s %d %d\n", key, value == "" ? ir[name] : value, calls[name] > out }
  function goal(key, value, limit) { printf "goal %s %.4f %.2f\n", key, value, limit > out; return value <= limit + 1e-9 ? "met" : "MISSED" }
  function per(x, k) { return x / calls[k] }
  function cell(k) { return (k in v) ? sprintf("%8.1f", v[k]) : sprintf("%8s", "-") }
  END {
    printf "Instructions per call (callgrind; loop and frame costs subtracted)\n\n"
    # The tests the contract makes ours run and no peer runs, in instructions
    # (a comparison and a branch with its constant, or the bits of w taken
    # to an integer register and compared): the goal adds them to the
    # better peer. The normalisation tests the length twice (at or below
    # the threshold, within epsilon of 1), the point transform tests w
    # (within epsilon of 1, where it does not divide).
    allow["normalize"] = 6; allow["normalize_value"] = 6
    allow["point_affine"] = 4; allow["point_projective"] = 4
    allow["point_affine_value"] = 4; allow["point_projective_value"] = 4
    printf "The math: ours called out of line and inline (vector_math_inline.h), GLM scalar and SIMD, Eigen,\n"
    printf "each loop with every call inlined that the compiler can see (goal: ours inline <= %.1fx the\n", goal_math
    printf "better peer, plus the instructions of the tests that ours must make and no peer makes: +tests)\n"
    printf "  %-24s %8s %8s %8s %8s %8s %6s %9s %9s\n", "function", "ours", "inline", "GLM", "GLM SIMD", "Eigen", "+tests", "ours/best", "inl/best"
    nk = 0
    for (i = 1; i <= n; i++) {
      split(order[i], p, ".")
      if (p[1] != "math" || p[3] == "empty" || (p[2] in listed)) continue
      listed[p[2]] = 1; keys[++nk] = p[2]
    }
    for (j = 1; j <= nk; j++) {
      k = "math." keys[j]
      if (!((k ".inline") in v)) {
        printf "  %-24s %8.1f %8s %8s %8s %8s %9s %9s (no peer)\n", keys[j], v[k ".ours"], "-", "-", "-", "-", "-", "-"
        fig("abs." k, k ".ours")
        continue
      }
      best = -1
      for (q = 1; q <= 3; q++) {
        pk = k "." (q == 1 ? "GLM" : q == 2 ? "GLM_SIMD" : "Eigen")
        if ((pk in v) && (best < 0 || v[pk] < best)) best = v[pk]
      }
      il = v[k ".inline"]; best += allow[keys[j]]
      if ((k ".ours") in v) fig("abs." k, k ".ours")
      fig("abs." k ".inline", k ".inline")
      fig("mem." k ".inline", k ".inline", mem[k ".inline"])
      printf "  %-24s %s %s %s %s %s %6s %9s %9.2f %s\n", keys[j], cell(k ".ours"), cell(k ".inline"), cell(k ".GLM"),
             cell(k ".GLM_SIMD"), cell(k ".Eigen"), allow[keys[j]] ? sprintf("+%d", allow[keys[j]]) : "", ((k ".ours") in v) ? sprintf("%9.2f", v[k ".ours"] / best) : "-",
             il / best, goal("ratio." k, il / best, goal_math)
    }
    printf "\nThe math: calls made and data accesses (reads + writes) per call (goal: the inverse'"'"'s inline\n"
    printf "form at most Eigen'"'"'s accesses, so that it keeps its work in registers)\n"
    printf "  %-24s %13s %13s %13s %13s %13s\n", "function", "ours", "inline", "GLM", "GLM SIMD", "Eigen"
    for (j = 1; j <= nk; j++) {
      k = "math." keys[j]
      if (!((k ".inline") in v)) continue
      printf "  %-24s", keys[j]
      for (q = 1; q <= 5; q++) {
        pk = k "." (q == 1 ? "ours" : q == 2 ? "inline" : q == 3 ? "GLM" : q == 4 ? "GLM_SIMD" : "Eigen")
        if (pk in v) printf " %6.2f %6.2f", per(ncalls[pk], pk), per(mem[pk], pk)
        else printf " %13s", "-"
      }
      if (keys[j] == "inverse") printf " %s", goal("mem." k, per(mem[k ".inline"], k ".inline") / per(mem[k ".Eigen"], k ".Eigen"), 1.0)
      printf "\n"
    }

    printf "\nOne evaluation per code and branch (the frame subtracted): the operator and the interface floor\n"
    printf "(the calls the code must make, on the same host), each with the host'"'"'s share, its own part, the\n"
    printf "calls it made and the instructions it ran in the C and C++ runtime libraries; the plain floor (the\n"
    printf "arithmetic alone). Goals: operator / floor <= %.2f, own / floor'"'"'s own <= %.2f, the host'"'"'s share\n", goal_code, goal_code
    printf "and the calls at most the floor'"'"'s, nothing in the runtime libraries\n"
    for (s = 1; s <= nshares; s++) printf "  shared with the module: %s\n", shares[s]
    printf "  %-22s %8s %6s %6s %5s %4s %9s %6s %6s %5s %6s %6s %7s %6s\n", "code.branch", "operator", "host", "own", "calls", "lib",
           "interface", "host", "own", "calls", "plain", "/iface", "own/own", ""
    for (i = 1; i <= n; i++) {
      split(order[i], p, ".")
      if (p[1] != "code" || p[4] != "operator") continue
      k = p[1] "." p[2] "." p[3]; o = order[i]; f = k ".interface"
      if (!(f in v)) continue
      row(k, o, f, (p[3] == "main" && ((p[1] "." p[2] ".floor") in v)) ? v[p[1] "." p[2] ".floor"] : -1)
    }
    printf "\nGraphs, per operator evaluation (one frame per pass); code 3 reads one child, code 1 two\n"
    printf "  %-22s %8s %6s %6s %5s %4s %9s %6s %6s %5s %6s %6s %7s %6s\n", "shape.code.size", "operator", "host", "own", "calls", "lib",
           "interface", "host", "own", "calls", "plain", "/iface", "own/own", ""
    for (i = 1; i <= n; i++) {
      split(order[i], p, ".")
      if (p[1] != "graph" || p[5] != "operator") continue
      k = p[1] "." p[2] "." p[3] "." p[4]
      row(k, order[i], k ".interface", v[k ".floor"])
    }
  }
  function row(k, o, f, plain,    oo, fo, oc, fc, r1, r2, r3, r4, r5, label) {
    oo = (ir[o] - host[o] - lib[o]) / calls[o]; fo = (ir[f] - host[f] - lib[f]) / calls[f]
    oc = per(ncalls[o], o); fc = per(ncalls[f], f)
    fig("abs." k, o)
    r1 = goal("ratio." k, v[o] / v[f], goal_code)
    r2 = goal("own." k, oo / fo, goal_code)
    r3 = goal("host." k, host[f] > 0 ? host[o] / host[f] : (host[o] > 0 ? 99 : 0), 1.0)
    r4 = goal("calls." k, fc > 0 ? oc / fc : (oc > 0 ? 99 : 0), 1.0)
    r5 = goal("lib." k, per(lib[o], o), 0)
    label = substr(k, index(k, ".") + 1)
    printf "  %-22s %8.1f %6.1f %6.1f %5.2f %4.1f %9.1f %6.1f %6.1f %5.2f %6s %6.2f %7.2f %s%s\n", label, v[o], per(host[o], o), oo, oc,
           per(lib[o], o), v[f], per(host[f], f), fo, fc, (plain >= 0 ? sprintf("%6.1f", plain) : "-"), v[o] / v[f], oo / fo,
           (r1 == "met" && r2 == "met" && r3 == "met" && r4 == "met" && r5 == "met") ? "met" : "MISSED",
           (label in title) ? "  " title[label] : ""
  }' "$work/scenes" "$work/net"

if [[ $record -eq 1 ]]; then
  {
    echo "# Figures recorded by bench/check_instructions.sh --record: per figure the kernel's"
    echo "# count with its baseline kernel's subtracted (an integer: instructions, or for mem.*"
    echo "# the data reads and writes), and the calls or evaluations it made. Exact for the"
    echo "# toolchain below; on another, record again. The lines \"shared:\" name the module's"
    echo "# functions that the interface floor of a code calls: there the floor and the module"
    echo "# share their code, and those functions answer to their own goals against the peers."
    echo "toolchain: $toolchain"
    awk '$1 == "shared" { $1 = "shared:"; print }' "$work/figures"
    awk '$1 == "figure" { print $2, $3, $4 }' "$work/figures"
  } >"$baseline"
  echo
  echo "recorded $(grep -c '^figure' "$work/figures") figures in $baseline"
fi

[[ -f $baseline ]] || { echo "check_instructions.sh: no $baseline (run with --record)" >&2; exit 1; }
echo
awk -v toolchain="$toolchain" '
  FILENAME == ARGV[1] {
    if ($0 ~ /^toolchain: /) { recorded = substr($0, 12); next }
    if ($1 == "shared:") { d = $0; sub(/^shared: /, "", d); recshared[d] = 1; next }
    if ($1 !~ /^#/ && NF == 3) { rec[$1] = $2; reccalls[$1] = $3 }
    next
  }
  $1 == "shared" {
    d = $0; sub(/^shared /, "", d); shared[d] = 1
    if (!(d in recshared)) { printf "  SHARED NOT RECORDED %s (record)\n", d; bad++ }
    next
  }
  $1 == "figure" {
    name = $2; seen[name] = 1; what = name ~ /^mem\./ ? "data accesses" : "instructions"
    if (!(name in rec)) { printf "  NOT RECORDED %s: %d %s in %d calls (record)\n", name, $3, what, $4; bad++; next }
    checked++
    if ($4 != reccalls[name]) { printf "  CHANGED %s: %d calls against %d recorded (record)\n", name, $4, reccalls[name]; bad++ }
    else if ($3 > rec[name]) { printf "  MORE %s: %d %s against %d recorded (+%d, %+.2f per call)\n", name, $3, what, rec[name], $3 - rec[name], ($3 - rec[name]) / $4; bad++ }
    else if ($3 < rec[name]) printf "  fewer %s: %d %s against %d recorded (%.2f per call; record again)\n", name, $3, what, rec[name], ($3 - rec[name]) / $4
    next
  }
  $1 == "goal" && $3 > $4 + 1e-9 { printf "  GOAL MISSED %s: %.4f, above %.2f\n", $2, $3, $4; missed++ }
  END {
    for (k in rec) if (!(k in seen)) { printf "  MISSING %s: recorded, no longer measured\n", k; bad++ }
    for (d in recshared) if (!(d in shared)) { printf "  SHARED NO LONGER %s: recorded, the floor no longer calls it (record)\n", d; bad++ }
    if (recorded != toolchain) {
      printf "check_instructions.sh: the record was made with\n    %s\n  and this is\n    %s\n", recorded, toolchain
      printf "  the figures are exact for the toolchain that recorded them: record on this one (--record)\n"
      exit 1
    }
    if (bad > 0 || missed > 0) {
      printf "check_instructions.sh: %d of %d figures against the record failed, %d goals missed\n", bad, checked, missed
      exit 1
    }
    printf "check_instructions.sh: all %d figures within the record exactly, every goal met\n", checked
  }' "$baseline" "$work/figures"
