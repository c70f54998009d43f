#!/usr/bin/env bash
# Installs what the build and tests need (Debian 12), builds, and runs every test:
# once in the normal build, once under AddressSanitizer + UBSan, the serial, control and
# end-to-end tests under ThreadSanitizer, then the bounded fuzz runs and the Debian
# package's check; the generated files are built once with Make as well.
# Exits non-zero on any failure. VARNODEK_QUICK=1 skips the sanitizer and fuzz passes.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
install_deps

jobs="$(nproc)"

cmake --preset default
cmake --build --preset default
ctest --preset default -j "$jobs"

# The packagers' way, plain cmake with the Makefiles generator, which unlike Ninja makes no
# folder for a generated file: the window's resources (the compiled translation, the icons),
# the files the build itself generates, are built with it.
cmake -S . -B build/make -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DVARNODEK_TESTS=OFF >/dev/null
cmake --build build/make -j "$jobs" --target varnodek_ui_resources_1 varnodek_ui_resources_2

if [ "${VARNODEK_QUICK:-0}" != 1 ]; then
  # Leaks are errors; halt on the first report.
  export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  cmake --preset asan
  cmake --build --preset asan
  ctest --preset asan -j "$jobs"
  # Where threads meet: the link's thread and the window's. No suppression is needed. Qt
  # is not built with the checker, so the locks inside it (futexes) are invisible to it, and
  # memory Qt hands between its own threads (the GUI module's thread pool that converts and
  # scales images for the backing store) would read as races; ignore_noninstrumented_modules
  # leaves out the accesses made inside such libraries, while every access of our code, and
  # every pthread lock and thread start, is still checked.
  (
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1"
    cmake --preset tsan
    cmake --build --preset tsan
    ctest --preset tsan -j "$jobs"
  )
  ./fuzz.sh
  # The Debian package as a user gets it: built, listed, extracted, run, checked by lintian.
  if command -v dpkg-deb >/dev/null 2>&1; then
    ./scripts/package_check.sh
  fi
fi
