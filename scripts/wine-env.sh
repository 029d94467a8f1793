# Sourced by the scripts: a private Wine prefix and X display per build folder,
# and one run at a time in it.
#
#   nyvel_build_dir ROOT             the build folder: $NYVEL_BUILD_DIR or ROOT/build,
#                                    made absolute
#   wine_session BUILD_DIR           make this script the build folder's one run,
#                                    or refuse; when it ends, however it ends,
#                                    everything the run started is stopped
#   wine_guest BUILD_DIR             use the build folder's Wine environment as a
#                                    part of the run that owns it (ctest's
#                                    programs), or refuse when another run owns it
#   wine_session_start COMMAND...    start COMMAND in the background, in a process
#                                    group of its own that the run's end ends;
#                                    its pid in wine_session_pid
#   wine_session_run COMMAND...      the same, waited for; returns its status
#   wine_session_at_end COMMAND      run COMMAND (a string) first when the run ends
#   wine_env_up BUILD_DIR [use-display]   prepare and export WINEPREFIX, DISPLAY, ...
#   wine_env_down BUILD_DIR          stop the build folder's wineserver and Xvfb
#   wine_env_leftovers BUILD_DIR     end whatever of the build folder's runs still
#                                    runs; fails, naming it, when there was any
#   wine_running PID                 whether the process runs (not ended, not a zombie)
#
# Everything lives in BUILD_DIR/wine, so two build folders never share a
# wineserver: windows of one never answer the FindWindowW of the other.
#
# NOTE: a run owns one build tree, one wineserver and one display. Two runs in
# one folder would rebuild under each other's tests, turn each other's starts
# into second starts and stop each other's server when the first one ends, so
# the second is refused. The owner holds an exclusive lock on
# BUILD_DIR/wine/run.lock for its whole life; the programs that ctest starts
# by itself (ctest run directly, without scripts/test) hold it shared while
# they run. NYVEL_SESSION, exported by either, marks every process of the run:
# descendants know they are part of it, and the owner's end finds what is left.

# NOTE: the loader and the server of Debian's wine64 package, called by path:
# the `wine` and `wineserver` commands on PATH come from the launcher package
# `wine`, which wine64 only recommends.
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINELOADER=$WINE WINESERVER
# Wine names files in the character set of the Unix locale: without a UTF-8
# one (a bare environment has none) no name outside ASCII can be made.
export LC_ALL=C.UTF-8

nyvel_build_dir() {
  local build=${NYVEL_BUILD_DIR:-$1/build}
  mkdir -p "$build" && (cd "$build" && pwd -P)
}

# NOTE: physical paths throughout, so that the folder CMake names (resolved)
# and the one a script names (perhaps through a link) are one run.
_wine_state() { mkdir -p "$1/wine" && (cd "$1/wine" && pwd -P); }

# Opens the run lock on descriptor 7. Every long-lived process started below
# gets 7 closed, so that only the scripts themselves hold the lock.
_wine_lock_open() { exec 7<>"$1/run.lock"; }

_wine_refuse() {
  local build=$1 state=$2 owner script=${0##*/}
  owner=$(head -n1 "$state/run.lock" 2>/dev/null)
  # Programs that ctest runs belong to a test run.
  case $script in run | run-bundle | test | bench | build) ;; *) script=test ;; esac
  {
    echo "${0##*/}: the build folder $build is in use by another run${owner:+ ($owner)}."
    echo "Its build, Wine prefix, wineserver and display belong to that run until it ends."
    echo "Wait for it to end, or use another build folder:"
    echo "  NYVEL_BUILD_DIR=$build-2 scripts/$script"
  } >&2
  exit 1
}

# Joins the build folder's run: takes its run lock, shared when "-s" follows,
# and marks this script and what it starts as part of the run. Returns 1 when
# this script is part of the run already; refuses when another run holds it.
_wine_join() {
  local state build
  state=$(_wine_state "$1")
  build=${state%/wine}
  # Started by the run that owns this folder: part of it.
  [ "${NYVEL_SESSION:-}" = "$build" ] && return 1
  _wine_lock_open "$state"
  flock -n "${@:2}" 7 || _wine_refuse "$build" "$state"
  export NYVEL_SESSION=$build
}

wine_session() {
  _wine_join "$1" || return 0
  _wine_owner=$NYVEL_SESSION
  echo "scripts/${0##*/}, pid $$" >"$_wine_owner/wine/run.lock"
  _wine_groups=()
  _wine_at_end=()
  trap _wine_session_end EXIT
  # The EXIT trap runs on these only through an exit of our own.
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
}

wine_guest() { _wine_join "$1" -s || true; }

# NOTE: in its own process group, so that the end of the run can end it and
# everything it started at once; and as a background job, so that a signal
# to this script is handled at once, not only when the command has ended.
wine_session_start() {
  setsid "$@" 7>&- &
  wine_session_pid=$!
  _wine_groups+=("$wine_session_pid")
}

wine_session_run() {
  wine_session_start "$@"
  wait "$wine_session_pid"
}

wine_session_at_end() { _wine_at_end+=("$1"); }

_wine_session_end() {
  local status=$? group command
  # Every step is tried, whatever the one before it did.
  set +e
  trap '' INT TERM HUP
  for command in "${_wine_at_end[@]}"; do
    eval "$command" || true
  done
  for group in "${_wine_groups[@]}"; do
    kill -TERM -- "-$group" 2>/dev/null
  done
  for group in "${_wine_groups[@]}"; do
    _wine_wait_gone "$group" 50 || kill -KILL -- "-$group" 2>/dev/null
    wait "$group" 2>/dev/null
    # The rest of the group may outlive its first process.
    _wine_wait_group_gone "$group" 50 || kill -KILL -- "-$group" 2>/dev/null
  done
  wine_env_down "$_wine_owner"
  wine_env_leftovers "$_wine_owner" || status=1
  : >"$_wine_owner/wine/run.lock"
  exit "$status"
}

# Whether the process PID runs; one that has ended but was not yet waited
# for does not.
wine_running() {
  local stat
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# Waits up to TENTHS tenths of a second for the process PID to end.
_wine_wait_gone() {
  local pid=$1 i
  for ((i = 0; i < $2; i++)); do
    wine_running "$pid" || return 0
    sleep 0.1
  done
  return 1
}

# Waits up to TENTHS tenths of a second for the process group GROUP, its
# first process waited for already, to have no process left.
_wine_wait_group_gone() {
  local i
  for ((i = 0; i < $2; i++)); do
    kill -0 -- "-$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# The processes of BUILD_DIR's runs, and of runs in folders inside it (a
# test's own): those carrying its mark or a prefix inside it, other than this
# script and its ancestors. Only builtins read the environments, so that no
# process of this scan carries the mark itself.
_wine_marked() {
  local state build
  state=$(_wine_state "$1")
  build=${state%/wine}
  local mark="NYVEL_SESSION=$build" prefix="WINEPREFIX=$build/"
  local skip=" " pid=$$ stat entry process
  while [ "$pid" -gt 1 ] 2>/dev/null; do
    skip+="$pid "
    read -r stat 2>/dev/null <"/proc/$pid/stat" || break
    stat=${stat##*) }
    pid=${stat#* }
    pid=${pid%% *}
  done
  skip+="$BASHPID "
  for process in /proc/[0-9]*; do
    pid=${process#/proc/}
    case $skip in *" $pid "*) continue ;; esac
    while IFS= read -r -d '' entry; do
      if [ "$entry" = "$mark" ] || [[ $entry == "$mark/"* || $entry == "$prefix"* ]]; then
        echo "$pid"
        break
      fi
    done 2>/dev/null <"$process/environ"
  done
}

wine_env_leftovers() {
  local build=$1 pids pid i
  # What stopping the server ended may take a moment to go.
  for ((i = 0; i < 50; i++)); do
    pids=$(_wine_marked "$build")
    [ -z "$pids" ] && return 0
    sleep 0.1
  done
  echo "${0##*/}: these processes of $build's run were still running; ending them:" >&2
  for pid in $pids; do
    echo "  $pid: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c1-100)" >&2
    kill -KILL "$pid" 2>/dev/null
  done
  return 1
}

_xvfb_alive() {
  [ -s "$1/xvfb.pid" ] && wine_running "$(cat "$1/xvfb.pid")" && [ -s "$1/display" ]
}

# Start Xvfb with a screen large enough for the 192-DPI window (2400 x 1600).
_xvfb_start() {
  local state=$1
  rm -f "$state/display" "$state/xvfb.pid"
  # -displayfd picks a free display and writes its number once the server is ready.
  setsid Xvfb -displayfd 3 -screen 0 3840x2160x24 -nolisten tcp \
    3>"$state/display" </dev/null >"$state/xvfb.log" 2>&1 7>&- 9>&- &
  echo $! >"$state/xvfb.pid"
  local i
  for i in $(seq 1 200); do
    [ -s "$state/display" ] && return 0
    sleep 0.05
  done
  echo "Xvfb did not start; see $state/xvfb.log" >&2
  return 1
}

wine_env_up() {
  local state
  state=$(_wine_state "$1")
  local use_display=${2:-}
  export WINEPREFIX=$state/prefix WINEARCH=win64 WINEDEBUG=-all
  # No Mono or Gecko installer dialogs while the prefix is made.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  {
    flock 9
    if [ "$use_display" = use-display ] && [ -n "${DISPLAY:-}" ]; then
      :
    else
      _xvfb_alive "$state" || _xvfb_start "$state" || return 1
      export DISPLAY=":$(head -n1 "$state/display" | tr -d '[:space:]')"
    fi
    if [ ! -f "$WINEPREFIX/.nyvel-ready" ]; then
      echo "Creating the Wine prefix in $WINEPREFIX ..." >&2
      "$WINE" wineboot -i </dev/null >"$state/wineboot.log" 2>&1 7>&- 9>&-
      # Without a window manager Wine drops a maximised state at the next
      # configure event unless its windows are unmanaged.
      "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
        </dev/null >>"$state/wineboot.log" 2>&1 7>&- 9>&-
      "$WINESERVER" -w
      touch "$WINEPREFIX/.nyvel-ready"
    fi
    # One persistent wineserver for the whole run keeps each program start
    # cheap; the run's end stops it.
    "$WINESERVER" -p </dev/null >/dev/null 2>&1 7>&- 9>&- || true
  } 9>"$state/lock"
  if [ "$use_display" != use-display ] || [ -z "${DISPLAY:-}" ]; then
    export DISPLAY=":$(head -n1 "$state/display" | tr -d '[:space:]')"
  fi
}

wine_env_down() {
  local state
  state=$(_wine_state "$1")
  # Wait for both to be gone: a run started right after must not find the
  # old server (and its processes on the old display) still shutting down.
  WINEPREFIX=$state/prefix "$WINESERVER" -k >/dev/null 2>&1 7>&- || true
  WINEPREFIX=$state/prefix "$WINESERVER" -w >/dev/null 2>&1 7>&- || true
  if [ -s "$state/xvfb.pid" ]; then
    local pid
    pid=$(cat "$state/xvfb.pid")
    kill "$pid" 2>/dev/null || true
    _wine_wait_gone "$pid" 50 || kill -KILL "$pid" 2>/dev/null || true
    rm -f "$state/xvfb.pid" "$state/display"
  fi
}
