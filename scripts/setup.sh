#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: it only calls apt-get when
# something is missing, so on a ready machine it returns in well under a second.
set -euo pipefail

packages=(
    g++ cmake ninja-build ccache pkg-config git clang-format
    qt6-base-dev qt6-base-dev-tools qcoro-qt6-dev qtkeychain-qt6-dev
    qt6-websockets-dev qt6-positioning-dev qt6-svg-dev
    libboost-json1.81-dev libcpp-httplib-dev libsqlite3-dev libsodium-dev libssl-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth fonts-dejavu-core
    libsecret-1-0 gnome-keyring dbus-daemon dbus-bin
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
