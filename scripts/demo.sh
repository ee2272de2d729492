#!/usr/bin/env bash
# demo.sh [BUILD_DIR]: builds what it runs, makes the example installer with `caskerel build`,
# installs it under Wine as a user would, and shows what was installed. Then it installs the
# example once more with 64 MiB of data added, long enough to be watched, and takes pictures of
# the window from the screen before, during and after that installation.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(realpath -m "${1:-$root/build}")

"$root/scripts/build.sh" "$BUILD_DIR" demo-programs >/dev/null
demo="$BUILD_DIR/demo"
mkdir -p "$demo"
"$BUILD_DIR/bin/caskerel" build "$root/examples/caskerel.toml" -o "$demo/setup.exe"
"$BUILD_DIR/bin/caskerel" list "$demo/setup.exe"
echo

rm -rf "$demo/larger" "$demo/pictures"
mkdir -p "$demo/pictures"
cp -r "$root/examples/orbit" "$demo/larger"
head -c $((64 << 20)) /dev/urandom > "$demo/larger/data/sample.bin"
"$BUILD_DIR/bin/caskerel" -q build "$root/examples/caskerel.toml" -o "$demo/larger-setup.exe" \
  --source "$demo/larger" --install-dir 'C:\caskerel-demo\Orbit'

# Takes the pictures that drive-installer asks for from the X display, as a user sees it, cut
# to the window, until the process PID ends.
take_pictures() {  # PID DIR
  local request left top width height
  while kill -0 "$1" 2>/dev/null; do
    for request in "$2"/*.request; do
      [ -f "$request" ] || continue
      read -r left top width height < "$request"
      xwd -root -silent | xwdtopnm 2>/dev/null |
        pnmcut -left "$left" -top "$top" -width "$width" -height "$height" |
        pnmtopng -compression 9 2>/dev/null > "${request%.request}.png"
      rm "$request"
    done
    sleep 0.02
  done
}

. "$root/scripts/wine-env.sh"
trap wine_stop EXIT
wine_start
# A fresh start for the example: what an earlier run installed goes first.
rm -rf "$WINEPREFIX/drive_c/Program Files/Orbit" "$WINEPREFIX/drive_c/caskerel-demo"
"$root/scripts/wine-run.sh" "$BUILD_DIR/bin/drive-installer.exe" "Z:$demo/setup.exe" | tr -d '\r'

"$root/scripts/wine-run.sh" "$BUILD_DIR/bin/drive-installer.exe" "Z:$demo/larger-setup.exe" "Z:$demo/pictures" \
  > "$demo/larger-install.txt" &
take_pictures $! "$demo/pictures"
wait $! || { cat "$demo/larger-install.txt"; exit 1; }
rm -rf "$WINEPREFIX/drive_c/caskerel-demo"
echo
echo "The window on this machine's screen before, during and after an installation:"
ls "$demo"/pictures/*.png
