#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks in Release (the release preset), runs every
# one of them several times and prints one table of medians against their budgets.
# VARNODEK_BENCH_QUICK=1 runs each once and shortly (10 s idle window): for trying the script.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
install_deps

cmake --preset release
cmake --build --preset release --target varnodek_benchmarks

bin=build/release/bench
out=build/release/bench-results
rm -rf "$out"
mkdir -p "$out"
# Every window the benchmarks open is offscreen; no display is needed.
export QT_QPA_PLATFORM=offscreen

reps=5
idle_seconds=60
idle_runs=3
start_runs=11
log_readings=1000000
lag_seconds=300
if [ "${VARNODEK_BENCH_QUICK:-0}" = 1 ]; then
  reps=1
  idle_seconds=10
  idle_runs=1
  start_runs=3
  log_readings=100000
  lag_seconds=60
fi
gbench=(--benchmark_repetitions="$reps" --benchmark_out_format=json)
# With a single repetition this flag would hide the last argument's row behind the fit.
[ "$reps" -gt 1 ] && gbench+=(--benchmark_report_aggregates_only=true)

echo "== 4 protocol"
"$bin/protocol_bench" "${gbench[@]}" --benchmark_out="$out/protocol.json"
echo "== 14 maintenance rounds (a site of 20 strings x 240 blocks x 60 rounds)"
"$bin/rounds_bench" "${gbench[@]}" --benchmark_out="$out/rounds.json"
echo "   through the log (builds a log of 288,000 takes first)"
"$bin/round_walk_bench" "${gbench[@]}" --benchmark_out="$out/round_walk.json"
echo "== 7 measurement log (builds a log of $log_readings readings first: about a minute for a million)"
"$bin/log_bench" --readings "$log_readings" --keep "$out/log-fixture.sqlite" "${gbench[@]}" --benchmark_out="$out/log.json"
echo "== 8 measurement log window (on that log)"
QT_QPA_PLATFORM=offscreen "$bin/log_window_bench" --log "$out/log-fixture.sqlite" --json "$out/log_window.json"
echo "== 16 battery records: capacity CSV reading, combined grades"
"$bin/cells_bench" "${gbench[@]}" --benchmark_out="$out/cells.json"
"$bin/records_bench" "${gbench[@]}" --benchmark_out="$out/records.json"
echo "== 19 电池档案 window (makes a log of 100,000 batteries and 1,000,000 captures first: about 12 minutes)"
"$bin/cells_window_bench" --log "$out/cells-fixture.sqlite" "${gbench[@]}" --benchmark_out="$out/cells_window.json"
rm -f "$out"/cells-fixture.sqlite*
echo "== 18 server batches (a PostgreSQL 15 of its own, fsync on)"
"$bin/pg_batch_bench" "${gbench[@]}" --benchmark_out="$out/pg_batch.json"
echo "== 18 forwarding: a backlog of a million readings drained, a download with the forwarder and without"
"$bin/forward_bench" "${gbench[@]}" --benchmark_out="$out/forward.json"
echo "   50 benches forwarding to one server, a reading a second and a download each ($lag_seconds s)"
"$bin/forward_lag_bench" --benches 50 --seconds "$lag_seconds" --json "$out/forward_lag.json"
echo "   a real fast download over the line, into a log with the forwarder and without, side by side"
"$bin/download_bench" --forwarding --records 1000 --runs "$reps" --json "$out/download_forwarding.json"
echo "== 2 table"
"$bin/table_bench" "${gbench[@]}" --benchmark_out="$out/table.json"
echo "== 3 export"
"$bin/export_bench" --runs "$reps" --json "$out/export.json"
echo "== 6 start"
"$bin/start_bench" --runs "$start_runs" --json "$out/start.json"
echo "== 1 download pace (about $((reps * 13)) s)"
"$bin/download_bench" --runs "$reps" --json "$out/download.json"
echo "== 11 download with the window shown on a virtual display, against varnodek-cli side by side"
# A screen as a bench PC has: xvfb-run's own default (640x480, 8 bits) leaves most of the
# window off the screen and paints it cheaply.
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x900x24" "$bin/window_download_bench" --runs "$reps" \
  --pieces 4 --log "$out/log-fixture.sqlite" --json "$out/window_download.json"
rm -f "$out/log-fixture.sqlite"
echo "== 15 labels and reports to PDF"
"$bin/labels_bench" "${gbench[@]}" --benchmark_out="$out/labels.json"
echo "== 5 idle cost ($idle_seconds s after link-up, $idle_runs pairs side by side)"
"$bin/idle_bench" --seconds "$idle_seconds" --runs "$idle_runs" --json "$out/idle.json"

# The system's python3, as the rest of the project uses.
/usr/bin/python3 bench/report.py "$out"
