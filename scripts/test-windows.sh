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

leg_name=test-windows.sh
source scripts/lib/windows-leg.sh
leg_need_commands i686-w64-mingw32-g++-posix i686-w64-mingw32-objdump wine wineserver xvfb-run xauth \
                  xdotool import convert
leg_check_needs "scripts/deps.sh --windows installs them"

native_demo=$(leg_native_demo "$native_dir")
step "configuring and building $windows_dir"
cmake --preset windows -B "$windows_dir" -DVOP_NATIVE_DEMO="$native_demo" >/dev/null
cmake --build "$windows_dir"

step "running the tests under Wine"
leg_run_tests "$windows_dir" "$@"

if [[ -x scripts/compare-legs.sh ]]; then
  leg_compare "$native_dir" "$windows_dir" "comparing the results of both legs"
else
  step "SKIPPED the comparison of both legs: no scripts/compare-legs.sh"
fi

step "the Windows leg passed"
