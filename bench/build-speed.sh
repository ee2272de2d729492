#!/usr/bin/env bash
# build-speed.sh [BUILD_DIR] [MIB] [RUNS]: times `caskerel build` with one thread and with one a
# core (-j 1, -j N) on a generated product of MIB MiB (default 64: half text, half random bytes,
# in a few hundred files) against `tar | bzip2 -9` on the same folder, the median of RUNS
# (default 3) taken in turns, and compares the sizes. Then it times each block's steps on one
# thread (block-timings) and works out what 4 and 8 cores would give, adding the rest of the
# build (walk, reading, start; -j 1's time less its blocks' steps) as if it were never
# overlapped; the figures worked out for 1 and N cores sit beside the measured ones as a check. Configure BUILD_DIR with
# -DCASKEREL_SANITIZE=OFF for numbers that mean something: the default build runs under
# AddressSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(realpath -m "${1:-$root/build}")
mib=${2:-64}
runs=${3:-3}
caskerel="$build_dir/bin/caskerel"
cores=$(nproc)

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
median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: > "$work/bzip2.times"; : > "$work/one.times"; : > "$work/all.times"
for _ in $(seq 1 "$runs"); do
  seconds sh -c "tar -C '$work' -cf - product | bzip2 -9 > '$work/product.tar.bz2'" >> "$work/bzip2.times"
  seconds "$caskerel" -q build "$work/caskerel.toml" -o "$work/one.exe" -j 1 >> "$work/one.times"
  seconds "$caskerel" -q build "$work/caskerel.toml" -o "$work/setup.exe" -j "$cores" >> "$work/all.times"
done
cmp -s "$work/one.exe" "$work/setup.exe" || { echo "build-speed.sh: -j 1 and -j $cores differ" >&2; exit 1; }
bzip2_time=$(median < "$work/bzip2.times")
one_time=$(median < "$work/one.times")
all_time=$(median < "$work/all.times")
verify_time=$(seconds "$caskerel" -q verify "$work/setup.exe")

content=$(du -sb --apparent-size "$work/product" | cut -f1)
installer=$(stat -c %s "$work/setup.exe")
stub=$(stat -c %s "$build_dir/bin/caskerel-stub.exe")
package=$((installer - stub))
tarball=$(stat -c %s "$work/product.tar.bz2")

# One thread's times for each block of the package's own stream.
tail -c +$((stub + 5)) "$work/setup.exe" | bzip2 -d | "$build_dir/bin/block-timings" 9 "$runs" > "$work/blocks"
block() { sed -n "s/^$1 //p" "$work/blocks"; }

row() { printf '%-28s %8.2f s %8.2f\n' "$1" "$2" "$(calc "$bzip2_time / $2")"; }
printf 'content                      %d bytes in %d files, %d blocks of 900 KB, %d cores\n' \
  "$content" "$files" "$(block blocks)" "$cores"
printf '%-28s %10s %8s\n' "median of $runs" time speed-up
row "tar | bzip2 -9" "$bzip2_time"
row "caskerel build -j 1" "$one_time"
row "caskerel build -j $cores" "$all_time"
printf 'one thread, every block      cut %.2f s, compress %.2f s, join %.2f s; longest block %.2f s\n' \
  "$(block cut)" "$(block compress)" "$(block join)" "$(block longest)"
rest=$(awk "BEGIN { r = $one_time - $(block threads1); print (r > 0 ? r : 0) }" </dev/null)
printf 'the rest of the build         %7.2f s\n' "$rest"
for threads in 1 2 4 8; do row "worked out for $threads cores" "$(calc "$(block "threads$threads") + $rest")"; done
printf 'caskerel verify              %8.2f s\n' "$verify_time"
printf 'sizes: package %d, installer %d, tar.bz2 %d bytes; package / tar.bz2 %.4f\n' \
  "$package" "$installer" "$tarball" "$(calc "$package / $tarball")"
