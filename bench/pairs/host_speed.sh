#!/bin/bash
# Times the same plain loops on each core, to see whether a run of quill_bench may start: the
# cores it is pinned to should read alike and at their fast speed. On a virtual machine one core can
# run slower than the others, and the whole machine slower while its host is busy; the load average
# shows neither.
#   bench/pairs/host_speed.sh [core ...]      (all cores by default)
# "py" adds ten million integers in python3 (it allocates as it goes, like most of the studio's
# work); "c" adds in registers. A core reading well above the others, or "py" well above its usual
# figure on this machine, is not quiet.
set -euo pipefail

cores=("$@")
if [ ${#cores[@]} -eq 0 ]; then
    mapfile -t cores < <(seq 0 $(($(nproc) - 1)))
fi

spin=$(mktemp -d)
trap 'rm -rf "$spin"' EXIT
cat >"$spin/spin.c" <<'EOF'
int main(void) {
    volatile unsigned long s = 0;
    for (unsigned long i = 0; i < 400000000UL; i++)
        s += i;
    return (int)(s & 1);
}
EOF
cc -O1 "$spin/spin.c" -o "$spin/spin"

seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null || true
    end=$(date +%s.%N)
    python3 -c "print(f'{$end - $start:.2f}')"
}

echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
for core in "${cores[@]}"; do
    py=$(seconds taskset -c "$core" python3 -c 's = 0
for i in range(10000000): s += i')
    c=$(seconds taskset -c "$core" "$spin/spin")
    echo "core $core  py ${py} s  c ${c} s"
done
