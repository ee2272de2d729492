#!/usr/bin/env bash
# test.sh [BUILD_DIR]: builds everything and runs every test: the native unit tests and the
# Windows end-to-end tests under Wine, in a private X server and Wine prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(realpath -m "${1:-$root/build}")

"$root/scripts/build.sh" "$BUILD_DIR"
. "$root/scripts/wine-env.sh"
trap wine_stop EXIT
wine_start
ctest --test-dir "$BUILD_DIR" --output-on-failure
