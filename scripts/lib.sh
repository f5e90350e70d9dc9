# Shared by every script (sourced, not run; sourcing only defines): installs what is missing,
# builds, and runs a private Xvfb display and one persistent wineserver. A script that starts any
# of them first calls take_build_folder: one run at a time per build folder, since the prefix, its
# server and the logs are the folder's, and when the script ends it stops exactly what it started:
# the wineserver of its own prefix, and each other process only while its id still names it.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$(realpath -m "${BUILD:-$ROOT/build}")
# The calling script, by a path that stays right after it changes folder.
SCRIPT_PATH=$(realpath -m "$0")
WINE_DIR=/usr/lib/wine
# The native build: the text tests, fuzzing and the text benchmark.
NATIVE_PACKAGES="cmake clang libclang-rt-14-dev googletest libbenchmark-dev"
# The Windows builds and Wine to run them: the 32-bit compilers and Wine's 32-bit side build and
# run the windows-x86 preset; fonts-wine holds Marlett, which draws the caption buttons' symbols.
WINDOWS_PACKAGES="cmake googletest g++-mingw-w64-x86-64 g++-mingw-w64-i686-posix wine64 wine32:i386 fonts-wine
  xvfb xauth imagemagick x11-apps"
WINE_FONTS=/usr/share/wine/fonts
JOBS=${JOBS:-$(nproc)}

log() { printf '== %s\n' "$*" >&2; }

# The calling script's header comment, without its "# ": what it does, then its "Usage:" block.
script_header() { sed -n '2,/^[^#]\|^$/s/^# \{0,1\}//p' "$SCRIPT_PATH"; }

print_help() {
  script_header
  exit 0
}

# Refuses the run: the reason and the script's "Usage:" block on stderr, exit status 2.
usage_error() {
  {
    printf 'scripts/%s: %s\n' "${0##*/}" "$1"
    script_header | sed -n '/^Usage:/,$p'
  } >&2
  exit 2
}

# Refuses an argument the script does not take.
refuse_argument() {
  case $1 in
    -*) usage_error "unknown option $1" ;;
    *) usage_error "unexpected argument $1" ;;
  esac
}

# For a script that takes no arguments but -h or --help.
take_no_arguments() {
  case ${1:-} in
    "") ;;
    -h | --help) print_help ;;
    *) refuse_argument "$1" ;;
  esac
}

# Enters the source tree a check is given, refusing one that is not a folder: exit status 2.
enter_tree() {
  [ -d "$1" ] || usage_error "$1 is not a folder: give the checkout to check"
  cd "$1"
}

# Makes the build folder this run's alone (another run there is refused), and has whatever the
# run starts stopped when it ends or is interrupted.
take_build_folder() {
  mkdir -p "$BUILD"
  exec {BUILD_LOCK}>"$BUILD/.run-lock"
  if ! flock -n "$BUILD_LOCK"; then
    echo "Another run is using $BUILD; wait for it to end, or give this one a folder of its own with BUILD=..." >&2
    exit 1
  fi
  trap stop_started EXIT
  trap 'exit 130' INT TERM
}

# Installs those of the packages named that are missing; all of both sets when none are named.
ensure_packages() {
  local missing=() p
  # shellcheck disable=SC2086
  [ $# -eq 0 ] && set -- $NATIVE_PACKAGES $WINDOWS_PACKAGES
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  # wine32 comes from the i386 side of the archive, which apt reads only once it knows it.
  local add_i386=""
  if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    add_i386="dpkg --add-architecture i386 && "
  fi
  local by_hand="${add_i386}apt-get update && apt-get install -y ${missing[*]}"
  if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null; then
    echo "Missing packages. Install them with:" >&2
    echo "  $by_hand" >&2
    return 1
  fi
  local SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  log "installing ${missing[*]}"
  { [ -z "$add_i386" ] || $SUDO dpkg --add-architecture i386; } &&
    $SUDO apt-get update -qq >/dev/null &&
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null || {
    echo "Could not install. Run:  $by_hand" >&2
    return 1
  }
}

# The processes this run started, each as "pid:start time": an id alone may name another
# process by the time the run ends, since the kernel reuses ids.
STARTED=()

# The start time of a process in clock ticks since boot (field 22 of /proc/PID/stat), or nothing
# when no such process exists.
process_start_time() {
  local stat
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 0
  # The command name, field 2, may hold spaces and parentheses: the fields after it follow the last ")".
  # shellcheck disable=SC2086
  set -- ${stat##*) }
  printf '%s' "${20}"
}

# Records a process this run started, to be stopped when it ends.
track_started() {
  local start
  start=$(process_start_time "$1")
  [ -n "$start" ] && STARTED+=("$1:$start")
  return 0
}

# True while the recorded process is the one that was started.
still_ours() {
  local entry=$1
  [ "$(process_start_time "${entry%%:*}")" = "${entry#*:}" ]
}

stop_started() {
  [ -z "${WINEPREFIX:-}" ] || show_unix_drive
  if [ -n "${WINE_STARTED:-}" ]; then
    "$WINE_DIR/wineserver" -k >/dev/null 2>&1 || true
  fi
  local entry
  for entry in ${STARTED[@]+"${STARTED[@]}"}; do
    if still_ours "$entry"; then kill "${entry%%:*}" >/dev/null 2>&1 || true; fi
  done
  # wait reaps only this shell's own children, so it never touches a stranger.
  for entry in ${STARTED[@]+"${STARTED[@]}"}; do
    wait "${entry%%:*}" >/dev/null 2>&1 || true
  done
  STARTED=()
}

# A display of our own: Xvfb picks a free number itself and writes it once it accepts connections.
start_xvfb() {
  local number_file number="" xvfb_log
  number_file=$(mktemp "$BUILD/xvfb-display.XXXXXX")
  xvfb_log="$BUILD/xvfb.log"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >"$xvfb_log" 2>&1 {BUILD_LOCK}>&- &
  local pid=$!
  track_started "$pid"
  for _ in $(seq 1 200); do
    read -r number <"$number_file" || true
    [ -n "$number" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  rm -f "$number_file"
  if [ -z "$number" ]; then
    echo "Xvfb did not start; see $xvfb_log" >&2
    return 1
  fi
  export DISPLAY=":$number"
  PRIVATE_DISPLAY=1
  display_reachable || {
    echo "Xvfb on $DISPLAY does not answer; see $xvfb_log" >&2
    return 1
  }
  log "display $DISPLAY (Xvfb log: $xvfb_log)"
}

# Wine looks for its own fonts (Marlett draws the title bars' buttons) only in the prefix, and
# Debian's Wine never puts them there. Fonts already there are left as they are.
copy_wine_fonts() {
  local fonts="$WINEPREFIX/drive_c/windows/Fonts" font
  [ -d "$WINE_FONTS" ] || return 0
  mkdir -p "$fonts"
  for font in "$WINE_FONTS"/*; do
    [ -e "$fonts/${font##*/}" ] || cp "$font" "$fonts/"
  done
}

# A private Wine prefix in the build tree and one wineserver for the whole run. Wine starts here,
# as in the tests' emulator, without the kernel's address randomisation (see run-under-wine).
start_wine() {
  export WINEPREFIX="$BUILD/wineprefix"
  export WINEDEBUG=-all
  # No Mono or Gecko installers, and no debugger: a crashing exe ends at once and fails its test.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
  export WINEARCH=win64
  # A prefix made before the 32-bit Wine was installed has no 32-bit side and cannot start 32-bit exes.
  if [ -f "$WINEPREFIX/system.reg" ] && [ ! -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
    log "making the Wine prefix again: it has no 32-bit side"
    rm -rf "$WINEPREFIX"
  fi
  mkdir -p "$WINEPREFIX"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    # Made before the persistent server starts: the prefix is complete once its own server has
    # gone, and a process started while it is still being set up waits many seconds for it.
    log "making the Wine prefix"
    setarch -R "$WINE_DIR/wine64" wineboot -i >"$BUILD/wineboot.log" 2>&1 </dev/null || true
    "$WINE_DIR/wineserver" -w
  fi
  copy_wine_fonts
  # The server forks into the background at once: it is stopped through its prefix, never by id.
  "$WINE_DIR/wineserver" -p >"$BUILD/wineserver.log" 2>&1 {BUILD_LOCK}>&-
  WINE_STARTED=1
  log "Wine prefix $WINEPREFIX (wineserver log: $BUILD/wineserver.log)"
  # This also makes the first, slow process start after the server's start ours, not a test's.
  tell_wine_about_window_manager
}

# Whether a window manager draws the windows' frames. None runs on a private display, and Wine
# would wait two seconds for one on every top-level window it hides. On a person's display Wine
# draws the title bars and frames itself unless told that a manager does: with one that is not
# there, the windows would have no title bar and could not be moved.
tell_wine_about_window_manager() {
  local managed=N
  if [ -z "${PRIVATE_DISPLAY:-}" ]; then
    # Without xprop (x11-utils) to ask, a person's display is taken to have one.
    if ! command -v xprop >/dev/null || xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      managed=Y
    fi
    log "window manager on $DISPLAY: $([ "$managed" = Y ] && echo yes || echo none, Wine draws the frames)"
  fi
  setarch -R "$WINE_DIR/wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$managed" /f >/dev/null 2>&1 || true
}

# Wine's desktop, held open from here until the run ends by a keeper of our own, so that no test
# meets the desktop starting or closing (see testing/desktop_keeper.cpp). The keeper is started
# again when the desktop it found was closing as it came.
start_desktop_keeper() {
  local exe=$1 keeper_log="$BUILD/desktop-keeper.log" pid
  for _ in 1 2 3; do
    setarch -R "$WINE_DIR/wine64" "$exe" </dev/null >"$keeper_log" 2>&1 {BUILD_LOCK}>&- &
    pid=$!
    track_started "$pid"
    for _ in $(seq 1 600); do
      grep -q "desktop ready" "$keeper_log" && {
        log "Wine's desktop held open (keeper's log: $keeper_log)"
        return 0
      }
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  echo "Wine's desktop did not start: $(cat "$keeper_log")" >&2
  return 1
}

# The keeper of the builds in the build folder, when one is built: for running tests by hand.
start_built_desktop_keeper() {
  local exe
  for exe in "$BUILD"/windows{,-x86}/testing/desktop_keeper.exe; do
    [ -f "$exe" ] && {
      start_desktop_keeper "$exe"
      return
    }
  done
  return 0
}

# Configures the preset and builds the targets named, or all of it when none are named; its logs
# are $BUILD/configure-PRESET.log and $BUILD/build-PRESET.log, and their faults are shown.
configure_and_build() {
  local preset=$1 targets=()
  shift
  [ $# -eq 0 ] || targets=(--target "$@")
  log "configuring and building ${*:-everything} ($preset)"
  mkdir -p "$BUILD"
  cmake -S "$ROOT" --preset "$preset" -B "$BUILD/$preset" >"$BUILD/configure-$preset.log" 2>&1 || {
    cat "$BUILD/configure-$preset.log"
    return 1
  }
  cmake --build "$BUILD/$preset" -j "$JOBS" ${targets[@]+"${targets[@]}"} >"$BUILD/build-$preset.log" 2>&1 || {
    grep -E 'error|Error' -A3 "$BUILD/build-$preset.log" | head -80
    return 1
  }
}

# Each test a build lists, by the name GoogleTest gives it, which ctest's filter names too, sorted.
listed_tests() {
  ensure_packages jq
  ctest --test-dir "$1" --show-only=json-v1 |
    jq -r '.tests[] | ([.command[]? | select(startswith("--gtest_filter=")) | ltrimstr("--gtest_filter=")][0] // .name)' |
    LC_ALL=C sort
}

# Wine's drive Z: is the whole Unix tree, the build included; hidden while the test kit runs, and
# given back when the run ends however it ends (stop_started).
HIDDEN_UNIX_DRIVE=unix-drive-hidden-by-the-test-kit
hide_unix_drive() { mv "$WINEPREFIX/dosdevices/z:" "$WINEPREFIX/dosdevices/$HIDDEN_UNIX_DRIVE"; }
show_unix_drive() {
  if [ -L "$WINEPREFIX/dosdevices/$HIDDEN_UNIX_DRIVE" ]; then
    mv "$WINEPREFIX/dosdevices/$HIDDEN_UNIX_DRIVE" "$WINEPREFIX/dosdevices/z:"
  fi
}

# The test kit for Windows itself as a person with a Windows machine runs it: unpacked into an
# empty folder on drive C:, run-tests.cmd run by Wine's own cmd.exe with drive Z: hidden, so that
# no test can reach CMake, ctest or a file of the build. It must pass, end with its summary line,
# and run every test of the 32-bit build's ctest list or name it as skipped with its reason; its
# results stay in $RESULTS/test-kit/ ($RESULTS is the calling script's).
test_kit() {
  show_unix_drive
  log "making the test kit for Windows (log: $BUILD/test-kit-package.log)"
  cmake --build "$BUILD/windows-x86" -j "$JOBS" --target test_kit_zip >"$BUILD/test-kit-package.log" 2>&1 || {
    tail -40 "$BUILD/test-kit-package.log"
    return 1
  }
  local zip folder output status=0 summary started=$SECONDS expected ran skipped found missing unexpected
  zip=$(ls "$BUILD"/windows-x86/package/cobalt-doru-*-win32-tests.zip)
  folder="$WINEPREFIX/drive_c/test-kit/$(basename "$zip" .zip)"
  rm -rf "$(dirname "$folder")"
  mkdir -p "$(dirname "$folder")"
  (cd "$(dirname "$folder")" && cmake -E tar xf "$zip")
  output="$BUILD/test-kit.log"
  log "running the test kit's run-tests.cmd under Wine's cmd.exe in C:\\test-kit, drive Z: hidden (its output: $output)"
  hide_unix_drive
  (cd "$folder" && "$WINE_DIR/wine64" cmd /c run-tests.cmd) </dev/null >"$output" 2>"$output.stderr" || status=$?
  show_unix_drive
  mkdir -p "$RESULTS/test-kit"
  cp "$folder"/results/* "$RESULTS/test-kit/" 2>/dev/null || true
  rm -rf "$(dirname "$folder")"
  summary=$(tail -n 1 "$output" | tr -d '\r')
  log "the test kit ran for $((SECONDS - started)) s: $summary"
  # Each test by the name GoogleTest gives it, which ctest's filter names too.
  expected=$(listed_tests "$BUILD/windows-x86")
  # Bytewise: a test's parameter may hold any byte.
  ran=$(cat "$RESULTS"/test-kit/*.xml | LC_ALL=C grep -ao '<testcase [^>]*' | LC_ALL=C grep ' status="run"' |
    LC_ALL=C sed -E 's/^<testcase name="([^"]*)".* classname="([^"]*)".*/\2.\1/' | LC_ALL=C sort || true)
  skipped=$(tr -d '\r' <"$output" | sed -n 's/^skipped \([^: ]*\): ..*/\1/p' | LC_ALL=C sort)
  found=$(printf '%s\n' "$ran" "$skipped" | LC_ALL=C grep . | LC_ALL=C sort || true)
  missing=$(LC_ALL=C comm -23 <(printf '%s\n' "$expected") <(printf '%s\n' "$found"))
  unexpected=$(LC_ALL=C comm -13 <(printf '%s\n' "$expected") <(printf '%s\n' "$found"))
  if [ -n "$missing" ] || [ -n "$unexpected" ]; then
    [ -z "$missing" ] || printf 'In the 32-bit ctest list, but neither run nor skipped by the kit:\n%s\n' "$missing" >&2
    [ -z "$unexpected" ] || printf 'Run or skipped by the kit, but not once in the ctest list:\n%s\n' "$unexpected" >&2
    return 1
  fi
  [ "$status" -eq 0 ] && [ "$summary" = "$(printf '%s\n' "$ran" | grep -c .) passed, 0 failed" ] || {
    tail -40 "$output"
    echo "The test kit failed (exit code $status); its results are in $RESULTS/test-kit/" >&2
    return 1
  }
}

# True when $DISPLAY names an X display that answers (xwd comes with x11-apps).
display_reachable() {
  [ -n "${DISPLAY:-}" ] && command -v xwd >/dev/null &&
    timeout 10 xwd -root -silent -display "$DISPLAY" >/dev/null 2>&1
}
