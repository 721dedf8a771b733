#!/usr/bin/env bash
# Records which of the studio's functions run from start-up to the idle shelf and writes
# src/start_order.ld, the linker script that places them together ahead of the rest of the code.
# The studio is run twice under valgrind's callgrind in a fresh home under Xvfb (the first start,
# which also fills the random-name database, and the next start), each time until its shelf has
# been idle for a while; the functions that ran in either are listed by their section names.
# Needs valgrind, xvfb-run, xdotool, python3 and an optimised build of the studio (its objects are
# compiled with one section per function).
#   scripts/record_start_order.sh [build folder, default build/release]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
studio=$build/src/quill
for tool in valgrind xvfb-run xdotool python3 nm; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -x "$studio" ] || { echo "build the studio first: cmake --build $build --target quill" >&2; exit 1; }

if [ -z "${QUILL_RECORD_INSIDE:-}" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    QUILL_RECORD_INSIDE=$work xvfb-run -a -s "-screen 0 1366x768x24" "$0" "$build"
    python3 - "$studio" "$root/src/start_order.ld" "$work"/profile.* <<'PY'
import re, subprocess, sys
studio, out, profiles = sys.argv[1], sys.argv[2], sys.argv[3:]
ran = set()
for profile in profiles:
    listing = subprocess.run(["callgrind_annotate", "--threshold=100", profile],
                             capture_output=True, text=True, check=True).stdout
    for line in listing.splitlines():
        m = re.match(r"\s*[\d,]+\s+(?:\(\s*[\d.]+%\)\s+)?\S*?:(.*) \[(.*)\]$", line)
        if m and m.group(2) == studio:
            ran.add(re.sub(r"'\d+$", "", m.group(1)))
# The shelf alone runs over a thousand; far fewer means a run stopped before it showed.
if len(ran) < 500:
    sys.exit("too few functions ran: the studio did not reach its idle shelf")
# Demangled names to addresses, addresses to the names the sections carry.
def symbols(demangle):
    args = ["nm", "--defined-only", "-S"] + (["-C"] if demangle else []) + [studio]
    for line in subprocess.run(args, capture_output=True, text=True, check=True).stdout.splitlines():
        parts = line.split(" ", 3)
        if len(parts) == 4 and parts[2] in "tTwW":
            yield int(parts[0], 16), parts[3]
addresses = {address for address, name in symbols(True) if name in ran}
sections = sorted((address, name) for address, name in symbols(False) if address in addresses)
with open(out, "w") as f:
    f.write("/* The studio's functions that run from start-up to the idle shelf, placed together ahead\n"
            "   of the rest of the code. Made by scripts/record_start_order.sh; a function missing from\n"
            "   the list only lands among the rest. */\nSECTIONS\n{\n  .text.start_order : {\n")
    seen = set()
    for _, name in sections:
        if name not in seen:
            seen.add(name)
            f.write("    *(.text.%s)\n" % name)
    f.write("  }\n}\nINSERT BEFORE .text;\n")
print("%d functions ran, %d sections listed in %s" % (len(ran), len(seen), out))
PY
    exit 0
fi

work=$QUILL_RECORD_INSIDE
home=$work/home
mkdir -p "$home"
# cpu_ticks <pid>: user and system time the process used so far, in clock ticks (1/100 s)
cpu_ticks() {
    awk '{print $14 + $15}' "/proc/$1/stat"
}

# run <name>: one start under callgrind, until the shelf has been idle for a while
run() {
    env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" TMPDIR="$home" QUILL_NO_KEYRING=1 \
        valgrind --tool=callgrind --callgrind-out-file="$work/profile.$1.%p" "$studio" >/dev/null 2>&1 &
    local pid=$!
    if ! timeout 300 xdotool search --sync --onlyvisible --pid "$pid" >/dev/null 2>&1; then
        echo "$1: no window within 300 s" >&2
        kill "$pid" 2>/dev/null || true
        exit 1
    fi
    # Idle: the program used less than a tenth of a second of CPU over five seconds (valgrind's
    # start takes long and varies, so a fixed wait could stop it half-way).
    local before now waited=0
    before=$(cpu_ticks "$pid")
    while [ "$waited" -lt 300 ]; do
        sleep 5
        waited=$((waited + 5))
        now=$(cpu_ticks "$pid")
        [ $((now - before)) -lt 10 ] && break
        before=$now
    done
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}
run first
run next
