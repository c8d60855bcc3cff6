#!/usr/bin/env bash
# Draws every example and renders each picture in headless Chromium, for a
# look: build/pictures/NAME.svg, NAME.png (the whole picture) and
# NAME-window.png (what a 1000 x 800 browser window shows of it).
#   scripts/pictures.sh [BUILD_DIR]    (default: build/dev, built first)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/dev}"
if [[ $# -eq 0 ]]; then
  cmake --preset dev >/dev/null
  cmake --build --preset dev --target vop-demo
fi
out=build/pictures
mkdir -p "$out"
for scene in examples/*.toml; do
  name=$(basename "$scene" .toml)
  "$build/bin/vop-demo" run "$scene" --svg "$out/$name.svg" --no-table --no-progress 2>/dev/null
  scripts/render-svg.sh "$out/$name.svg" "$out/$name.png"
  scripts/render-svg.sh "$out/$name.svg" "$out/$name-window.png" 1000 800
  echo "pictures.sh: $out/$name.png"
done
