#!/usr/bin/env bash
# The throughput bound of the inverse's instruction mix, estimated by
# llvm-mca (llvm-14) on its model of a Zen 3 core (the nearest it has to the
# machines of bench/README.md): bench/mca_inverse.cpp compiled as the bench
# preset compiles (g++, -O2 -DNDEBUG -ffp-contract=off, no -march), each
# function's instructions up to its return, and for each the count of every
# kind of floating-point instruction, llvm-mca's "Block RThroughput" (the
# cycles an iteration needs when every unit is busy: the bound) and the
# cycles per iteration of its simulation of 300 iterations.
#   bench/mca_inverse.sh
set -euo pipefail
cd "$(dirname "$0")/.."
command -v llvm-mca-14 >/dev/null 2>&1 || { echo "mca_inverse.sh: llvm-mca-14 is missing (scripts/deps.sh --msvc installs llvm-14)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
eigen=$(pkg-config --cflags eigen3)
# shellcheck disable=SC2086  # the flags pkg-config gives are words
g++ -std=c++17 -O2 -DNDEBUG -ffp-contract=off -fno-asynchronous-unwind-tables -Isrc -Isdk $eigen \
  -S bench/mca_inverse.cpp -o "$work/inverse.s"
for f in OursInverse EigenInverse; do
  awk -v f="$f" '$0 ~ "^" f ":" { on = 1; next } on && /^\t\.size/ { on = 0 } on' "$work/inverse.s" |
    grep -v '^[[:space:]]*\.' | sed '/^[[:space:]]*ret/q' >"$work/$f.s"
  count() { grep -cE "$1" "$work/$f.s" || true; }
  printf '%s: %d instructions, shuffles %d, multiplications %d, additions and subtractions %d, divisions %d, register copies %d\n' \
    "$f" "$(grep -c . "$work/$f.s")" "$(count 'shuf|unpck|movhlps|movlhps|pshufd')" "$(count 'mul[ps]s')" \
    "$(count '(add|sub)[ps]s')" "$(count 'div[ps]s')" "$(count 'movaps[[:space:]]+%xmm[0-9]+, %xmm')"
  llvm-mca-14 -mcpu=znver3 -iterations=300 "$work/$f.s" 2>/dev/null |
    awk '/^Total Cycles:/ { printf "  simulated: %.1f cycles per iteration\n", $3 / 300 } /^Block RThroughput:/ { printf "  bound (Block RThroughput): %s cycles\n", $3 }'
done
