#!/usr/bin/env bash
# The 32-bit Windows leg: builds the windows preset (mingw-w64, warnings are
# errors), runs every test program under Wine in a virtual X display, then
# compares the exact results of both legs (scripts/compare-legs.sh: the
# native build/ci against build/windows) and fails on any difference.
#
#   scripts/test-windows.sh [CTEST_ARGS...]
#
# Needs g++-mingw-w64-i686, wine (wine32), xvfb and xauth
# (scripts/deps.sh --windows installs them). The first run creates the Wine
# prefix (cmake/wine-run.sh), which takes a little while.
#
# Environment:
#   VOP_WINDOWS_BUILD_DIR  build folder of this leg (default build/windows)
#   VOP_NATIVE_BUILD_DIR   native build compared with it (default build/ci;
#                          configured with the ci preset when missing)
#   WINE_RUN_PREFIX        the Wine prefix (default ~/.cache/wine-run/win32)
set -euo pipefail
cd "$(dirname "$0")/.."

windows_dir=${VOP_WINDOWS_BUILD_DIR:-build/windows}
native_dir=${VOP_NATIVE_BUILD_DIR:-build/ci}

missing=()
for tool in i686-w64-mingw32-g++-posix i686-w64-mingw32-objdump wine wineserver xvfb-run xauth; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "test-windows.sh: missing ${missing[*]} (scripts/deps.sh --windows installs them)" >&2
  exit 1
fi

started=$SECONDS
step() { echo "test-windows.sh: $* ($((SECONDS - started)) s)"; }

step "configuring and building $windows_dir"
cmake --preset windows -B "$windows_dir" >/dev/null
cmake --build "$windows_dir"

# Windows need an X display under Wine: one virtual screen for the whole run
# (-a: a free display number). As the windows test preset does: 8 programs
# at a time, their output when they fail.
step "running the tests under Wine"
xvfb-run -a -s '-screen 0 1024x768x24' \
  ctest --test-dir "$windows_dir" --output-on-failure -j 8 "$@"

if [[ -x scripts/compare-legs.sh ]]; then
  if [[ ! -f $native_dir/CMakeCache.txt ]]; then
    step "configuring $native_dir for the comparison"
    cmake --preset ci -B "$native_dir" >/dev/null
  fi
  step "building same_bits in $native_dir"
  cmake --build "$native_dir" --target same_bits
  step "comparing the results of both legs"
  # Every bit of every result must agree, except which NaN survives when two
  # NaNs of different payloads meet in one addition or multiplication: the
  # arithmetic passes on the first operand's, and the compilers of the two
  # legs order commutative operands as they like. NaN against a number, and
  # every bit of every number, still fail the comparison.
  COMPARE_LEGS_NANS="${COMPARE_LEGS_NANS:-any}" scripts/compare-legs.sh "$native_dir" "$windows_dir"
else
  step "SKIPPED the comparison of both legs: no scripts/compare-legs.sh"
fi

step "the Windows leg passed"
