#!/usr/bin/env bash
# Remakes the screenshots in docs/: the host linked to the simulator (live mode, and in
# English), the table after a 60-record download scrolled to its end, the 测量记录 window,
# the 电池分选 window of ./run.sh --sort after a few cells, its histogram with a far cell, the
# 电池档案 window, the 巡检 window (Chinese and English), the 串口诊断 dialog over a few ports
# with problems. Needs xvfb, imagemagick and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target varnodek varnodek-cli varnodek-sim ui_scenes >/dev/null
# The demos in a state folder of their own: the pictures never show what an earlier demo left.
XDG_STATE_HOME="$(mktemp -d)"
export XDG_STATE_HOME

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
  if [ "$crop" = trim ]; then
    DISPLAY=":$num" import -window root -trim +repage "$out"
  else
    DISPLAY=":$num" import -window root -crop "$crop" +repage "$out"
  fi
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
# The resistance histogram of 36 alike cells and one far off (481.5 mΩ): its own bar.
crop="352x262+568+472"
shot docs/screen-histogram.png 3 ./build/default/tests/ui/ui_scenes sort-outlier
# Known cells measured again, and the 自放电复测 mode two weeks on (the workbench at 40,30).
crop="1190x722+38+28"
shot docs/screen-sort-known.png 4 ./build/default/tests/ui/ui_scenes sort-known
shot docs/screen-sort-remeasure.png 4 ./build/default/tests/ui/ui_scenes sort-remeasure
# The profile dialog with the optional limits.
crop="1245x485+0+108"
shot docs/screen-profiles.png 4 ./build/default/tests/ui/ui_scenes sort-profiles
# The pack builder over the scene's six cells, a voltage limit it cannot meet among them.
crop="1230x760+0+0"
shot docs/screen-pack.png 3 ./build/default/tests/ui/ui_scenes sort-pack

# The 电池档案 window over two sessions of a crate and a capacity import, at the corner.
crop="1180x720+0+0"
shot docs/screen-cells.png 3 ./build/default/tests/ui/ui_scenes cells

# The 巡检 window on a 24-block string, block 7 taken 60 % above its baseline, block 8 on the
# probes 30 % above; taken before the live reading is 3 s old.
crop="1400x760+0+0"
shot docs/screen-round.png 1.5 ./build/default/tests/ui/ui_scenes round
shot docs/screen-round-en.png 1.5 ./build/default/tests/ui/ui_scenes round en
# Its 电池组概览 tab: the round's bars by level with the baselines, the blocks worst first,
# block 7's trend.
shot docs/screen-round-overview.png 1.5 ./build/default/tests/ui/ui_scenes round-overview
shot docs/screen-round-overview-en.png 1.5 ./build/default/tests/ui/ui_scenes round-overview en

# The 串口诊断 dialog, over ports of a private home: the simulator on COM1, a link to an
# unplugged adapter on COM2, a pseudo-terminal another varnodek-cli holds on COM3, one a
# reader (cat) has open on COM4. The dialog sits alone in the corner; the picture is trimmed.
diagnosis_home="$(mktemp -d)"
# Each helper started below writes its PID to this file, so the end stops them all.
# varnodek-cli hears no signal before it has linked: it ends by its own time-out.
diagnosis_done() {
  local pids=()
  [ -s "$diagnosis_home/pids" ] && mapfile -t pids <"$diagnosis_home/pids"
  if [ ${#pids[@]} -gt 0 ]; then
    kill "${pids[@]}" 2>/dev/null || true
    for _ in $(seq 100); do
      kill -0 "${pids[@]}" 2>/dev/null || break
      sleep 0.2
    done
  fi
  rm -rf "$diagnosis_home" "$XDG_STATE_HOME"
}
trap diagnosis_done EXIT
(
  export HOME="$diagnosis_home" XDG_CONFIG_HOME="$diagnosis_home/.config"
  links="$XDG_CONFIG_HOME/varnodek"
  mkdir -p "$links"
  ./build/default/sim/varnodek-sim --slot 1 >"$diagnosis_home/sim.ready" &
  echo $! >>"$diagnosis_home/pids"
  ln -s /dev/ttyUSB0 "$links/com2"
  # A pseudo-terminal whose other side nobody reads: it answers nothing.
  for slot in 3 4; do
    python3 -c 'import os, time; m, s = os.openpty(); print(os.ttyname(s), flush=True); os.close(s); time.sleep(600)' \
      >"$diagnosis_home/pty$slot" &
    echo $! >>"$diagnosis_home/pids"
  done
  for _ in $(seq 100); do
    [ -s "$diagnosis_home/sim.ready" ] && [ -s "$diagnosis_home/pty3" ] && [ -s "$diagnosis_home/pty4" ] && break
    sleep 0.05
  done
  ln -s "$(cat "$diagnosis_home/pty3")" "$links/com3"
  ln -s "$(cat "$diagnosis_home/pty4")" "$links/com4"
  ./build/default/src/cli/varnodek-cli live --port COM3 --timeout 12 --no-log >/dev/null 2>&1 &
  echo $! >>"$diagnosis_home/pids"
  cat "$links/com4" >/dev/null &
  echo $! >>"$diagnosis_home/pids"
  sleep 1
  crop=trim
  shot docs/screen-diagnosis.png 8 ./build/default/tests/ui/ui_scenes diagnosis
)
