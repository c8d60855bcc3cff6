#!/usr/bin/env bash
# Builds everything and runs every test: the native suite (warnings are
# errors) and, when their toolchains and Wine are installed, the two 32-bit
# Windows legs, each with the same-bits comparison against the native leg:
# the GCC C++ ABI (mingw-w64, scripts/test-windows.sh) and the Microsoft C++
# ABI (clang and lld-link, scripts/test-msvc.sh). Under CI=true a leg whose
# toolchain is missing fails the run.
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

if [[ -x /usr/lib/llvm-14/bin/lld-link && -f /usr/include/wine/wine/windows/windows.h \
      && -d /usr/lib/llvm-14/include/c++/v1 ]] && command -v wine >/dev/null 2>&1 \
   && [[ -x scripts/test-msvc.sh ]]; then
  scripts/test-msvc.sh
elif [[ "${CI:-}" == "true" ]]; then
  echo "test.sh: the leg in the Microsoft C++ ABI needs clang-14, lld-14, llvm-14, libwine-dev:i386," \
       "libc++-14-dev and wine (scripts/deps.sh --windows --msvc)" >&2
  exit 1
else
  echo "test.sh: SKIPPED the leg in the Microsoft C++ ABI: its toolchain or Wine is missing" \
       "(scripts/deps.sh --windows --msvc installs them)"
fi
