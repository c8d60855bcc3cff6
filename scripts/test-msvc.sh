#!/usr/bin/env bash
# The leg in the Microsoft C++ ABI: builds the msvc preset (clang and
# lld-link for i686-pc-windows-msvc, warnings are errors), runs its host test
# programs under Wine in a virtual X display and the checks of the module's
# tables, then compares the exact results with the native leg
# (scripts/compare-legs.sh: the native build/ci against build/msvc).
#
#   scripts/test-msvc.sh [CTEST_ARGS...]
#
# Needs clang-14, lld-14, llvm-14, libwine-dev:i386 and libc++-14-dev
# (scripts/deps.sh --msvc) besides Wine, xvfb and xauth (scripts/deps.sh
# --windows).
#
# Environment:
#   VOP_MSVC_BUILD_DIR    build folder of this leg (default build/msvc)
#   VOP_NATIVE_BUILD_DIR  native build compared with it (default build/ci;
#                         configured with the ci preset when missing)
#   WINE_RUN_PREFIX       the Wine prefix (default ~/.cache/wine-run/win32)
set -euo pipefail
cd "$(dirname "$0")/.."

msvc_dir=${VOP_MSVC_BUILD_DIR:-build/msvc}
native_dir=${VOP_NATIVE_BUILD_DIR:-build/ci}

missing=()
for tool in /usr/lib/llvm-14/bin/clang++ /usr/lib/llvm-14/bin/lld-link /usr/lib/llvm-14/bin/llvm-readobj \
            wine wineserver xvfb-run xauth; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
for path in /usr/include/wine/wine/windows/windows.h /usr/lib/i386-linux-gnu/wine/i386-windows/libd3d8.a \
            /usr/lib/llvm-14/include/c++/v1/string; do
  [[ -e $path ]] || missing+=("$path")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "test-msvc.sh: missing ${missing[*]} (scripts/deps.sh --windows --msvc installs them)" >&2
  exit 1
fi

started=$SECONDS
step() { echo "test-msvc.sh: $* ($((SECONDS - started)) s)"; }

step "configuring and building $msvc_dir"
cmake --preset msvc -B "$msvc_dir" >/dev/null
cmake --build "$msvc_dir"

step "running the host tests under Wine"
xvfb-run -a -s '-screen 0 1024x768x24' \
  ctest --test-dir "$msvc_dir" --output-on-failure -j 8 "$@"

if [[ ! -f $native_dir/CMakeCache.txt ]]; then
  step "configuring $native_dir for the comparison"
  cmake --preset ci -B "$native_dir" >/dev/null
fi
step "building same_bits in $native_dir"
cmake --build "$native_dir" --target same_bits
step "comparing the results of the native leg and this one"
# The NaN-payload rule of the other comparison (scripts/test-windows.sh).
COMPARE_LEGS_NANS="${COMPARE_LEGS_NANS:-any}" scripts/compare-legs.sh "$native_dir" "$msvc_dir"

step "the leg in the Microsoft C++ ABI passed"
