#!/usr/bin/env bash
# build.sh [BUILD_DIR]: installs what is missing, then configures and builds the native tools
# and tests and, through them, the Windows stub and tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath -m "${1:-$root/build}")

"$root/scripts/setup.sh" "$build_dir"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir"
