#!/usr/bin/env bash
# Remakes the screenshots in docs/: the host linked to the simulator (live mode, and in
# English), the table after a 60-record download scrolled to its end, the 测量记录 window,
# the 电池分选 window of ./run.sh --sort after a few cells. Needs xvfb and imagemagick.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target varnodek varnodek-sim ui_scenes >/dev/null

# The window's frame on a display without a window manager: its designed place and size.
crop="941x686+570+94"

# shot OUT SECONDS PROGRAM [ARGS...]: PROGRAM on a private display, the screen after SECONDS,
# cut to $crop.
shot() {
  local out=$1 wait_s=$2
  shift 2
  local num=$((100 + RANDOM % 400))
  Xvfb ":$num" -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 &
  local xpid=$!
  sleep 0.7
  DISPLAY=":$num" "$@" >/dev/null 2>&1 &
  local ppid=$!
  sleep "$wait_s"
  DISPLAY=":$num" import -window root -crop "$crop" +repage "$out"
  kill "$ppid" 2>/dev/null || true
  wait "$ppid" 2>/dev/null || true
  kill "$xpid" 2>/dev/null || true
  wait "$xpid" 2>/dev/null || true
  echo "saved $out"
}

shot docs/screen-live.png 8 ./run.sh
shot docs/screen-english.png 8 ./run.sh --lang en
shot docs/screen-history.png 3 ./build/default/tests/ui/ui_scenes table-end
# The 测量记录 window, placed at 100,60 by the scene.
crop="1000x620+100+60"
shot docs/screen-log.png 3 ./build/default/tests/ui/ui_scenes log
# The 电池分选 window, at the display's corner without a window manager, after six cells of
# the demonstration crate (one every six seconds).
crop="1180x720+0+0"
shot docs/screen-sort.png 42 ./run.sh --sort
# The pack builder over the scene's six cells, a voltage limit it cannot meet among them.
crop="1230x760+0+0"
shot docs/screen-pack.png 3 ./build/default/tests/ui/ui_scenes sort-pack
