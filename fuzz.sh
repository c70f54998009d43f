#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each over its seed corpus.
# ./fuzz.sh              bounded run (200000 executions a target), as test.sh does
# ./fuzz.sh -1 3600      no count limit, one hour a target
set -euo pipefail
cd "$(dirname "$0")"
runs="${1:-200000}"
seconds="${2:-0}"

if ! command -v clang++-14 >/dev/null; then
  echo "fuzz: clang++-14 not found, skipped"
  exit 0
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_targets

for target in build/fuzz/fuzz/*_fuzz; do
  name="$(basename "$target" _fuzz)"
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  # New inputs go to the scratch folder; the checked-in seeds stay as they are.
  echo "fuzz: $name"
  status=0
  "$target" -runs="$runs" -max_total_time="$seconds" -print_final_stats=1 \
    "$work" "fuzz/corpus/$name" >"$work.log" 2>&1 || status=$?
  grep -E "^(Done|stat::number_of_executed_units)" "$work.log" || true
  if [ "$status" -ne 0 ]; then
    tail -40 "$work.log"
    echo "fuzz: $name found a problem (exit $status)"
    exit 1
  fi
  rm -f "$work.log"
  rm -rf "$work"
  trap - EXIT
done
