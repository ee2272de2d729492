#!/usr/bin/env bash
# build.sh [BUILD_DIR [TARGET...]]: installs what is missing, then configures and builds the
# targets, by default everything: the native tools and tests and, through them, the Windows stub
# and tests and the fuzz targets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath -m "${1:-$root/build}")

"$root/scripts/setup.sh" "$build_dir"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=("${@:2}")
cmake --build "$build_dir" ${targets[@]:+--target "${targets[@]}"}
