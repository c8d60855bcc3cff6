#!/usr/bin/env bash
# Builds everything and runs every test: the native suite (warnings are
# errors) and, when the mingw-w64 toolchain and Wine are installed, the
# 32-bit Windows suite and the same-bits comparison of both legs.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

cmake --preset ci >/dev/null
cmake --build --preset ci
ctest --preset ci

if command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 && command -v wine >/dev/null 2>&1 \
   && [[ -x scripts/test-windows.sh ]]; then
  scripts/test-windows.sh
elif [[ "${CI:-}" == "true" ]]; then
  echo "test.sh: the Windows leg needs g++-mingw-w64-i686 and wine (scripts/deps.sh --windows)" >&2
  exit 1
else
  echo "test.sh: SKIPPED the Windows leg: no mingw-w64 toolchain or Wine here (scripts/deps.sh --windows installs them)"
fi
