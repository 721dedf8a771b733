#!/usr/bin/env bash
# Idle memory of the studio beside a bare Qt Widgets window, in one run under one Xvfb: the
# resident memory of each process two seconds after its window shows. The studio is measured at
# its first start in a fresh home (which also fills the random-name database from its asset) and
# at the next start in the same home. Also lists whether the studio's process maps Qt WebEngine or
# an OpenGL driver (it should map neither).
#   bench/idle_memory/measure.sh [build folder, default build/release]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)

if [ -z "${QUILL_MEASURE_INSIDE:-}" ]; then
    if [ ! -x "$build/src/quill" ]; then
        echo "build the studio first: cmake --build $build --target quill" >&2
        exit 1
    fi
    # shellcheck disable=SC2046
    g++ -std=c++17 -O2 -fPIC "$here/bare_window.cpp" -o "$build/bare_window" $(pkg-config --cflags --libs Qt6Widgets)
    QUILL_MEASURE_INSIDE=1 exec xvfb-run -a -s "-screen 0 1366x768x24" "$0" "$build"
fi

# measure <label> <home> <program...>
measure() {
    local name=$1 home=$2
    shift 2
    mkdir -p "$home"
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
        TMPDIR=$home "$@" >/dev/null 2>&1 &
    local pid=$!
    if ! timeout 30 xdotool search --sync --onlyvisible --pid "$pid" >/dev/null; then
        echo "$name: no window within 30 s" >&2
        kill "$pid" 2>/dev/null || true
        return 1
    fi
    sleep 2
    local rss
    rss=$(awk '/^VmRSS:/ {printf "%.0f", $2 / 1024}' "/proc/$pid/status")
    local engine=no gl=no
    grep -q "libQt6WebEngine" "/proc/$pid/maps" && engine=yes
    grep -Eq "_dri\.so|libGLX_mesa|libEGL_mesa|libgallium" "/proc/$pid/maps" && gl=yes
    printf "%-20s %5s MB   maps WebEngine: %-3s  OpenGL driver: %s\n" "$name" "$rss" "$engine" "$gl"
    sleep 3 # lets work begun at start-up (the name database's fill) end before the next start
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
measure "bare window" "$home/bare" "$build/bare_window"
measure "studio, first start" "$home/studio" "$build/src/quill"
measure "studio, next start" "$home/studio" "$build/src/quill"
