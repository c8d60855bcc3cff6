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
# (scripts/deps.sh --msvc) besides Wine, xvfb, xauth and the mingw-w64
# toolchain, which builds the viewer's scene reader (scripts/deps.sh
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

leg_name=test-msvc.sh
source scripts/lib/windows-leg.sh
# The viewer's scene reader (vop-scene-reader.dll) is built with mingw-w64.
leg_need_commands /usr/lib/llvm-14/bin/clang++ /usr/lib/llvm-14/bin/lld-link /usr/lib/llvm-14/bin/llvm-readobj \
                  i686-w64-mingw32-g++-posix xdotool import convert \
                  wine wineserver xvfb-run xauth
leg_need_files /usr/include/wine/wine/windows/windows.h /usr/lib/i386-linux-gnu/wine/i386-windows/libd3d8.a \
               /usr/lib/llvm-14/include/c++/v1/string
leg_check_needs "scripts/deps.sh --windows --msvc installs them"

native_demo=$(leg_native_demo "$native_dir")
step "configuring and building $msvc_dir"
# The toolchain file's flags reach a new cache only: a folder configured
# before the file last changed is configured afresh.
fresh=()
if [[ -f $msvc_dir/CMakeCache.txt && cmake/clang-msvc-i686.cmake -nt $msvc_dir/CMakeCache.txt ]]; then
  fresh=(--fresh)
fi
cmake --preset msvc -B "$msvc_dir" "${fresh[@]}" -DVOP_NATIVE_DEMO="$native_demo" >/dev/null
cmake --build "$msvc_dir"

step "running the host tests under Wine"
leg_run_tests "$msvc_dir" "$@"

leg_compare "$native_dir" "$msvc_dir" "comparing the results of the native leg and this one"

step "the leg in the Microsoft C++ ABI passed"
