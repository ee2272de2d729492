#!/usr/bin/env bash
# build-speed.sh [BUILD_DIR] [MIB] [RUNS]: times `caskerel build` with one thread and with one a
# core (-j 1, -j N) on a generated product of MIB MiB (default 64: half text, half random bytes,
# in a few hundred files) against `tar | bzip2 -9` on the same folder and against `bzip2 -9` of
# the package's own content (the same bytes that build compresses: what one core can do), all
# at bzip2's largest block size, and compares the sizes. Each figure is the median of RUNS
# (default 3), taken in turns, of the time on the clock and of the processor time.
#
# On a machine that others share, the clock says little (and Linux gives each session its share
# of the processors, however many threads it runs), so build's speed on 1, 2, 4 and 8 cores is
# also worked out from processor times: in each turn block-timings times each block's steps on
# one thread, and the rest of the build (walk, reading, start) is -j 1's processor time less
# its blocks' steps, counted as never overlapped. On a quiet machine the figures for 1 and N
# cores can be set beside the measured ones as a check. Configure BUILD_DIR with -DCASKEREL_SANITIZE=OFF for numbers
# that mean something: the default build runs under AddressSanitizer.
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
files=$((mib * 4))
for i in $(seq 1 "$files"); do
  folder="$work/product/part$((i % 16))"
  mkdir -p "$folder"
  if [ $((i % 2)) -eq 0 ]; then
    head -c 262144 /dev/urandom > "$folder/blob$i.bin"
  else
    seq -f "line %g of a text file that compresses well" $((i * 6000)) $((i * 6000 + 5999)) > "$work/text"
    head -c 262144 "$work/text" > "$folder/text$i.txt"
  fi
done
cat > "$work/caskerel.toml" <<TOML
product_name = "Bench"
install_dir = 'C:\\Bench'
source = "product"
TOML

calc() { awk "BEGIN { print $1 }"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Runs a command and appends its clock and processor seconds to NAME.clock and NAME.cpu.
timed() {
  local name=$1
  shift
  /usr/bin/time -f '%e %U %S' -o "$work/time" "$@" >/dev/null
  awk '{ print $1 }' "$work/time" >> "$work/$name.clock"
  awk '{ print $2 + $3 }' "$work/time" >> "$work/$name.cpu"
}

stub=$(stat -c %s "$build_dir/bin/caskerel-stub.exe")
# Without the uninstaller, the package holds what the tar holds.
build=("$caskerel" -q build "$work/caskerel.toml" --block-size 9 --no-uninstaller)
"${build[@]}" -o "$work/setup.exe"
tail -c +$((stub + 5)) "$work/setup.exe" | bzip2 -d > "$work/content"

# One thread's processor times for each block of the package's own stream, in the same turns.
block_timings() {
  "$build_dir/bin/block-timings" 9 1 < "$work/content" > "$work/blocks"
  for key in cut compress join longest threads1 threads2 threads4 threads8; do
    sed -n "s/^$key //p" "$work/blocks" >> "$work/$key.cpu"
  done
  # The rest of the build: -j 1's processor time less its blocks' steps.
  awk "BEGIN { r = $(tail -1 "$work/one.cpu") - $(tail -1 "$work/threads1.cpu"); print (r > 0 ? r : 0) }" \
    </dev/null >> "$work/rest.cpu"
  for threads in 1 2 4 8; do
    calc "$(tail -1 "$work/threads$threads.cpu") + $(tail -1 "$work/rest.cpu")" >> "$work/cores$threads.cpu"
  done
}

load_before=$(cut -d' ' -f1 /proc/loadavg)
for _ in $(seq 1 "$runs"); do
  timed bzip2 sh -c "tar -C '$work' -cf - product | bzip2 -9 > '$work/product.tar.bz2'"
  timed same sh -c "bzip2 -9 < '$work/content' > '$work/content.bz2'"
  timed one "${build[@]}" -o "$work/one.exe" -j 1
  timed all "${build[@]}" -o "$work/setup.exe" -j "$cores"
  block_timings
done
load_after=$(cut -d' ' -f1 /proc/loadavg)
cmp -s "$work/one.exe" "$work/setup.exe" || { echo "build-speed.sh: -j 1 and -j $cores differ" >&2; exit 1; }
timed verify "$caskerel" -q verify "$work/setup.exe"

content=$(du -sb --apparent-size "$work/product" | cut -f1)
installer=$(stat -c %s "$work/setup.exe")
package=$((installer - stub))
tarball=$(stat -c %s "$work/product.tar.bz2")

clock() { median < "$work/$1.clock"; }
cpu() { median < "$work/$1.cpu"; }
printf 'content %d bytes in %d files, %d blocks of 900 KB; %d cores, load average %s before, %s after\n' \
  "$content" "$files" "$(sed -n 's/^blocks //p' "$work/blocks")" "$cores" "$load_before" "$load_after"
printf '%-30s %8s %8s  %s\n' "median of $runs" "clock s" "cpu s" "speed-up over tar | bzip2 -9"
row() { printf '%-30s %8.2f %8.2f %9.2f\n' "$1" "$2" "$3" "$(calc "$(clock bzip2) / $2")"; }
row "tar | bzip2 -9" "$(clock bzip2)" "$(cpu bzip2)"
row "bzip2 -9 of the same content" "$(clock same)" "$(cpu same)"
row "caskerel build -j 1" "$(clock one)" "$(cpu one)"
row "caskerel build -j $cores" "$(clock all)" "$(cpu all)"
printf '%-30s %8.2f %8.2f\n' "caskerel verify" "$(clock verify)" "$(cpu verify)"

printf '\nworked out from processor times (median of %d), against tar | bzip2 -9 and bzip2 -9 of the same content:\n' "$runs"
printf 'one thread: cut %.2f s, compress %.2f s, join %.2f s (longest block %.2f s); the rest %.2f s\n' \
  "$(cpu cut)" "$(cpu compress)" "$(cpu join)" "$(cpu longest)" "$(cpu rest)"
for threads in 1 2 4 8; do
  t=$(cpu "cores$threads")
  printf '%-30s %8.2f %8s %9.2f %6.2f\n' "caskerel build on $threads cores" "$t" "" "$(calc "$(cpu bzip2) / $t")" \
    "$(calc "$(cpu same) / $t")"
done

printf '\nsizes: package %d, installer %d, tar.bz2 %d bytes; package / tar.bz2 %.4f\n' \
  "$package" "$installer" "$tarball" "$(calc "$package / $tarball")"
