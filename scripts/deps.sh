# Debian packages the build, tests, simulator and demo need; installed when missing.
# Sourced by test.sh, run.sh and bench.sh.
VARNODEK_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev qt6-charts-dev qt6-l10n-tools libqt6opengl6-dev libgl-dev libxcb1-dev
  libxlsxwriter-dev zlib1g-dev libsqlite3-dev
  libpq-dev postgresql-15 postgresql-common openssl
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk fonts-wqy-microhei
  libzint-dev zbar-tools dmtx-utils poppler-utils
  python3 python3-openpyxl libreoffice-calc-nogui
  xvfb xauth imagemagick socat faketime
  librsvg2-bin desktop-file-utils appstream lintian dpkg-dev
  clang-14 libclang-rt-14-dev
)

install_deps() {
  local missing=()
  local p
  for p in "${VARNODEK_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}
