#!/usr/bin/env bash
# The first run of a new user on a machine without a display: scripts/run,
# once it has built, runs the staged bundle with scripts/run-bundle, which
# must show the window, save a screenshot with the application's picture in
# it, close the window and report exit code 0. The build has staged the
# bundle already; nothing is built while the tests run.
# Usage: first_run_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
root=$1
build=$2
log=$(mktemp)
trap 'rm -f "$log"' EXIT
fail() {
  echo "FAILED: $*"
  exit 1
}

# Up before scripts/run-bundle looks, so that it leaves the display and
# wineserver that other tests share running when it ends.
. "$root/scripts/wine-env.sh"
wine_env_up "$build" || fail "no Wine environment"

# A file, not ctest's pipe: Wine's background processes may outlive the run.
env -u DISPLAY NYVEL_BUILD_DIR="$build" "$root/scripts/run-bundle" \
  >"$log" 2>&1 </dev/null
status=$?
cat "$log"
[ "$status" -eq 0 ] || fail "scripts/run-bundle exited with $status"
grep -qx "nyvel.exe exited with code 0" "$log" || fail "no exit code 0 reported"

png=$build/first-run.png
[ -s "$png" ] || fail "no screenshot"
# The whole window at the display's 96 DPI, frame included.
size=$(identify -format '%w %h' "$png")
[ "$size" = "1200 800" ] || fail "the screenshot is $size, not the window"
# The view paints a 64-band gradient with text; a window not yet painted is
# one or two colours.
colours=$(convert "$png" -format '%k' info:)
[ "$colours" -gt 64 ] || fail "only $colours colours: the view was not painted"
echo "first run: $size, $colours colours"
