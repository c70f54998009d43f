#!/usr/bin/env bash
# Installs what the build and tests need (Debian 12), builds, and runs every test.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
install_deps

cmake --preset default
cmake --build --preset default
ctest --preset default --output-on-failure -j "$(nproc)"
