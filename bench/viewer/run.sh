#!/usr/bin/env bash
# The viewer's frame rate with and without Present and the evaluation's
# share of the frame, on the picking example and on a chain of 10,000
# operators, on each Windows leg that is built (build/msvc, build/windows),
# under Wine in a virtual X display. Prints vop-view's timing lines.
#
#   bench/viewer/run.sh [SECONDS]   (each run; default 5)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-5}

leg_name=bench/viewer/run.sh
source scripts/lib/windows-leg.sh
demo=$(leg_native_demo "${VOP_NATIVE_BUILD_DIR:-build/ci}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$demo" run examples/picking.toml --frames 1 --save "$work/picking.vop" >/dev/null
python3 bench/viewer/chain_scene.py 10000 >"$work/chain.toml"
"$demo" run "$work/chain.toml" --frames 1 --save "$work/chain.vop" >/dev/null

for leg in msvc windows; do
  viewer=build/$leg/bin/vop-view.exe
  [[ -x $viewer ]] || { echo "$leg: no $viewer (scripts/test-$leg.sh builds it)"; continue; }
  for scene in picking chain; do
    for present in "" --no-present; do
      if ! out=$(xvfb-run -a -s '-screen 0 1024x768x24' cmake/wine-run.sh "$viewer" --seconds "$seconds" \
                   --report-every 1000000000 $present "$work/$scene.vop" 2>"$work/stderr"); then
        echo "$leg $scene: vop-view failed:" >&2
        cat "$work/stderr" >&2
        exit 1
      fi
      line=$(grep "^timing " <<<"$out") || { echo "$leg $scene: vop-view printed no timing line" >&2; exit 1; }
      echo "$leg $scene ${present:-(with Present)}: $line"
    done
  done
done
