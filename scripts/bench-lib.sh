# Shared by the scripts/bench-* commands (sourced, not run): builds only what a benchmark needs
# and says which machine its figures come from.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The options of a Windows benchmark: --x86 picks the 32-bit build, and with "count" first, one
# number of punts may follow, for the benchmark. Sets PRESET, and BENCH_ARGS to what the
# benchmark is given.
take_bench_options() {
  local takes=$1
  shift
  PRESET=windows
  BENCH_ARGS=()
  while [ $# -gt 0 ]; do
    case $1 in
      -h | --help) print_help ;;
      --x86) PRESET=windows-x86 ;;
      *)
        if [ "$takes" != count ] || [ ${#BENCH_ARGS[@]} -ne 0 ] || ! [[ $1 =~ ^[1-9][0-9]*$ ]]; then
          refuse_argument "$1"
        fi
        BENCH_ARGS=("$1")
        ;;
    esac
    shift
  done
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

# The landed main that the round at hand measures against, built beside this tree by the
# benchmarks that compare; LANDED_COMMIT picks another.
LANDED_COMMIT=${LANDED_COMMIT:-fe3669d}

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

# The Linux process of this run's prefix whose name (as the kernel keeps it: 15 characters at
# most) matches the pattern given, the last started if several do (one just ended may linger);
# found by the prefix in its environment, and only read.
process_of_prefix() {
  local proc stat newest="" newest_start=-1
  for proc in /proc/[0-9]*; do
    # shellcheck disable=SC2053 # a pattern
    [[ $(cat "$proc/comm" 2>/dev/null) == $1 ]] || continue
    tr '\0' '\n' 2>/dev/null <"$proc/environ" | grep -qx "WINEPREFIX=$WINEPREFIX" || continue
    read -r stat 2>/dev/null <"$proc/stat" || continue
    read -ra stat <<<"${stat##*) }"
    if [ "${stat[19]}" -gt "$newest_start" ]; then
      newest=${proc#/proc/}
      newest_start=${stat[19]}
    fi
  done
  printf '%s' "$newest"
}

# A process's user and system time so far, in clock ticks; 0 for none.
ticks_of() {
  local stat
  if [ -n "$1" ] && read -r stat 2>/dev/null <"/proc/$1/stat"; then
    read -ra stat <<<"${stat##*) }"
    echo $((stat[11] + stat[12]))
  else
    echo 0
  fi
}

HZ=$(getconf CLK_TCK)
