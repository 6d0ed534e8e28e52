#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the local run need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache mold pkg-config git
  libboost1.81-dev libboost-json1.81-dev
  unixodbc unixodbc-dev tdsodbc libsqliteodbc sqlite3 libsqlite3-dev
  libhiredis-dev redis-server
  libtomlplusplus-dev
  libssl-dev zlib1g-dev libzip-dev
  libhpdf-dev fonts-wqy-microhei poppler-utils
  libvips-dev
  libcurl4-openssl-dev
  libhowardhinnant-date-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  curl procps
)

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
