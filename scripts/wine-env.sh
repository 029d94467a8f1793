# Sourced by the scripts: a private Wine prefix and X display per build folder.
#
#   wine_env_up BUILD_DIR [use-display]   prepare and export WINEPREFIX, DISPLAY, ...
#   wine_env_down BUILD_DIR               stop the build folder's wineserver and Xvfb
#
# Everything lives in BUILD_DIR/wine, so two build folders never share a
# wineserver: windows of one never answer the FindWindowW of the other.

# NOTE: the loader and the server of Debian's wine64 package, called by path:
# the `wine` and `wineserver` commands on PATH come from the launcher package
# `wine`, which wine64 only recommends.
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
export WINELOADER=$WINE WINESERVER
# Wine names files in the character set of the Unix locale: without a UTF-8
# one (a bare environment has none) no name outside ASCII can be made.
export LC_ALL=C.UTF-8

_wine_state() { mkdir -p "$1/wine" && (cd "$1/wine" && pwd); }

_xvfb_alive() {
  [ -s "$1/xvfb.pid" ] && kill -0 "$(cat "$1/xvfb.pid")" 2>/dev/null && [ -s "$1/display" ]
}

# Start Xvfb with a screen large enough for the 192-DPI window (2400 x 1600).
_xvfb_start() {
  local state=$1
  rm -f "$state/display" "$state/xvfb.pid"
  # -displayfd picks a free display and writes its number once the server is ready.
  setsid Xvfb -displayfd 3 -screen 0 3840x2160x24 -nolisten tcp \
    3>"$state/display" </dev/null >"$state/xvfb.log" 2>&1 9>&- &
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
      "$WINE" wineboot -i </dev/null >"$state/wineboot.log" 2>&1 9>&-
      # Without a window manager Wine drops a maximised state at the next
      # configure event unless its windows are unmanaged.
      "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
        </dev/null >>"$state/wineboot.log" 2>&1 9>&-
      "$WINESERVER" -w
      touch "$WINEPREFIX/.nyvel-ready"
    fi
    # One persistent wineserver for the whole run keeps each program start cheap.
    "$WINESERVER" -p </dev/null >/dev/null 2>&1 9>&- || true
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
  WINEPREFIX=$state/prefix "$WINESERVER" -k >/dev/null 2>&1 || true
  WINEPREFIX=$state/prefix "$WINESERVER" -w >/dev/null 2>&1 || true
  if [ -s "$state/xvfb.pid" ]; then
    local pid
    pid=$(cat "$state/xvfb.pid")
    kill "$pid" 2>/dev/null || true
    local i
    for i in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    rm -f "$state/xvfb.pid" "$state/display"
  fi
}
