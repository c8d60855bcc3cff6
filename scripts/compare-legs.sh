#!/usr/bin/env bash
# Runs the same_bits program of both builds, the native one and the 32-bit
# Windows one under Wine, and compares their outputs byte for byte.
#
#   scripts/compare-legs.sh [NATIVE_BUILD_DIR [WINDOWS_BUILD_DIR]]
#
# The build directories default to build/ci and build/windows. On any
# difference the first differing lines are printed and the exit status is 1;
# 2 means that a program is missing or failed to run.
#
# Environment:
#   COMPARE_LEGS_KEEP   a directory to keep both outputs in (native.txt,
#                       windows.txt); by default they are deleted
#   COMPARE_LEGS_SHOW   how many differing lines to print (default 20)
#   COMPARE_LEGS_NANS   "exact" (default): NaN bit patterns must match too;
#                       "any": every NaN counts as the same value. Where two
#                       NaNs meet in a + b or a * b, x86 passes on the first
#                       operand's, and which one is first is the compiler's
#                       choice for these commutative operations; "any" tells
#                       such differences from all others.
set -euo pipefail
cd "$(dirname "$0")/.."

native_dir=${1:-build/ci}
windows_dir=${2:-build/windows}
native=$native_dir/bin/same_bits
windows=$windows_dir/bin/same_bits.exe
show=${COMPARE_LEGS_SHOW:-20}
nans=${COMPARE_LEGS_NANS:-exact}
case $nans in
  exact | any) ;;
  *) echo "compare-legs.sh: COMPARE_LEGS_NANS must be exact or any, not $nans" >&2; exit 2 ;;
esac

for program in "$native" "$windows"; do
  if [[ ! -f $program ]]; then
    echo "compare-legs.sh: $program not found (build the target same_bits of that leg)" >&2
    exit 2
  fi
done
if ! command -v wine >/dev/null 2>&1; then
  echo "compare-legs.sh: wine is not installed" >&2
  exit 2
fi

if [[ -n ${COMPARE_LEGS_KEEP:-} ]]; then
  out=$COMPARE_LEGS_KEEP
  mkdir -p "$out"
else
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi

if ! "$native" >"$out/native.txt" 2>"$out/native.err"; then
  echo "compare-legs.sh: $native failed:" >&2
  cat "$out/native.err" >&2
  exit 2
fi

# Wine through the project's runner when there is one (a dedicated 32-bit
# prefix), else plainly; either way without Wine's own messages.
export WINEDEBUG=-all WINE_RUN_DEBUG=-all
if [[ -x cmake/wine-run.sh ]]; then
  run_windows=(cmake/wine-run.sh "$windows")
else
  run_windows=(wine "$windows")
fi
if ! "${run_windows[@]}" >"$out/windows.raw" 2>"$out/windows.err" </dev/null; then
  echo "compare-legs.sh: $windows failed under Wine:" >&2
  cat "$out/windows.err" >&2
  exit 2
fi
# The program writes "\n" line ends; drop any "\r" that a console layer adds.
tr -d '\r' <"$out/windows.raw" >"$out/windows.txt"
rm -f "$out/windows.raw"

for leg in native windows; do
  if [[ $(head -n 1 "$out/$leg.txt") != "same_bits 1" ]]; then
    echo "compare-legs.sh: the $leg output does not start with the same_bits header" >&2
    exit 2
  fi
done

# Every NaN bit pattern (and its reading "nan" or "-nan") as one word.
nan_as_one() {
  perl -pe 's/\b([7f]f[89a-f][0-9a-f]{5})\b/(hex($1) & 0x7fffff) ? "nan" : $1/ge; s/(?<![\w.])-nan\b/nan/g' "$1"
}

lines=$(wc -l <"$out/native.txt")
bytes=$(wc -c <"$out/native.txt")
if cmp -s "$out/native.txt" "$out/windows.txt"; then
  echo "compare-legs.sh: same bits on both legs ($lines lines, $bytes bytes)"
  exit 0
fi
nan_only=unknown
if command -v perl >/dev/null 2>&1; then
  nan_as_one "$out/native.txt" >"$out/native.nans"
  nan_as_one "$out/windows.txt" >"$out/windows.nans"
  if cmp -s "$out/native.nans" "$out/windows.nans"; then nan_only=yes; else nan_only=no; fi
elif [[ $nans == any ]]; then
  echo "compare-legs.sh: COMPARE_LEGS_NANS=any needs perl" >&2
  exit 2
fi
nan_lines=$(diff "$out/native.txt" "$out/windows.txt" | grep -c '^<' || true)
if [[ $nans == any && $nan_only == yes ]]; then
  echo "compare-legs.sh: same bits on both legs apart from NaN payloads and signs" \
       "($nan_lines of $lines lines differ only there)"
  exit 0
fi

echo "compare-legs.sh: the legs differ (native $native, windows $windows)"
left=$out/native.txt
right=$out/windows.txt
if [[ $nans == any ]]; then
  # Show the differences that remain when NaNs count as one.
  left=$out/native.nans
  right=$out/windows.nans
elif [[ $nan_only == yes ]]; then
  echo "compare-legs.sh: all $nan_lines differing lines differ only in NaN payloads or signs" \
       "(COMPARE_LEGS_NANS=any accepts that)"
fi
awk -v show="$show" '
  NR == FNR { native[FNR] = $0; n = FNR; next }
  {
    m = FNR
    if (!(FNR in native) || native[FNR] != $0) {
      if (++diffs <= show) {
        print "line " FNR ":"
        print "  native:  " ((FNR in native) ? native[FNR] : "<no line>")
        print "  windows: " $0
      }
    }
  }
  END {
    for (i = m + 1; i <= n; ++i) {
      if (++diffs <= show) {
        print "line " i ":"
        print "  native:  " native[i]
        print "  windows: <no line>"
      }
    }
    print diffs " differing lines (native " n " lines, windows " m " lines)"
  }' "$left" "$right"
exit 1
