#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the run need; quick when all are there.
# `deps.sh checks` adds clang with its sanitizer and libFuzzer runtimes and the symbolizer,
# for the sanitizer and fuzz runs (scripts/sanitize.sh, scripts/fuzz.sh).
set -euo pipefail
packages=(
  cmake ninja-build g++ pkgconf
  qt6-base-dev qt6-charts-dev qt6-serialport-dev libqt6sql6-sqlite libqt6opengl6-dev
  libsqlite3-dev libsqlitecpp-dev
  pxlib-dev libshp-dev libfreexl-dev mdbtools-dev libgsf-1-dev libkainjow-mustache-dev
  libpq-dev postgresql
  googletest libbenchmark-dev
  xvfb xauth x11-apps poppler-utils fonts-dejavu-core
  qt6-translations-l10n
  dpkg-dev desktop-file-utils appstream lintian sqlite3
  clang-format python3
)
[ "${1:-}" = checks ] && packages+=(clang-14 libclang-rt-14-dev llvm-14)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
