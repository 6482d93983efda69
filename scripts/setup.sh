#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test Ferrowind.
set -euo pipefail
packages=(build-essential cmake pkg-config libboost-dev libboost-regex-dev liblua5.1-0-dev libgif-dev
          libgtest-dev libgmock-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q "${missing[@]}"
fi
