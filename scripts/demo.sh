#!/usr/bin/env bash
# demo.sh [BUILD_DIR]: builds everything, makes the example installer with `caskerel build`,
# installs it under Wine as a user would, and shows what was installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(realpath -m "${1:-$root/build}")

"$root/scripts/build.sh" "$BUILD_DIR" >/dev/null
demo="$BUILD_DIR/demo"
mkdir -p "$demo"
"$BUILD_DIR/bin/caskerel" build "$root/examples/caskerel.toml" -o "$demo/setup.exe"
"$BUILD_DIR/bin/caskerel" list "$demo/setup.exe"
echo

. "$root/scripts/wine-env.sh"
trap wine_stop EXIT
wine_start
# A fresh start for the example: what an earlier run installed goes first.
rm -rf "$WINEPREFIX/drive_c/Program Files/Orbit"
"$root/scripts/wine-run.sh" "$BUILD_DIR/bin/drive-installer.exe" "Z:$demo/setup.exe" "Z:$demo/installing.png" |
  tr -d '\r'
echo
echo "Screenshot on this machine: $demo/installing.png"
