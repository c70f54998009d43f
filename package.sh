#!/usr/bin/env bash
# Builds the Debian package: installs what is missing, builds the Release programs and runs
# CPack's DEB generator. The package lands in build/package/varnodek_<version>_amd64.deb.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
install_deps
cmake --preset package >/dev/null
cmake --build --preset package
(cd build/package && cpack -G DEB)
ls -1 build/package/varnodek_*.deb
