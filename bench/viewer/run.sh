#!/usr/bin/env bash
# The viewer's frame rate and processor use, paced at 60 frames a second
# (its default) and uncapped (--fps 0), on the picking example and on a
# chain of 10,000 operators, on each Windows leg that is built (build/msvc,
# build/windows), under Wine in a virtual X display of its own. For each
# run: the viewer's timing line (frames a second, the processor time of its
# own process during the frames over their wall time, in cores, and the
# shares of the run spent evaluating, drawing, presenting and waiting), and
# the X server's processor time over the run's wall time (the start
# included).
#
#   bench/viewer/run.sh [SECONDS]   (each run; default 10)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-10}

leg_name=bench/viewer/run.sh
source scripts/lib/windows-leg.sh
demo=$(leg_native_demo "${VOP_NATIVE_BUILD_DIR:-build/ci}")
work=$(mktemp -d)
"$demo" run examples/picking.toml --no-table --save "$work/picking.vop" >/dev/null
python3 bench/viewer/chain_scene.py 10000 >"$work/chain.toml"
"$demo" run "$work/chain.toml" --no-table --save "$work/chain.vop" >/dev/null

# The X server, started here so that its processor time can be read.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "bench/viewer/run.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")
ticks() { awk '{print $14 + $15}' "/proc/$xvfb/stat"; }
hz=$(getconf CLK_TCK)

for leg in msvc windows; do
  viewer=build/$leg/bin/vop-view.exe
  [[ -x $viewer ]] || { echo "$leg: no $viewer (scripts/test-$leg.sh builds it)"; continue; }
  for scene in picking chain; do
    for fps in 60 0; do
      before=$(ticks)
      start=$(date +%s.%N)
      if ! out=$(cmake/wine-run.sh "$viewer" --seconds "$seconds" --fps "$fps" --report-every 1000000000 \
                   "$work/$scene.vop" 2>"$work/stderr"); then
        echo "$leg $scene: vop-view failed:" >&2
        cat "$work/stderr" >&2
        exit 1
      fi
      x=$(awk -v a="$before" -v b="$(ticks)" -v hz="$hz" -v t0="$start" -v t1="$(date +%s.%N)" \
            'BEGIN {printf "%.3f", (b - a) / hz / (t1 - t0)}')
      line=$(grep "^timing " <<<"$out") || { echo "$leg $scene: vop-view printed no timing line" >&2; exit 1; }
      echo "$leg $scene --fps $fps: $line; X server cpu $x"
    done
  done
done
