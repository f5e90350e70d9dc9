# Shared by the scripts/bench-* commands (sourced, not run): builds only what a benchmark needs
# and says which machine its figures come from.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Configures the preset and builds the targets named, nothing else.
build_targets() {
  local preset=$1
  shift
  log "building $* ($preset)"
  cmake -S "$ROOT" --preset "$preset" -B "$BUILD/$preset" >"$BUILD/configure-$preset.log" 2>&1 || {
    cat "$BUILD/configure-$preset.log"
    return 1
  }
  cmake --build "$BUILD/$preset" -j "$JOBS" --target "$@" >"$BUILD/build-$preset.log" 2>&1 || {
    grep -E 'error|Error' -A3 "$BUILD/build-$preset.log" | head -80
    return 1
  }
}

# The Windows benchmarks run on either build: --x86 as the first argument picks the 32-bit one.
# Sets PRESET, and BENCH_ARGS to the arguments left for the benchmark.
take_preset_option() {
  PRESET=windows
  BENCH_ARGS=("$@")
  if [ "${1:-}" = --x86 ]; then
    PRESET=windows-x86
    BENCH_ARGS=("${@:2}")
  fi
}

# The heading of the figures: processors, their model and, for the Windows benchmarks, Wine and
# the preset built.
print_machine() {
  local cpu
  cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')
  printf 'machine: %s processors, %s' "$(nproc)" "$cpu"
  [ "${1:-}" = wine ] && printf ', %s, preset %s' "$("$WINE_DIR/wine64" --version)" "$PRESET"
  printf '\n'
}

# The landed main that the issue at hand measures against, built beside this tree by the
# benchmarks that compare; LANDED_COMMIT picks another.
LANDED_COMMIT=${LANDED_COMMIT:-a7faf72}

# A git worktree of the commit given, in the folder given under the build folder: made on the
# first run, put back to that commit as committed on every run.
worktree_at() {
  local commit=$1 tree=$2
  if [ ! -e "$tree/.git" ]; then
    log "making a worktree of $commit"
    git -C "$ROOT" worktree add --detach "$tree" "$commit" >/dev/null
  fi
  git -C "$tree" checkout -q --force --detach "$commit"
}
