#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each over its seed corpus for a bounded number of
# inputs. Extra arguments go to ctest. For an open-ended session run a target by hand, e.g.
#   build/fuzz/packet_decode_fuzzer -max_total_time=600 <a scratch copy of fuzz/corpus/packet_decode>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build"
cd "$build"
ctest --output-on-failure "$@"
