#!/usr/bin/env bash
# The first run of a new user on a machine without a display: scripts/run,
# once it has built, runs the staged bundle with scripts/run-bundle, which
# must show the window, save a screenshot with the application's picture in
# it, close the window and report exit code 0. When the screenshot fails, it
# must still close the window, report the exit code and then fail. The build
# has staged the bundle already; nothing is built while the tests run.
# Usage: first_run_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
root=$1
build=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}

# Part of this test run: scripts/run-bundle uses the run's display and
# wineserver and leaves them to the run.
. "$root/scripts/wine-env.sh"
wine_guest "$build"
png=$build/first-run.png

# Runs scripts/run-bundle without a display, with PATH_PREFIX before PATH;
# its output is left in $log.
log=$scratch/log
run_bundle() {
  # A file, not ctest's pipe: Wine's background processes may outlive the run.
  env -u DISPLAY PATH="$1$PATH" NYVEL_BUILD_DIR="$build" \
    "$root/scripts/run-bundle" >"$log" 2>&1 </dev/null
  status=$?
  cat "$log"
}

# The first run as a new user sees it.
run_bundle ""
[ "$status" -eq 0 ] || fail "scripts/run-bundle exited with $status"
grep -qx "nyvel.exe exited with code 0" "$log" || fail "no exit code 0 reported"
[ -s "$png" ] || fail "no screenshot"
# The whole window at the display's 96 DPI, frame included.
size=$(identify -format '%w %h' "$png")
[ "$size" = "1200 800" ] || fail "the screenshot is $size, not the window"
# The view paints a 64-band gradient with text; a window not yet painted is
# one or two colours.
colours=$(convert "$png" -format '%k' info:)
[ "$colours" -gt 64 ] || fail "only $colours colours: the view was not painted"
echo "first run: $size, $colours colours"

# A screenshot that fails: the window is closed all the same, the program
# ends normally (exit code 0 reported only once it has ended), and the
# failure is the run's.
mkdir "$scratch/bin"
printf '#!/bin/sh\necho "xwd: cannot open display" >&2\nexit 1\n' >"$scratch/bin/xwd"
chmod +x "$scratch/bin/xwd"
run_bundle "$scratch/bin:"
[ "$status" -eq 1 ] || fail "scripts/run-bundle exited with $status after a failed screenshot"
grep -qx "The screenshot failed." "$log" || fail "the failed screenshot was not reported"
grep -qx "nyvel.exe exited with code 0" "$log" ||
  fail "the window was not closed normally after the failed screenshot"
[ ! -e "$png" ] || fail "a screenshot was left although it failed"
echo "failed screenshot: window closed, exit code 0, run failed"
