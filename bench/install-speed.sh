#!/usr/bin/env bash
# install-speed.sh [BUILD_DIR] [MIB]: installs a generated product of MIB MiB (default 64: half
# text, half random bytes) with the real stub under Wine, and compares the time from "Install"
# to "Completed" with native `bzip2 -ds` (the same small-memory decompressor) on the same data.
# The stub's own work (records, files, the progress bar, Wine's file system) is the difference.
# Seen on a 2-core machine with 32 MiB: ratio about 4.6, of which the redraw after every 32 KB
# chunk makes more than half (about 6 ms a redraw under Wine, which copies the window to the X
# server each time); without the redraws it was about 2.7.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(realpath -m "${1:-$root/build}")
mib=${2:-64}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/product"
seq -f "line %g of a text file that compresses well" 1 6000 > "$work/text"
for i in $(seq 1 $((mib * 4))); do
  if [ $((i % 2)) -eq 0 ]; then
    head -c 262144 /dev/urandom > "$work/product/blob$i.bin"
  else
    head -c 262144 "$work/text" > "$work/product/text$i.txt"
  fi
done
cat > "$work/caskerel.toml" <<'TOML'
product_name = "Bench"
install_dir = 'C:\caskerel-bench'
source = "product"
TOML
"$BUILD_DIR/bin/caskerel" -q build "$work/caskerel.toml" -o "$work/setup.exe"
tar -C "$work" -cf - product | bzip2 -9 > "$work/product.tar.bz2"

calc() { awk "BEGIN { print $1 }"; }
start=$(date +%s.%N)
bzip2 -ds < "$work/product.tar.bz2" > /dev/null
bzip2_ms=$(calc "($(date +%s.%N) - $start) * 1000")

. "$root/scripts/wine-env.sh"
trap 'rm -rf "$work"; wine_stop' EXIT
wine_start
rm -rf "$WINEPREFIX/drive_c/caskerel-bench"
install_ms=$("$root/scripts/wine-run.sh" "$BUILD_DIR/bin/drive-installer.exe" "Z:$work/setup.exe" "Z:$work/shot.png" |
  tr -d '\r' | sed -n 's/^Installation took \([0-9]*\) ms$/\1/p')
rm -rf "$WINEPREFIX/drive_c/caskerel-bench"

printf 'content                 %d MiB\n' "$mib"
printf 'stub install under Wine %8.0f ms  %6.1f MiB/s\n' "$install_ms" "$(calc "$mib * 1000 / $install_ms")"
printf 'native bzip2 -ds        %8.0f ms  %6.1f MiB/s\n' "$bzip2_ms" "$(calc "$mib * 1000 / $bzip2_ms")"
printf 'ratio install / bzip2   %8.2f\n' "$(calc "$install_ms / $bzip2_ms")"
