#!/usr/bin/env bash
# Builds the robustness tests, runs the soak (the window against the faulty simulator) for a
# given time and prints its figures: ./soak.sh [seconds], default 600.
set -euo pipefail
cd "$(dirname "$0")"
seconds="${1:-600}"
case "$seconds" in
  '' | *[!0-9]* | 0)
    echo "usage: $0 [seconds]" >&2
    exit 2
    ;;
esac

# VARNODEK_SOAK_BUILD=dir: an already configured build folder instead of the default preset's.
build="${VARNODEK_SOAK_BUILD:-}"
if [ -z "$build" ]; then
  cmake --preset default >/dev/null
  build=build/default
fi
cmake --build "$build" --target robustness_tests

# The output and the simulator's frame log stay in the build folder for a look afterwards.
log="$build/soak.log"
sim_log="$build/soak-sim.log"
echo "soak: running for ${seconds} s (logs: $log, $sim_log)"
status=0
# A day of asked length is held to the strict memory limit: 1 MiB of growth after the first cycle.
VARNODEK_SOAK_SECONDS="$seconds" VARNODEK_SOAK_SIM_LOG="$sim_log" QT_QPA_PLATFORM=offscreen \
  "$build/tests/robustness/robustness_tests" --gtest_filter='Soak.*' >"$log" 2>&1 || status=$?
grep '^soak:' "$log" || true
if [ "$status" -ne 0 ]; then
  grep -E -A8 'Failure|What happened' "$log" | head -80 || true
  echo "soak: FAILED (exit $status)"
  exit "$status"
fi
echo "soak: passed"
