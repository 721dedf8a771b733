#!/usr/bin/env bash
# Installs the Debian packages the studio and its tests build against. Silent and quick when
# everything is already there; otherwise one `apt-get update` and one install.
set -euo pipefail

packages=(
    cmake ninja-build ccache g++ python3
    qt6-base-dev qt6-qpa-plugins libxcb1-dev libqt6sql6-sqlite libsqlite3-dev qcoro-qt6-dev
    nlohmann-json3-dev qt6-websockets-dev zlib1g-dev libquazip1-qt6-dev libdtl-dev
    qt6-svg-dev qt6-charts-dev qt6-multimedia-dev qt6-webengine-dev
    fonts-noto-cjk fonts-lxgw-wenkai fonts-dejavu-core qt6-translations-l10n
    qt6-httpserver-dev qtkeychain-qt6-dev libfreetype-dev
    clang libclang-rt-14-dev libbenchmark-dev
    xvfb xdotool
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "bootstrap: installing ${missing[*]}" >&2
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
