#!/usr/bin/env bash
# Records which of the studio's functions run from start-up to the idle shelf, and then to a book
# open in the editor, and writes src/start_order.ld, the linker script that places them together
# ahead of the rest of the code: the idle path first, the book path after it.
# The studio is run under valgrind's callgrind in a fresh home under Xvfb: the first start (which
# also fills the random-name database) and the next start, each until its shelf has been idle for a
# while, and then a start that opens a book with a long chapter (made by quill_make_book) from the
# shelf and waits until the editor is idle. The functions that ran are listed by their section names.
# Needs valgrind, xvfb-run, xdotool, python3 and an optimised build of the studio and the book maker
# (its objects are compiled with one section per function).
#   scripts/record_start_order.sh [build folder, default build/release]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
studio=$build/src/quill
for tool in valgrind xvfb-run xdotool python3 nm; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -x "$studio" ] || { echo "build the studio first: cmake --build $build --target quill" >&2; exit 1; }
[ -x "$build/bench/quill_make_book" ] ||
    { echo "build the book maker first: cmake --build $build --target quill_make_book" >&2; exit 1; }

if [ -z "${QUILL_RECORD_INSIDE:-}" ]; then
    work=$(mktemp -d)
    list=$root/src/start_order.ld
    cp "$list" "$work/kept.ld"
    # A failed recording leaves the list as it was (the next build links with it again).
    trap 'cmp -s "$work/kept.ld" "$list" || cp "$work/kept.ld" "$list"; rm -rf "$work"' EXIT
    # Callgrind names only the functions it finds in .text, so the studio it runs is linked
    # without the order; it is linked with the new one at the end.
    printf '/* Empty while scripts/record_start_order.sh records the list. */\n%s\n' \
        "SECTIONS { .text.start_order : { } } INSERT BEFORE .text;" >"$list"
    cmake --build "$build" --target quill quill_make_book
    QUILL_RECORD_INSIDE=$work xvfb-run -a -s "-screen 0 1366x768x24" "$0" "$build"
    python3 - "$studio" "$list" "$work"/profile.* <<'PY'
import re, subprocess, sys
studio, out, profiles = sys.argv[1], sys.argv[2], sys.argv[3:]
def functions(profile):
    listing = subprocess.run(["callgrind_annotate", "--threshold=100", profile],
                             capture_output=True, text=True, check=True).stdout
    for line in listing.splitlines():
        m = re.match(r"\s*[\d,]+\s+(?:\(\s*[\d.]+%\)\s+)?\S*?:(.*) \[(.*)\]$", line)
        if m and m.group(2) == studio:
            yield re.sub(r"'\d+$", "", m.group(1))
idle, book = set(), set()
for profile in profiles:
    (book if "/profile.book." in profile else idle).update(functions(profile))
book -= idle
# The shelf alone runs over a thousand, the editor some hundreds more; far fewer means a run
# stopped before the shelf or the editor showed.
if len(idle) < 500:
    sys.exit("too few functions ran: the studio did not reach its idle shelf")
if len(book) < 200:
    sys.exit("too few functions ran: the book did not open in the editor")
# Demangled names to addresses, addresses to the names the sections carry.
def symbols(demangle):
    args = ["nm", "--defined-only", "-S"] + (["-C"] if demangle else []) + [studio]
    for line in subprocess.run(args, capture_output=True, text=True, check=True).stdout.splitlines():
        parts = line.split(" ", 3)
        if len(parts) == 4 and parts[2] in "tTwW":
            yield int(parts[0], 16), parts[3]
def sections(ran):
    addresses = {address for address, name in symbols(True) if name in ran}
    return sorted((address, name) for address, name in symbols(False) if address in addresses)
with open(out, "w") as f:
    f.write("/* The studio's functions that run from start-up to the idle shelf, and after them those that\n"
            "   run when a book opens in the editor, placed together ahead of the rest of the code. Made\n"
            "   by scripts/record_start_order.sh; a function missing from the list only lands among the\n"
            "   rest. */\nSECTIONS\n{\n  .text.start_order : {\n")
    seen = set()
    for path in (idle, book):
        for _, name in sections(path):
            if name not in seen:
                seen.add(name)
                f.write("    *(.text.%s)\n" % name)
    f.write("  }\n}\nINSERT BEFORE .text;\n")
print("%d + %d functions ran, %d sections listed in %s" % (len(idle), len(book), len(seen), out))
PY
    cp "$list" "$work/kept.ld"
    cmake --build "$build" --target quill
    exit 0
fi

work=$QUILL_RECORD_INSIDE
home=$work/home
mkdir -p "$home"
# cpu_ticks <pid>: user and system time the process used so far, in clock ticks (1/100 s)
cpu_ticks() {
    awk '{print $14 + $15}' "/proc/$1/stat"
}

# wait_idle <pid>: until the program used less than a tenth of a second of CPU over five seconds
# (valgrind's start takes long and varies, so a fixed wait could stop it half-way)
wait_idle() {
    local before now waited=0
    before=$(cpu_ticks "$1")
    while [ "$waited" -lt 300 ]; do
        sleep 5
        waited=$((waited + 5))
        now=$(cpu_ticks "$1")
        [ $((now - before)) -lt 10 ] && break
        before=$now
    done
}

# run <name> [open]: one start under callgrind, until the shelf has been idle for a while; with
# "open", the first book on the shelf is then opened and the editor left until it is idle too
run() {
    env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" TMPDIR="$home" QUILL_NO_KEYRING=1 \
        valgrind --tool=callgrind --callgrind-out-file="$work/profile.$1.%p" "$studio" >/dev/null 2>&1 &
    local pid=$!
    local window
    if ! window=$(timeout 300 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -1); then
        echo "$1: no window within 300 s" >&2
        kill "$pid" 2>/dev/null || true
        exit 1
    fi
    wait_idle "$pid"
    if [ "${2:-}" = open ]; then
        # The first cover sits at the top left of the shelf's grid.
        xdotool mousemove --window "$window" 330 230 click 1
        wait_idle "$pid"
    fi
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}
run first
run next
# A chapter above the length the editor shows as a whole, so that path is recorded too.
env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" TMPDIR="$home" QUILL_NO_KEYRING=1 \
    "$build/bench/quill_make_book" 300000 >/dev/null
run book open
