# The steps both Windows legs share (scripts/test-windows.sh,
# scripts/test-msvc.sh); sourced from the top of the tree, after
#   leg_name=<script name>   the name its messages begin with
#
#   leg_need_commands TOOL...   notes the tools not on PATH
#   leg_need_files PATH...      notes the files that are not there
#   leg_check_needs HINT        fails naming what was noted, with HINT
#   step TEXT                   "<leg_name>: TEXT (N s)", N the seconds so far
#   leg_native_demo NATIVE_DIR  builds the native vop-demo, which saves the
#                               viewer tests' project files; prints its path
#   leg_run_tests DIR [CTEST_ARGS...]
#   leg_compare NATIVE_DIR DIR TEXT

leg_missing=()
leg_started=$SECONDS

leg_need_commands() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || leg_missing+=("$tool")
  done
}

leg_need_files() {
  local path
  for path in "$@"; do
    [[ -e $path ]] || leg_missing+=("$path")
  done
}

leg_check_needs() {
  if [[ ${#leg_missing[@]} -gt 0 ]]; then
    echo "$leg_name: missing ${leg_missing[*]} ($1)" >&2
    exit 1
  fi
  leg_started=$SECONDS
}

step() { echo "$leg_name: $* ($((SECONDS - leg_started)) s)"; }

leg_native_demo() {
  local native_dir=$1
  if [[ ! -f $native_dir/CMakeCache.txt ]]; then
    step "configuring $native_dir for vop-demo" >&2
    cmake --preset ci -B "$native_dir" >/dev/null
  fi
  step "building vop-demo in $native_dir" >&2
  cmake --build "$native_dir" --target vop-demo >&2
  realpath "$native_dir/bin/vop-demo"
}

# Windows need an X display under Wine: one virtual screen for the whole run
# (-a: a free display number). As the legs' test presets do: 8 programs at a
# time, their output when they fail.
leg_run_tests() {
  local dir=$1
  shift
  xvfb-run -a -s '-screen 0 1024x768x24' \
    ctest --test-dir "$dir" --output-on-failure -j 8 "$@"
}

# Builds same_bits in the native build NATIVE_DIR (configured with the ci
# preset when missing) and compares its results with those of DIR
# (scripts/compare-legs.sh). Every bit of every result must agree, except
# which NaN survives when two NaNs of different payloads meet in one
# addition or multiplication: the arithmetic passes on the first operand's,
# and the compilers of the legs order commutative operands as they like.
# NaN against a number, and every bit of every number, still fail the
# comparison.
leg_compare() {
  local native_dir=$1 dir=$2 text=$3
  if [[ ! -f $native_dir/CMakeCache.txt ]]; then
    step "configuring $native_dir for the comparison"
    cmake --preset ci -B "$native_dir" >/dev/null
  fi
  step "building same_bits in $native_dir"
  cmake --build "$native_dir" --target same_bits
  step "$text"
  COMPARE_LEGS_NANS="${COMPARE_LEGS_NANS:-any}" scripts/compare-legs.sh "$native_dir" "$dir"
}
