#!/usr/bin/env bash
# Installs what is missing, builds, and starts the host against the built-in instrument
# simulator on COM1. `./run.sh --real` starts the host alone, for a real instrument;
# `./run.sh --sort` plays a crate of cells and opens the sorting workbench (`--sort
# --days-later 14`: the same crate two weeks on, for the 自放电复测 mode). Without a display
# the host says so in one line and this ends with its exit code, the simulator stopped.
# VARNODEK_BUILD_DIR=DIR runs the programs already built in DIR (the tests do): nothing is
# installed or built then.
set -euo pipefail
cd "$(dirname "$0")"
build="${VARNODEK_BUILD_DIR:-}"
if [ -z "$build" ]; then
  source scripts/deps.sh
  install_deps
  cmake --preset default >/dev/null
  cmake --build --preset default --target varnodek varnodek-sim
  build=./build/default
fi

host=$build/src/ui/varnodek
sim=$build/sim/varnodek-sim

if [ "${1:-}" = "--real" ]; then
  shift
  exec "$host" "$@"
fi

# --sort: a crate of 40 cells on the probes one after another, the workbench capturing them.
# --sort --days-later N: the same crate N days on (each cell's voltage lower by its own
# self-discharge), the host's clock N days ahead (faketime), for the 自放电复测 mode.
sim_args=()
host_args=()
later=()
if [ "${1:-}" = "--sort" ]; then
  shift
  sim_args=(--demo-cells 40)
  host_args=(--sort)
  if [ "${1:-}" = "--days-later" ]; then
    case "${2:-}" in
      '' | *[!0-9]*) echo "run.sh: --days-later expects a number of days" >&2; exit 1 ;;
    esac
    sim_args+=(--demo-rest-days "$2")
    # Timers keep the real monotonic clock; only the time of day moves on.
    later=(env FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "+$2d")
    shift 2
  fi
fi

# The demo keeps its settings, profiles and measurement log in one folder of its own that
# stays from one demo to the next ($XDG_STATE_HOME/varnodek-demo, by default
# ~/.local/state/varnodek-demo): a profile edited or a 工具 choice made in a demo is there the
# next time, a session a killed demo left is offered again, and the operator's own
# ~/.config/varnodek and measurement log are left alone. The simulator publishes its
# pseudo-terminal there as the COM1 override link (the first port the scan probes, so live
# readings show within two seconds).
state="${XDG_STATE_HOME:-}"
case "$state" in /*) ;; *) state="$HOME/.local/state" ;; esac
demo="$state/varnodek-demo"
mkdir -p "$demo/config" "$demo/data"
# The demo's grade profile also limits capacity and self-discharge, so that 电池档案 grades on
# all the demo measures; a profile file the demo already has (edited or not) stays.
if [ ! -e "$demo/config/varnodek/profiles.json" ]; then
  mkdir -p "$demo/config/varnodek"
  cp data/demo/profiles.json "$demo/config/varnodek/profiles.json"
fi
export XDG_CONFIG_HOME="$demo/config" XDG_DATA_HOME="$demo/data"
ready="$(mktemp)"
"$sim" --slot 1 "${sim_args[@]}" >"$ready" &
sim_pid=$!
host_pid=""
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null || true
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  rm -f "$ready"
}
trap cleanup EXIT INT TERM
for _ in $(seq 100); do
  [ -s "$ready" ] && break
  sleep 0.05
done
cat "$ready"
# In the background so that a signal to this script ends the host and the simulator too.
"${later[@]}" "$host" "${host_args[@]}" "$@" &
host_pid=$!
wait "$host_pid"
