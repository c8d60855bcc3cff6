#!/usr/bin/env bash
# Builds the module and the demo host (preset "demo") and runs the host on
# the bundled picking example: the cursor's picks on the plane z = 0 and
# their smoothed trail. Prints the table of values and says where the
# picture went.
#   scripts/demo.sh [more vop-demo run options, e.g. --csv picking.csv]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

cmake --preset demo >/dev/null
cmake --build --preset demo

host=build/demo/bin/vop-demo
scene=examples/picking.toml
picture=build/demo/picking.svg

"$host" run "$scene" --svg "$picture" "$@"

echo
echo "The picture of this run is $picture (open it in a browser)."
echo "More: $host codes | $host check $scene | $host run examples/filters.toml"
