#!/usr/bin/env bash
# The README's picture of the viewer: vop-view of the leg in the Microsoft
# C++ ABI on the picking example, the pointer off-centre, captured from a
# virtual X display and put through the pixel checks of the viewer's tests
# (tests/viewer/driver.py picture) before it is written.
#
#   scripts/viewer-picture.sh [OUT.png]   (default docs/pictures/viewer-picking.png)
#
# Needs the msvc build (scripts/test-msvc.sh builds it) and the native
# vop-demo, which it builds in build/ci. CI runs the same capture and checks
# as the test viewer.picture of each Windows leg.
#
# Environment:
#   VOP_MSVC_BUILD_DIR    build folder of the leg (default build/msvc)
#   VOP_NATIVE_BUILD_DIR  native build for vop-demo (default build/ci)
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-docs/pictures/viewer-picking.png}
msvc_dir=${VOP_MSVC_BUILD_DIR:-build/msvc}
native_dir=${VOP_NATIVE_BUILD_DIR:-build/ci}

leg_name=viewer-picture.sh
source scripts/lib/windows-leg.sh
leg_need_commands wine xvfb-run xdotool import convert
leg_need_files "$msvc_dir/bin/vop-view.exe"
leg_check_needs "scripts/deps.sh --windows --msvc installs the tools; scripts/test-msvc.sh builds the viewer"

native_demo=$(leg_native_demo "$native_dir")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
xvfb-run -a -s '-screen 0 1024x768x24' \
  /usr/bin/python3 tests/viewer/driver.py picture --viewer "$msvc_dir/bin/vop-view.exe" \
  --wine-run cmake/wine-run.sh --demo "$native_demo" --work "$work" --out "$out"
