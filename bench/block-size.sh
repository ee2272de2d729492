#!/usr/bin/env bash
# block-size.sh [MIB] [RUNS]: what bzip2's block size (-1 to -9, 100 to 900 KB) costs and gains
# for the installer. For three payloads of MIB MiB (default 32): text-like (C headers from
# /usr/include), random, and mixed (the two in alternating 256 KiB pieces), it compresses at
# every block size and times decompression in libbz2's small-memory mode, the mode the stub
# reads with (`bzip2 -ds` opens the stream the same way). Each run decodes every block size in
# turn; the figure is the median of RUNS (default 5) of the decoder's processor time, which
# other work on a shared machine disturbs less than the time on the clock. Prints each block
# size's decoding time and compressed size as ratios against -9.
set -euo pipefail
mib=${1:-32}
runs=${2:-5}
bytes=$((mib << 20))
levels="1 2 3 4 5 6 7 8 9"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# cat stops when head has enough.
{ find /usr/include -name '*.h' -type f -print0 | sort -z | xargs -0 cat 2>/dev/null || true; } | head -c "$bytes" > "$work/text"
[ "$(stat -c %s "$work/text")" -eq "$bytes" ] || { echo "block-size.sh: /usr/include holds less than $mib MiB" >&2; exit 1; }
head -c "$bytes" /dev/urandom > "$work/random"
for ((piece = 0; piece < mib * 4; piece += 2)); do
  dd if="$work/text" bs=256K skip="$piece" count=1 status=none
  dd if="$work/random" bs=256K skip=$((piece + 1)) count=1 status=none
done > "$work/mixed"

calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Processor seconds (user and system) of one decoding.
decode_seconds() {
  /usr/bin/time -f '%U %S' -o "$work/time" bzip2 -dcs "$1" > /dev/null
  awk '{ print $1 + $2 }' "$work/time"
}

printf '%-8s %5s %12s %8s %10s %8s\n' payload level bytes size decode_s time
for payload in text random mixed; do
  declare -A size=() seconds=()
  for level in $levels; do
    bzip2 -"$level" -c "$work/$payload" > "$work/$payload.$level.bz2"
    size[$level]=$(stat -c %s "$work/$payload.$level.bz2")
    : > "$work/$level.times"
  done
  for _ in $(seq 1 "$runs"); do
    for level in $levels; do decode_seconds "$work/$payload.$level.bz2" >> "$work/$level.times"; done
  done
  for level in $levels; do
    seconds[$level]=$(median < "$work/$level.times")
    rm "$work/$payload.$level.bz2"
  done
  for level in $levels; do
    printf '%-8s %5s %12d %8s %10.3f %8s\n' "$payload" "-$level" "${size[$level]}" \
      "$(calc "${size[$level]} / ${size[9]}")" "${seconds[$level]}" "$(calc "${seconds[$level]} / ${seconds[9]}")"
  done
done
