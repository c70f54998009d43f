#!/usr/bin/env bash
# Builds the Debian package: installs what is missing, builds the Release programs and runs
# CPack's DEB generator. The package lands here as varnodek_<version>_amd64.deb, for
# `sudo apt-get install ./varnodek_*.deb`.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
install_deps
cmake --preset package >/dev/null
cmake --build --preset package
(cd build/package && cpack -G DEB >/dev/null)
deb=$(ls -1t build/package/varnodek_*_amd64.deb | head -n 1)
cp "$deb" .
echo "$(basename "$deb")"
