#!/usr/bin/env bash
# Installs what is missing, builds, and starts the host.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
install_deps
cmake --preset default >/dev/null
cmake --build --preset default --target varnodek
exec ./build/default/src/ui/varnodek "$@"
