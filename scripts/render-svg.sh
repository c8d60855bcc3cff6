#!/usr/bin/env bash
# Renders an SVG picture to PNG in headless Chromium, as a browser shows it:
#   scripts/render-svg.sh IN.svg OUT.png [WIDTH HEIGHT]
# WIDTH x HEIGHT is the window (default: the picture's own size, read from
# its svg element). Chromium is found on PATH as chromium (or
# chromium-browser), or named by VOP_CHROMIUM. It runs with a new, empty
# profile, without network services, and without its sandbox only when run
# as root (which the sandbox refuses).
set -euo pipefail
[[ $# -eq 2 || $# -eq 4 ]] || { echo "usage: render-svg.sh IN.svg OUT.png [WIDTH HEIGHT]" >&2; exit 2; }
in=$1 out=$2
browser="${VOP_CHROMIUM:-}"
if [[ -z "$browser" ]]; then
  browser=$(command -v chromium || command -v chromium-browser || true)
fi
if [[ -z "$browser" || ! -x "$browser" ]]; then
  echo "render-svg.sh: no Chromium found (scripts/deps.sh --pictures installs it; VOP_CHROMIUM names one)" >&2
  exit 3
fi
if [[ $# -eq 4 ]]; then
  width=$3 height=$4
else
  head=$(head -c 2000 "$in")
  width=$(sed -n "s/.*<svg[^>]* width='\([0-9]*\)'.*/\1/p" <<<"$head" | head -1)
  height=$(sed -n "s/.*<svg[^>]* height='\([0-9]*\)'.*/\1/p" <<<"$head" | head -1)
  [[ -n "$width" && -n "$height" ]] || { echo "render-svg.sh: no size in $in" >&2; exit 1; }
fi
profile=$(mktemp -d "${TMPDIR:-/tmp}/vop-chromium.XXXXXX")
trap 'rm -rf "$profile"' EXIT
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --user-data-dir="$profile" --hide-scrollbars
       --force-device-scale-factor=1 --window-size="$width,$height" --screenshot="$(realpath -m "$out")")
[[ $(id -u) -eq 0 ]] && flags+=(--no-sandbox)
"$browser" "${flags[@]}" "file://$(realpath "$in")" >"$profile/log" 2>&1 || {
  cat "$profile/log" >&2
  exit 1
}
[[ -s "$out" ]] || { cat "$profile/log" >&2; echo "render-svg.sh: Chromium wrote no $out" >&2; exit 1; }
