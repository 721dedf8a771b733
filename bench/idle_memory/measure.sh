#!/usr/bin/env bash
# Idle memory of the studio beside a bare Qt Widgets window showing a Chinese label, in one run
# under one Xvfb. Each process is sampled five times over 15 s once its window shows; the median
# resident memory is reported, with its split from /proc/PID/smaps_rollup (file-backed pages,
# anonymous pages) and the largest mappings by resident size. The studio is measured at its first
# start in a fresh home (which also fills the random-name database from its asset) and at the next
# start in the same home. Also lists whether the studio maps Qt WebEngine, an OpenGL driver, Qt
# Charts or Qt Multimedia (idle, it should map none: the statistics charts and the sounds load them
# when first used). The bare window is built in a temporary folder, outside the project's build.
# With --book the studio is measured once more with a book open whose one chapter holds a million
# characters (stored by quill_make_book, opened from the shelf by a click on its cover, sampled once
# the editor shows it; a click that leaves the studio's memory as it was fails the run), beside its yardsticks: a bare QTextEdit holding the same text, and a bare
# QPlainTextEdit holding it (which lays out only the blocks it shows).
#   bench/idle_memory/measure.sh [--book] [build folder, default build/release]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
book=${QUILL_MEASURE_BOOK:-}
if [ "${1:-}" = "--book" ]; then
    book=1
    shift
fi
build=$(cd "${1:-$root/build/release}" && pwd)

if [ -z "${QUILL_MEASURE_INSIDE:-}" ]; then
    if [ ! -x "$build/src/quill" ]; then
        echo "build the studio first: cmake --build $build --target quill" >&2
        exit 1
    fi
    bare_dir=$(mktemp -d)
    trap 'rm -rf "$bare_dir"' EXIT
    # shellcheck disable=SC2046
    g++ -std=c++17 -O2 -fPIC "$here/bare_window.cpp" -o "$bare_dir/bare_window" $(pkg-config --cflags --libs Qt6Widgets)
    if [ -n "$book" ]; then
        # shellcheck disable=SC2046
        g++ -std=c++17 -O2 -fPIC "$here/bare_editor.cpp" -o "$bare_dir/bare_editor" \
            $(pkg-config --cflags --libs Qt6Widgets)
    fi
    if [ -n "$book" ] && [ ! -x "$build/bench/quill_make_book" ]; then
        echo "build the book maker first: cmake --build $build --target quill_make_book" >&2
        exit 1
    fi
    QUILL_MEASURE_INSIDE=1 QUILL_BARE_WINDOW="$bare_dir/bare_window" QUILL_BARE_EDITOR="$bare_dir/bare_editor" \
        QUILL_MEASURE_BOOK="$book" xvfb-run -a -s "-screen 0 1366x768x24" "$0" "$build"
    exit $?
fi

# rollup <pid>: "rss file anon" in MB from smaps_rollup
rollup() {
    awk '/^Rss:/ {r=$2} /^Anonymous:/ {a=$2} END {printf "%.0f %.0f %.0f\n", r/1024, (r-a)/1024, a/1024}' \
        "/proc/$1/smaps_rollup"
}

# in_home <home> <program...>: runs a program with that home and its XDG folders
in_home() {
    local home=$1
    shift
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache \
        TMPDIR=$home QUILL_NO_KEYRING=1 "$@"
}

# measure <label> <home> <program...>; with QUILL_MEASURE_OPEN_BOOK set, the first book on the
# shelf is opened before sampling.
measure() {
    local name=$1 home=$2
    shift 2
    mkdir -p "$home"
    # Started through env, not in_home: a function sent to the background runs in a subshell of
    # its own, and $! must be the program itself, whose window xdotool finds by its pid.
    env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" TMPDIR="$home" QUILL_NO_KEYRING=1 "$@" >/dev/null 2>&1 &
    local pid=$!
    local window
    if ! window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -1); then
        echo "$name: no window within 30 s" >&2
        kill "$pid" 2>/dev/null || true
        return 1
    fi
    if [ -n "${QUILL_MEASURE_OPEN_BOOK:-}" ]; then
        # The shelf lists its books a moment after the window shows; the first cover sits at the
        # top left of the shelf's grid.
        sleep 4
        local shelf
        read -r shelf _ < <(rollup "$pid")
        xdotool mousemove --window "$window" "${QUILL_BOOK_X:-330}" "${QUILL_BOOK_Y:-230}" click 1
        sleep 8
        [ -n "${QUILL_MEASURE_SHOT:-}" ] && xwd -root -display "$DISPLAY" >"$QUILL_MEASURE_SHOT" 2>/dev/null
        # The click opened the book when the studio holds the chapter: its text alone is 2 MB in
        # the model and as much again in the text field, laid out many times that.
        local opened
        read -r opened _ < <(rollup "$pid")
        if [ $((opened - shelf)) -lt "${QUILL_MEASURE_OPEN_MIN_MB:-10}" ]; then
            echo "$name: the click did not open the book (resident $shelf MB before, $opened MB after)" >&2
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
            return 1
        fi
    fi
    local samples=() rss file anon
    for _ in 1 2 3 4 5; do
        sleep 3
        read -r rss file anon < <(rollup "$pid")
        samples+=("$rss $file $anon")
    done
    read -r rss file anon < <(printf '%s\n' "${samples[@]}" | sort -n | sed -n 3p)
    local engine=no gl=no charts=no media=no
    grep -q "libQt6WebEngine" "/proc/$pid/maps" && engine=yes
    grep -Eq "_dri\.so|libGLX_mesa|libEGL_mesa|libgallium" "/proc/$pid/maps" && gl=yes
    grep -q "libQt6Charts" "/proc/$pid/maps" && charts=yes
    grep -q "libQt6Multimedia" "/proc/$pid/maps" && media=yes
    printf "%-20s %4s MB (file %3s, anon %3s; samples %s)  WebEngine: %-3s OpenGL: %-3s Charts: %-3s Multimedia: %s\n" \
        "$name" "$rss" "$file" "$anon" "$(printf '%s ' "${samples[@]%% *}")" "$engine" "$gl" "$charts" "$media"
    if [ -n "${QUILL_MEASURE_DETAIL:-}" ]; then
        # The largest resident mappings, by file (or [heap]/anonymous).
        awk '/^[0-9a-f]+-[0-9a-f]+ / {name = ($6 == "" ? "[anon]" : $6)} /^Rss:/ {rss[name] += $2}
             END {for (n in rss) printf "    %7.1f MB  %s\n", rss[n] / 1024, n}' "/proc/$pid/smaps" |
            sort -rn | head -25
    fi
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
measure "bare window" "$home/bare" "$QUILL_BARE_WINDOW"
measure "studio, first start" "$home/studio" "$build/src/quill"
measure "studio, next start" "$home/studio" "$build/src/quill"
if [ -n "${QUILL_MEASURE_BOOK:-}" ]; then
    in_home "$home/studio" "$build/bench/quill_make_book" 1000000 "$home/chapter.txt" >/dev/null
    measure "bare editor, same text" "$home/bare" "$QUILL_BARE_EDITOR" "$home/chapter.txt"
    measure "bare plain editor" "$home/bare" "$QUILL_BARE_EDITOR" --plain "$home/chapter.txt"
    QUILL_MEASURE_OPEN_BOOK=1 measure "studio, 1M-char book" "$home/studio" "$build/src/quill"
fi
