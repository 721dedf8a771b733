#!/usr/bin/env bash
# The studio in a writing room whose other member floods it, under one Xvfb: resident memory before
# and after each flood, and how long the UI thread kept an author waiting meanwhile (quill_ui_probe:
# a question to the owner of the clipboard every 5 ms, answered from the UI thread's event loop; the
# studio owns it after a word of the chat field is copied). The room's chat is open on screen.
# Floods, one after another in the same studio:
#   - 110 lines of 100,000 characters at once;
#   - 2,000 short lines, 100 a second;
#   - 50,000 room-list notices within 5 s;
#   - 1,000,000 WebSocket pings at once;
#   - 20,000 device checks (2005) within 5 s, and how many checks the studio sent the server;
#   - 5,000 urges to start (2001) within 5 s;
#   - 5,000 refusals (1009) within 5 s, cycling through 17 texts;
#   - the room's seats raised to 100,000, 300 members joining one by one and then changing between
#     ready and not: 1,500 room updates within 15 s (the room is as it was after);
#   - 300,000 unsolicited WebSocket pongs, 30,000 a second.
# Every flood is bounded in count and time; the whole run takes some five minutes.
# The fake server with the room is quill_room_flood (bench/room_flood/room_flood.cpp); the studio
# signs in with a login stored in its sandbox home and takes its seat back quietly at start.
#   bench/room_flood/measure.sh [build folder, default build/release]
# QUILL_MEASURE_SHOTS=<folder> keeps a picture of the screen after each flood.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)

if [ -z "${QUILL_MEASURE_INSIDE:-}" ]; then
    for exe in src/quill bench/quill_room_flood bench/quill_ui_probe; do
        if [ ! -x "$build/$exe" ]; then
            echo "build it first: cmake --build $build --target quill quill_room_flood quill_ui_probe" >&2
            exit 1
        fi
    done
    QUILL_MEASURE_INSIDE=1 xvfb-run -a -s "-screen 0 1366x768x24" "$0" "$build"
    exit $?
fi

work=$(mktemp -d)
home=$work/home
mkdir -p "$home"
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
port=$(free_port)
socket_port=$(free_port)
export QUILL_SIGN_KEY=0123456789abcdef0123456789abcdef
export QUILL_API_BASE_URL=http://127.0.0.1:$port
export QUILL_SOCKET_URL=ws://127.0.0.1:$socket_port/chat
in_home() {
    env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" TMPDIR="$home" QUILL_NO_KEYRING=1 "$@"
}

coproc SERVER { "$build/bench/quill_room_flood" serve "$port" "$socket_port" 2>"$work/server.log"; }
server_pid=$SERVER_PID
studio_pid=
cleanup() {
    [ -n "$studio_pid" ] && kill "$studio_pid" 2>/dev/null || true
    kill "$server_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# answer <prefix>: the server's next line, which must start with the prefix
answer() {
    local line
    if ! IFS= read -r -t 120 line <&"${SERVER[0]}"; then
        echo "no answer from the room server" >&2
        exit 1
    fi
    case $line in
    "$1"*) echo "${line#"$1"}" ;;
    *)
        echo "unexpected answer: $line" >&2
        exit 1
        ;;
    esac
}
answer "ready " >/dev/null
device=$(in_home "$build/bench/quill_room_flood" device)
echo "login $device" >&"${SERVER[1]}"
token=$(answer "token ")
room=$(answer "room ")
in_home "$build/bench/quill_room_flood" seed "$token" >/dev/null

env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" TMPDIR="$home" QUILL_NO_KEYRING=1 "$build/src/quill" >"$work/studio.log" 2>&1 &
studio_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$studio_pid" | head -1)
# The lobby finds the seat on this device and takes it back; the floating entry then stands on
# the left edge, 65 % down the window, and a tap on it opens the room's chat.
sleep 8
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" 25 $((HEIGHT * 65 / 100 + 25)) click 1
sleep 3
# The chat dialog stands in the middle of the window, its message field near its foot: a word typed
# there and copied makes the studio the clipboard's owner, whom quill_ui_probe asks.
xdotool mousemove --window "$window" $((WIDTH / 2 - 80)) $((HEIGHT / 2 + 245)) click 1
xdotool type --delay 50 quill
xdotool key ctrl+a ctrl+c
sleep 1

rss() { awk '/^VmRSS:/ {printf "%.0f", $2 / 1024}' "/proc/$studio_pid/status"; }
shot() {
    [ -n "${QUILL_MEASURE_SHOTS:-}" ] || return 0
    mkdir -p "$QUILL_MEASURE_SHOTS"
    xwd -root -silent | convert xwd:- "$QUILL_MEASURE_SHOTS/${1//[^0-9a-zA-Z]/_}.png"
}
# flood <name> <seconds watched> <command>: resident memory before, at its highest while watched,
# and at the end; and the UI thread's waits (quill_ui_probe).
flood() {
    local name=$1 seconds=$2 command=$3 before after peak=0 now
    before=$(rss)
    "$build/bench/quill_ui_probe" "$seconds" >"$work/ping.txt" 2>&1 &
    local ping=$!
    echo "$command" >&"${SERVER[1]}"
    local reply
    reply=$(answer "")
    if [ "${reply#done }" = "$reply" ]; then
        wait "$ping" || true
        echo "$name: not run ($reply)"
        return
    fi
    for _ in $(seq "$seconds"); do
        now=$(rss)
        [ "$now" -gt "$peak" ] && peak=$now
        sleep 1
    done
    wait "$ping" || true
    after=$(rss)
    echo "$name: RSS $before -> $after MB (highest $peak MB); UI waits: $(head -1 "$work/ping.txt")"
    shot "$name"
}
echo "room $room, studio pid $studio_pid, RSS in the room with the chat open: $(rss) MB"
shot opened
flood "110 lines of 100,000 characters" 30 "chats 110 100000 0"
flood "2,000 short lines at 100/s" 30 "chats 2000 10 10"
echo "count /app/room/activeRoom" >&"${SERVER[1]}"
loads=$(answer "count ")
flood "50,000 room-list notices in 5 s" 30 "notices 50000 5000"
echo "count /app/room/activeRoom" >&"${SERVER[1]}"
echo "lobby loads (unfinished-room queries) for the 50,000 notices: $(($(answer "count ") - loads))"
flood "1,000,000 WebSocket pings at once" 30 "pings 1000000"
echo "count /app/device/check" >&"${SERVER[1]}"
checks=$(answer "count ")
flood "20,000 device checks in 5 s" 20 "checks 20000 5000"
echo "count /app/device/check" >&"${SERVER[1]}"
echo "device checks sent to the server for the 20,000: $(($(answer "count ") - checks))"
flood "5,000 urges in 5 s" 20 "urges 5000 5000"
flood "5,000 refusals (17 texts) in 5 s" 20 "refusals 5000 5000"
flood "100,000 seats, 300 members joining, 1,500 updates in 15 s" 25 "seats 100000 300 1500 15000"
flood "300,000 pongs at 30,000/s" 20 "pongs 300000 30000"
kill -0 "$studio_pid" 2>/dev/null || echo "the studio has gone" >&2
# What the studio's realtime line went through (lost lines, time-outs, a ping flood left).
echo "realtime line: $(grep -o 'websocket\.[^,:，0-9]*' "$work/studio.log" | sort | uniq -c | sed 's/^ *//' | paste -sd ';')"
