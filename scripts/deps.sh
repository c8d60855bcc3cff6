#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the Windows leg need.
# Idempotent: installs only what is missing. Needs root (or sudo) to install;
# without it, prints what is missing and fails.
#   scripts/deps.sh            native build, tests and demo
#   scripts/deps.sh --windows  also the mingw-w64 toolchain, Wine and Xvfb, the
#                              viewer's stb headers and font, and what the
#                              viewer's tests drive and capture it with
#   scripts/deps.sh --msvc     also clang, lld and llvm 14, Wine's headers and
#                              import libraries and libc++'s headers, for the
#                              leg in the Microsoft C++ ABI (with --windows)
#   scripts/deps.sh --bench    also the benchmark peers and valgrind
#   scripts/deps.sh --pictures also headless Chromium, which renders the demo
#                              host's pictures for their test and for a look
set -euo pipefail

native=(cmake ninja-build g++ clang libgtest-dev libgmock-dev googletest
        nlohmann-json3-dev libtomlplusplus-dev libclang-rt-14-dev python3 libxml2-dev libpng-dev)
# xdotool, ImageMagick and numpy: the viewer's tests move the pointer,
# capture the screen and check its pixels. libstb-dev and fonts-dejavu-core:
# the viewer's text (stb_truetype and the font built into it) and pictures
# (stb_image_write).
windows=(g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386 xvfb xauth
         libgl1-mesa-dri:i386 libglx-mesa0:i386 xdotool imagemagick python3-numpy
         libstb-dev fonts-dejavu-core)
# libwine-dev:i386 brings libc6-dev:i386 with it; the native and mingw-w64
# builds do not look at its headers.
msvc=(clang-14 lld-14 llvm-14 libwine-dev:i386 libc++-14-dev)
bench=(libbenchmark-dev libglm-dev libeigen3-dev valgrind)
pictures=(chromium fonts-dejavu-core)

want=("${native[@]}")
for arg in "$@"; do
  case "$arg" in
    --windows) want+=("${windows[@]}") ;;
    --msvc) want+=("${msvc[@]}") ;;
    --bench) want+=("${bench[@]}") ;;
    --pictures) want+=("${pictures[@]}") ;;
    *) echo "deps.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in "${want[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
    echo "deps.sh: missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
fi
echo "deps.sh: installing ${missing[*]}"
if printf '%s\n' "${missing[@]}" | grep -q ':i386'; then
  dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
