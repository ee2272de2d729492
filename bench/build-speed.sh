#!/usr/bin/env bash
# build-speed.sh [BUILD_DIR] [MIB]: times `caskerel build` on a generated product of MIB MiB
# (default 64: half text, half random bytes, in a few hundred files) against `tar | bzip2 -9`
# on the same folder, and prints the ratios. The tool's own work (walk, checks, records) is the
# difference; bzip2 is the floor. Configure with -DCASKEREL_SANITIZE=OFF for numbers that mean
# something: the default build runs under AddressSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath -m "${1:-$root/build}")
mib=${2:-64}
caskerel="$build_dir/bin/caskerel"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/product"
seq -f "line %g of a text file that compresses well" 1 6000 > "$work/text"
files=$((mib * 4))
for i in $(seq 1 "$files"); do
  folder="$work/product/part$((i % 16))"
  mkdir -p "$folder"
  if [ $((i % 2)) -eq 0 ]; then
    head -c 262144 /dev/urandom > "$folder/blob$i.bin"
  else
    head -c 262144 "$work/text" > "$folder/text$i.txt"
  fi
done
cat > "$work/caskerel.toml" <<TOML
product_name = "Bench"
install_dir = 'C:\\Bench'
source = "product"
TOML

calc() { awk "BEGIN { print $1 }"; }
seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N); calc "$end - $start"; }

build_time=$(seconds "$caskerel" -q build "$work/caskerel.toml" -o "$work/setup.exe")
bzip2_time=$(seconds sh -c "tar -C '$work' -cf - product | bzip2 -9 > '$work/product.tar.bz2'")
verify_time=$(seconds "$caskerel" -q verify "$work/setup.exe")
content=$(du -sb --apparent-size "$work/product" | cut -f1)
installer=$(stat -c %s "$work/setup.exe")
tarball=$(stat -c %s "$work/product.tar.bz2")

printf 'content            %d bytes in %d files\n' "$content" "$files"
printf 'caskerel build     %.2f s, %.1f MiB/s\n' "$build_time" "$(calc "$content / 1048576 / $build_time")"
printf 'tar | bzip2 -9     %.2f s\n' "$bzip2_time"
printf 'caskerel verify    %.2f s\n' "$verify_time"
printf 'build / bzip2 time %.2f\n' "$(calc "$build_time / $bzip2_time")"
printf 'installer / content size %.3f (tar.bz2: %.3f)\n' "$(calc "$installer / $content")" \
  "$(calc "$tarball / $content")"
