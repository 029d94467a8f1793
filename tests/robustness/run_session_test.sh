#!/usr/bin/env bash
# One run per build folder, and nothing left running after a run:
# - while a run holds a build folder, every script refuses it, naming the
#   folder and how to use another, before it builds anything;
# - scripts/run-bundle started by itself stops everything it started when it
#   ends: after the first run, after a failed screenshot, on a display it did
#   not start (which it leaves alone), and when it is interrupted (Ctrl-C,
#   SIGTERM);
# - the end of a ctest run started directly stops what its programs started.
# It all happens in a build folder of its own beside this build's bundle, with
# its own Wine prefix, wineserver and display, so none of it touches the run
# this test belongs to. The folder is kept between runs: making its prefix
# takes a while.
# Usage: run_session_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
root=$1
build=$2
other=$build/run-session-test
scratch=$(mktemp -d)
desktop_pid=""
running_pid=""
fail() {
  echo "FAILED: $*"
  exit 1
}
# For wine_running only: the checks below read the processes themselves.
. "$root/scripts/wine-env.sh"

# Another build folder, as a new one looks: the bundle and the helper of this
# build, and nothing of the last time but the Wine prefix.
mkdir -p "$other/wine"
find "$other" "$other/wine" -mindepth 1 -maxdepth 1 ! -name wine ! -name prefix \
  -exec rm -rf {} +
mkdir -p "$other/bin"
ln -sfn "$build/bundle" "$other/bundle"
ln -sf "$build/bin/first_run_helper.exe" "$other/bin/first_run_helper.exe"
rm -f "$other/first-run.png"

# Runs a command as a user would in the other folder: none of this run's Wine
# environment, no display unless one is given.
other_env=(env -u NYVEL_SESSION -u WINEPREFIX -u DISPLAY -u WINELOADER
           -u WINESERVER NYVEL_BUILD_DIR="$other")
in_other() { "${other_env[@]}" "$@"; }

# The other folder's processes: those carrying its run's mark or its prefix,
# read without the scripts' own help.
others_processes() {
  grep -lzx -e "NYVEL_SESSION=$other" -e "WINEPREFIX=$other/wine/prefix" \
    /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3
}

nothing_left() {
  local left
  left=$(others_processes)
  [ -z "$left" ] && return 0
  for pid in $left; do
    echo "  still running: $pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c1-100)"
  done
  return 1
}

cleanup() {
  trap '' TERM INT HUP
  [ -n "$running_pid" ] && kill -TERM -- "-$running_pid" 2>/dev/null && wait "$running_pid"
  [ -n "$desktop_pid" ] && kill "$desktop_pid" 2>/dev/null
  in_other "$root/scripts/end-run" "$other" >/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
# Ended from outside (the run this test belongs to was interrupted): the run
# in the other folder, a job of its own, ends too.
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# The Windows helper, in the other folder's run (whichever display it uses).
helper() {
  env NYVEL_SESSION="$other" WINEPREFIX="$other/wine/prefix" WINEDEBUG=-all \
    DISPLAY="$1" /usr/lib/wine/wine64 "$other/bin/first_run_helper.exe" "${@:2}" \
    </dev/null 2>/dev/null
}

# Starts scripts/run-bundle in the other folder in the background, in a
# process group of its own as a command line's job is; its output goes to
# $scratch/run.log. So this test, when it is ended, ends the run as a user
# would, and the run is not in the group of the run this test belongs to.
start_run_bundle() {
  set -m
  # NOTE: a simple command, not a function, so that the job's process is the
  # script itself and a signal to it reaches the script.
  "${other_env[@]}" "$@" "$root/scripts/run-bundle" >"$scratch/run.log" 2>&1 </dev/null &
  running_pid=$!
  set +m
}

# Waits for the running scripts/run-bundle to end, a minute at most; its
# status in $status.
wait_run_bundle() {
  for _ in $(seq 1 600); do
    wine_running "$running_pid" || break
    sleep 0.1
  done
  if wine_running "$running_pid"; then
    cat "$scratch/run.log"
    fail "scripts/run-bundle did not end within a minute"
  fi
  wait "$running_pid"
  status=$?
  running_pid=""
  cat "$scratch/run.log"
}

# --- Refused while another run holds the folder. --------------------------
exec 8<>"$other/wine/run.lock"
flock -n 8 || fail "the other folder's lock is taken"
echo "run_session_test, pid $$" >"$other/wine/run.lock"
for script in test run run-bundle bench build; do
  in_other timeout 60 "$root/scripts/$script" >"$scratch/refused" 2>&1 </dev/null
  status=$?
  [ "$status" -eq 1 ] || { cat "$scratch/refused"; fail "scripts/$script: status $status, not refused"; }
  grep -qF "$other is in use by another run (run_session_test, pid $$)" "$scratch/refused" ||
    { cat "$scratch/refused"; fail "scripts/$script does not name the folder and its run"; }
  grep -qF "NYVEL_BUILD_DIR=$other-2 scripts/$script" "$scratch/refused" ||
    { cat "$scratch/refused"; fail "scripts/$script does not say how to use another folder"; }
  [ ! -e "$other/CMakeCache.txt" ] || fail "scripts/$script configured the folder it refused"
done
# A program of a ctest run started directly in the folder is refused too, and
# that run's end leaves the other run alone.
in_other "$root/scripts/wine-run" "$other" "$other/bin/first_run_helper.exe" close \
  >"$scratch/refused" 2>&1
status=$?
[ "$status" -eq 1 ] && grep -qF "$other is in use by another run" "$scratch/refused" ||
  { cat "$scratch/refused"; fail "a ctest program was not refused"; }
in_other "$root/scripts/end-run" "$other" | grep -q "Another run uses" ||
  fail "the end of a ctest run did not leave the other run alone"
exec 8>&-
echo "refused while the folder was held"

# --- Started by itself, without a display. ---------------------------------
start_run_bundle
wait_run_bundle
[ "$status" -eq 0 ] || fail "scripts/run-bundle exited with $status"
grep -qx "nyvel.exe exited with code 0" "$scratch/run.log" || fail "no exit code 0"
[ -s "$other/first-run.png" ] || fail "no screenshot"
nothing_left || fail "processes left after the first run"
echo "first run: nothing left"

# --- A failed screenshot. ---------------------------------------------------
mkdir -p "$scratch/bin"
printf '#!/bin/sh\nexit 1\n' >"$scratch/bin/xwd"
chmod +x "$scratch/bin/xwd"
start_run_bundle PATH="$scratch/bin:$PATH"
wait_run_bundle
[ "$status" -eq 1 ] || fail "scripts/run-bundle exited with $status after a failed screenshot"
grep -qx "nyvel.exe exited with code 0" "$scratch/run.log" || fail "the window was not closed"
nothing_left || fail "processes left after a failed screenshot"
echo "failed screenshot: nothing left"

# --- On a display of the user's: a desktop that outlives the run. ----------
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$scratch/desktop" \
  </dev/null >/dev/null 2>&1 &
desktop_pid=$!
for _ in $(seq 1 100); do [ -s "$scratch/desktop" ] && break; sleep 0.05; done
desktop=":$(tr -d '[:space:]' <"$scratch/desktop")"

# Waits until the running scripts/run-bundle's window is shown on the desktop.
shown_on_desktop() {
  for _ in $(seq 1 30); do
    wine_running "$running_pid" || return 1
    # Its wineserver is up once it says that it runs the program.
    grep -q "^Running" "$scratch/run.log" &&
      helper "$desktop" wait-shown 2000 >/dev/null && return 0
    sleep 0.2
  done
  return 1
}

start_run_bundle DISPLAY="$desktop"
shown_on_desktop || { wait_run_bundle; fail "the window was not shown on the desktop"; }
helper "$desktop" close || fail "the window could not be closed"
wait_run_bundle
[ "$status" -eq 0 ] || fail "scripts/run-bundle exited with $status on the desktop"
grep -qx "nyvel.exe exited with code 0" "$scratch/run.log" || fail "no exit code 0 on the desktop"
nothing_left || fail "processes left after the run on the desktop"
wine_running "$desktop_pid" || fail "the run stopped a display it did not start"
echo "run on a desktop: nothing left, the desktop still there"

# --- Interrupted: SIGTERM to the script while the window is open on the
# desktop; Ctrl-C (SIGINT to the job's process group) while the screenshot
# is being taken without a display. ------------------------------------------
start_run_bundle DISPLAY="$desktop"
shown_on_desktop || { wait_run_bundle; fail "the window was not shown on the desktop"; }
kill -TERM "$running_pid"
wait_run_bundle
[ "$status" -eq 143 ] || fail "SIGTERM: scripts/run-bundle exited with $status"
nothing_left || fail "processes left after SIGTERM"
echo "SIGTERM: nothing left"
kill "$desktop_pid"
wait "$desktop_pid" 2>/dev/null
desktop_pid=""

printf '#!/bin/sh\ntouch "%s"\nexec sleep 600\n' "$scratch/taking" >"$scratch/bin/xwd"
start_run_bundle PATH="$scratch/bin:$PATH"
for _ in $(seq 1 300); do
  [ -e "$scratch/taking" ] && break
  wine_running "$running_pid" || break
  sleep 0.1
done
[ -e "$scratch/taking" ] || { wait_run_bundle; fail "Ctrl-C: the screenshot was never begun"; }
kill -INT -- "-$running_pid"
wait_run_bundle
[ "$status" -eq 130 ] || fail "Ctrl-C: scripts/run-bundle exited with $status"
nothing_left || fail "processes left after Ctrl-C"
echo "Ctrl-C: nothing left"

# --- A ctest run started directly: its programs start the server and the
# display, and its end stops them. -------------------------------------------
in_other "$root/scripts/wine-run" "$other" "$other/bin/first_run_helper.exe" close \
  >/dev/null 2>&1
[ -n "$(others_processes)" ] || fail "a ctest program left no server to stop"
in_other "$root/scripts/end-run" "$other" || fail "the end of the ctest run failed"
nothing_left || fail "processes left after the end of a ctest run"
echo "ctest run: nothing left"
