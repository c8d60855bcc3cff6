#!/usr/bin/env bash
# The viewer's frame rate and processor use, paced at 60 frames a second
# (its default) and uncapped (--fps 0), on the picking example and on a
# chain of 10,000 operators, on each Windows leg that is built (build/msvc,
# build/windows), under Wine in a virtual X display. For each run: the
# viewer's timing line (frames a second, the processor use of its own
# process during the frames, in cores, and the shares of evaluating,
# drawing, presenting and waiting), and the processor time of the whole
# run, the X server's and the start's included, over its wall time.
#
#   bench/viewer/run.sh [SECONDS]   (each run; default 10)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-10}

leg_name=bench/viewer/run.sh
source scripts/lib/windows-leg.sh
demo=$(leg_native_demo "${VOP_NATIVE_BUILD_DIR:-build/ci}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$demo" run examples/picking.toml --no-table --save "$work/picking.vop" >/dev/null
python3 bench/viewer/chain_scene.py 10000 >"$work/chain.toml"
"$demo" run "$work/chain.toml" --no-table --save "$work/chain.vop" >/dev/null

for leg in msvc windows; do
  viewer=build/$leg/bin/vop-view.exe
  [[ -x $viewer ]] || { echo "$leg: no $viewer (scripts/test-$leg.sh builds it)"; continue; }
  for scene in picking chain; do
    for fps in 60 0; do
      if ! out=$(/usr/bin/time -f 'run %e s, processor %U s user %S s system' -o "$work/time" \
                   xvfb-run -a -s '-screen 0 1024x768x24' cmake/wine-run.sh "$viewer" --seconds "$seconds" \
                   --fps "$fps" --report-every 1000000000 "$work/$scene.vop" 2>"$work/stderr"); then
        echo "$leg $scene: vop-view failed:" >&2
        cat "$work/stderr" >&2
        exit 1
      fi
      line=$(grep "^timing " <<<"$out") || { echo "$leg $scene: vop-view printed no timing line" >&2; exit 1; }
      whole=$(awk '{printf "%.2f cores over the whole run (%s s)", ($4 + $8) / $2, $2}' "$work/time")
      echo "$leg $scene --fps $fps: $line; $whole"
    done
  done
done
