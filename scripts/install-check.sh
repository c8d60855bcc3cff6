#!/usr/bin/env bash
# The install from a fresh clone, as a user does it: clones the committed
# tree into a temporary folder, builds the demo host and the module there
# (preset demo), installs into a temporary prefix, moves the prefix and
# runs the installed program from another folder (the checks of
# tests/demo/install_check.cmake).
#   scripts/install-check.sh [COMMIT]   (default: HEAD)
set -euo pipefail
cd "$(dirname "$0")/.."
commit="${1:-HEAD}"
work=$(mktemp -d "${TMPDIR:-/tmp}/vop-install.XXXXXX")
trap 'rm -rf "$work"' EXIT

git clone --quiet --no-hardlinks . "$work/src"
git -C "$work/src" checkout --quiet "$(git rev-parse "$commit")"
cmake --preset demo -S "$work/src" >/dev/null
cmake --build "$work/src/build/demo" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-8}" >/dev/null
cmake -DBUILD_DIR="$work/src/build/demo" -DWORK_DIR="$work/check" -P tests/demo/install_check.cmake
echo "install-check.sh: a fresh clone of $(git rev-parse --short "$commit") installs and runs from anywhere"
