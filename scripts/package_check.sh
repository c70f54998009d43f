#!/usr/bin/env bash
# The Debian package as a user gets it: builds it, lists it, extracts it into a temporary
# folder and runs the extracted programs' --version; lintian must report no error, and the
# desktop entry and the AppStream metainfo must validate. Run by test.sh when dpkg-deb is here.
set -euo pipefail
cd "$(dirname "$0")/.."
./package.sh >/dev/null
deb=$(ls -1t build/package/varnodek_*_amd64.deb | head -n 1)
version=$(sed -n 's/^project(varnodek VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ "$(basename "$deb")" = "varnodek_${version}_amd64.deb" ] || { echo "package: unexpected name $deb"; exit 1; }

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for want in ./usr/bin/varnodek ./usr/bin/varnodek-cli ./usr/bin/varnodek-sim \
            ./usr/share/applications/com.varnodek.Varnodek.desktop \
            ./usr/share/metainfo/com.varnodek.Varnodek.metainfo.xml \
            ./usr/share/icons/hicolor/scalable/apps/com.varnodek.Varnodek.svg \
            ./usr/share/icons/hicolor/16x16/apps/com.varnodek.Varnodek.png \
            ./usr/share/icons/hicolor/256x256/apps/com.varnodek.Varnodek.png \
            ./usr/share/man/man1/varnodek-cli.1.gz ./usr/share/doc/varnodek/copyright; do
  grep -qxF "$want" <<<"$contents" || { echo "package: $want is missing"; exit 1; }
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
for program in varnodek-cli varnodek-sim; do
  out=$("$root/usr/bin/$program" --version)
  [ "$out" = "$program $version" ] || { echo "package: $program --version said '$out'"; exit 1; }
done
out=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/varnodek" --version)
[ "$out" = "varnodek $version" ] || { echo "package: varnodek --version said '$out'"; exit 1; }

desktop-file-validate "$root/usr/share/applications/com.varnodek.Varnodek.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.varnodek.Varnodek.metainfo.xml" >/dev/null
# Errors fail; warnings are listed for the reader.
lintian --fail-on error "$deb" || { echo "package: lintian found errors"; exit 1; }
echo "package: $(basename "$deb") checked"
