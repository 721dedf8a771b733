#!/usr/bin/env bash
# Builds the studio (release) and starts it. Extra arguments are passed to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/bootstrap.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" --target quill quill_fake_server
exec "$root/build/release/src/quill" "$@"
