#!/usr/bin/env bash
# demo.sh [BUILD_DIR]: builds everything and shows the installer stub at work under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(realpath -m "${1:-$root/build}")
"$root/scripts/build.sh" "$BUILD_DIR"
echo "Built $BUILD_DIR/bin/caskerel-stub.exe ($(stat -c %s "$BUILD_DIR/bin/caskerel-stub.exe") bytes)."
