#!/usr/bin/env bash
# install-speed.sh [BUILD_DIR] [MIB] [ROUNDS]: how fast the real stub installs under Wine, on one
# core and on all (its process's affinity set with taskset), against native `bzip2 -ds` and
# `bzip2 -d` of the same stream and against NSIS (Debian's makensis, its 64-bit bzip2 stubs, solid
# and non-solid) with the same files. Three products of MIB MiB (default 64): text-like, random,
# and half of each; and, to tell decoding from the rest, the stub's reader decoding the package
# under Wine without making a file (decode-package.exe), on one core and on all. ROUNDS rounds
# (default 5) of everything, in turn, and the median of each. Then, for more cores than the
# machine has, each block's decoding timed on one thread with the fast and the small-memory
# decompressor (decoding-timings.exe) and laid out over 1, 2, 4 and 8 cores beside the
# installation's own work. Last, the installers' peak working set and private bytes for mixed
# products of 16 and 256 MiB (MEMORY_MIB, "" to skip), the stub on one core and on all.
#
# An installation is timed by time-installation.exe from the press of the install button to
# the moment the window says it has finished, watched from outside so that the installer runs
# as it would for a user. Run it by hand on a quiet machine, with nice: the table is markdown.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(realpath -m "${1:-$root/build}")
mib=${2:-64}
rounds=${3:-5}
memory_mib=${MEMORY_MIB-16 256}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Text with the statistics of prose: words of a fixed made-up vocabulary, common ones often;
# bzip2 shrinks it about 4 to 1. The same bytes every time.
make_text() {  # BYTES
  awk -v bytes="$1" 'BEGIN {
    srand(11)
    split("ka lo mi ne ru sa te vi do pe an or is un el ta co re", syllable, " ")
    for (w = 0; w < 3000; w++) {
      word = ""
      for (k = 1 + int(rand() * 3) + int(rand() * 2); k > 0; k--) word = word syllable[1 + int(rand() * 18)]
      vocabulary[w] = word
    }
    for (total = 0; total < bytes; total += length(line)) {
      line = vocabulary[int(3000 * rand() ^ 3)]
      for (k = 4 + int(rand() * 10); k > 1; k--) line = line " " vocabulary[int(3000 * rand() ^ 3)]
      line = substr(line ".\n", 1, bytes - total)
      printf "%s", line
    }
  }'
}

# A product of MIB MiB in files of 256 KiB, spread over 16 folders: text-like, random, or
# alternately one and the other.
make_product() {  # KIND MIB DIR
  local kind=$1 files=$(($2 * 4)) dir=$3 text_files=0
  case $kind in text) text_files=$files ;; mixed) text_files=$((files / 2)) ;; esac
  mkdir -p "$dir/pieces"
  make_text $((text_files * 262144)) | (cd "$dir/pieces" && split -b 262144 -a 5 -d - text)
  head -c $(((files - text_files) * 262144)) /dev/urandom | (cd "$dir/pieces" && split -b 262144 -a 5 -d - random)
  local i=0 n piece extension
  for n in $(seq -f %05g 0 $((files - 1))); do
    for piece in text random; do
      [ -f "$dir/pieces/$piece$n" ] || continue
      extension=bin; [ $piece = text ] && extension=txt
      mkdir -p "$dir/product/folder$((i % 16))"
      mv "$dir/pieces/$piece$n" "$dir/product/folder$((i % 16))/file$i.$extension"
      i=$((i + 1))
    done
  done
  rmdir "$dir/pieces"
}

# Where SETUP's package begins: its stub's PACKAGE_OFFSET, a little-endian number in the stub's
# .pkgoff section. caskerel build writes the product's resources into the stub, so the stub in
# an installer is not caskerel-stub.exe's size.
package_offset() {  # SETUP
  local bytes
  bytes=$(x86_64-w64-mingw32-objdump -s -j .pkgoff "$1" | awk '$1 ~ /^[0-9a-f]+$/ && NF > 1 { print $2; exit }')
  echo $((16#${bytes:6:2}${bytes:4:2}${bytes:2:2}${bytes:0:2}))
}

# setup.exe (caskerel), the package's bzip2 stream alone, and NSIS's solid and non-solid
# installers, all of DIR/product.
make_installers() {  # DIR
  local dir=$1
  cat > "$dir/caskerel.toml" <<'TOML'
product_name = "Bench"
install_dir = 'C:\caskerel-bench\caskerel'
source = "product"
TOML
  "$BUILD_DIR/bin/caskerel" -q build "$dir/caskerel.toml" -o "$dir/setup.exe"
  # The stream starts after the stub and package_total.
  tail -c +$(($(package_offset "$dir/setup.exe") + 5)) "$dir/setup.exe" > "$dir/stream.bz2"
  for solid in solid plain; do
    cat > "$dir/nsis-$solid.nsi" <<NSI
Unicode true
Target amd64-unicode
SetCompressor $([ $solid = solid ] && echo /SOLID) /FINAL bzip2
Name "Bench"
OutFile "nsis-$solid.exe"
InstallDir "C:\\caskerel-bench\\nsis"
RequestExecutionLevel user
Page directory
Page instfiles
Section
  SetOutPath "\$INSTDIR"
  File /r "product\\*"
SectionEnd
NSI
    (cd "$dir" && makensis -V1 "nsis-$solid.nsi" >/dev/null)
  done
}

cores=$(nproc)
# Runs a command on one core, or on all of them: CORES is 1 or all.
on_cores() {  # CORES COMMAND...
  if [ "$1" = 1 ]; then taskset -c 0 "${@:2}"; else "${@:2}"; fi
}

# Decompresses STREAM natively with bzip2 OPTION and prints the milliseconds it took.
decompression_ms() {  # OPTION STREAM
  local start end
  start=$(date +%s%N)
  bzip2 "$1" < "$2" > /dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

# Decodes SETUP's package under Wine as the stub does on CORES, without making a file, and prints
# the milliseconds it took; fails when the threads that decoded are not one a core.
decoding_ms() {  # CORES SETUP
  on_cores "$1" "$root/scripts/wine-run.sh" "$BUILD_DIR/bin/decode-package.exe" "Z:$2" \
    "$(package_offset "$2")" > "$work/decoded.txt" 2>&1 ||
    { cat "$work/decoded.txt" >&2; return 1; }
  local ms threads
  read -r ms threads < <(tr -d '\r' < "$work/decoded.txt")
  [ "$threads" = "$([ "$1" = 1 ] && echo 1 || echo "$cores")" ] ||
    { echo "install-speed: $2 decoded on $threads threads on $1 cores" >&2; return 1; }
  echo "$ms"
}

# Installs on CORES with time-installation.exe and prints "MS PEAK_WORKING_SET PRIVATE_BYTES".
# The installation goes afterwards, with the entry Caskerel's installer makes in the list of
# installed programs: the prefix is the tests' too, and they expect that list empty.
install_measured() {  # CORES caskerel|nsis SETUP
  rm -rf "$WINEPREFIX/drive_c/caskerel-bench"
  on_cores "$1" "$root/scripts/wine-run.sh" "$BUILD_DIR/bin/time-installation.exe" "$2" "Z:$3" \
    > "$work/measured.txt" 2>&1 || { cat "$work/measured.txt" >&2; return 1; }
  rm -rf "$WINEPREFIX/drive_c/caskerel-bench"
  if [ "$2" = caskerel ]; then
    "$root/scripts/wine-run.sh" reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Bench' /f \
      > /dev/null 2>&1
  fi
  tr -d '\r' < "$work/measured.txt"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
mib_of() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
cell() { awk -v ms="$1" -v base="$2" 'BEGIN { printf "%.0f ms (%.2f)", ms, ms / base }'; }

. "$root/scripts/wine-env.sh"
trap 'rm -rf "$work"; wine_stop' EXIT
wine_start

kinds=(text random mixed)
methods=(bzip2-ds bzip2-d stub-decoding-one stub-decoding caskerel-one caskerel nsis-solid nsis-plain)
for kind in "${kinds[@]}"; do
  echo "making the $kind product and its installers" >&2
  make_product "$kind" "$mib" "$work/$kind"
  make_installers "$work/$kind"
done

load_before=$(cut -d' ' -f1 /proc/loadavg)
for round in $(seq "$rounds"); do
  echo "round $round of $rounds" >&2
  for kind in "${kinds[@]}"; do
    d=$work/$kind
    decompression_ms -ds "$d/stream.bz2" >> "$d/bzip2-ds.ms"
    decompression_ms -d "$d/stream.bz2" >> "$d/bzip2-d.ms"
    decoding_ms 1 "$d/setup.exe" >> "$d/stub-decoding-one.ms"
    decoding_ms all "$d/setup.exe" >> "$d/stub-decoding.ms"
    install_measured 1 caskerel "$d/setup.exe" | cut -d' ' -f1 >> "$d/caskerel-one.ms"
    install_measured all caskerel "$d/setup.exe" | cut -d' ' -f1 >> "$d/caskerel.ms"
    install_measured all nsis "$d/nsis-solid.exe" | cut -d' ' -f1 >> "$d/nsis-solid.ms"
    install_measured all nsis "$d/nsis-plain.exe" | cut -d' ' -f1 >> "$d/nsis-plain.ms"
  done
done

size() { stat -c %s "$1"; }
echo
echo "$(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $cores cores, load average $load_before before" \
  "and $(cut -d' ' -f1 /proc/loadavg) after the rounds; $mib MiB products, median of $rounds runs;" \
  "in brackets: the time over bzip2 -ds's"
echo
printf '| | %s | %s | %s |\n|---|---|---|---|\n' "${kinds[@]}"
printf '| package stream | %s |\n' "$(for k in "${kinds[@]}"; do printf '%s MiB | ' "$(mib_of "$(size "$work/$k/stream.bz2")")"; done | sed 's/ | $//')"
declare -A label=([bzip2-ds]='native `bzip2 -ds`' [bzip2-d]='native `bzip2 -d`'
  [stub-decoding-one]="the stub's decoding alone under Wine, 1 core" [stub-decoding]="the stub's decoding alone under Wine, $cores cores"
  [caskerel-one]='Caskerel stub under Wine, 1 core' [caskerel]="Caskerel stub under Wine, $cores cores"
  [nsis-solid]='NSIS bzip2 solid under Wine' [nsis-plain]='NSIS bzip2 non-solid under Wine')
for method in "${methods[@]}"; do
  row="| ${label[$method]} |"
  for kind in "${kinds[@]}"; do
    row+=" $(cell "$(median < "$work/$kind/$method.ms")" "$(median < "$work/$kind/bzip2-ds.ms")") |"
  done
  echo "$row"
done
printf '| installer sizes: Caskerel, NSIS solid, NSIS non-solid | %s |\n' "$(for k in "${kinds[@]}"; do
  printf '%s, %s, %s MiB | ' "$(mib_of "$(size "$work/$k/setup.exe")")" "$(mib_of "$(size "$work/$k/nsis-solid.exe")")" \
    "$(mib_of "$(size "$work/$k/nsis-plain.exe")")"; done | sed 's/ | $//')"

echo
echo "Worked out from each block's decoding on one thread under Wine, beside the installation's own work"
echo "(the stub on 1 core less its decoding alone on 1 core); in brackets the time over bzip2 -ds's"
echo
printf '| | %s | %s | %s |\n|---|---|---|---|\n' "${kinds[@]}"
for kind in "${kinds[@]}"; do
  d=$work/$kind
  rest=$(awk -v i="$(median < "$d/caskerel-one.ms")" -v s="$(median < "$d/stub-decoding-one.ms")" 'BEGIN { print i - s }')
  "$root/scripts/wine-run.sh" "$BUILD_DIR/bin/decoding-timings.exe" "Z:$d/setup.exe" \
    "$(package_offset "$d/setup.exe")" "$rest" > "$work/timings.txt" 2>&1 ||
    { cat "$work/timings.txt" >&2; exit 1; }
  tr -d '\r' < "$work/timings.txt" > "$d/timings"
done
timing() { sed -n "s/^$2 //p" "$work/$1/timings"; }
printf '| blocks | %s |\n' "$(for k in "${kinds[@]}"; do printf '%s | ' "$(timing "$k" blocks)"; done | sed 's/ | $//')"
for mode in fast small; do
  row="| one thread's decoding of every block, $mode decompressor |"
  for kind in "${kinds[@]}"; do row+=" $(cell "$(timing "$kind" $mode)" "$(median < "$work/$kind/bzip2-ds.ms")") |"; done
  echo "$row"
done
for n in 1 2 4 8; do
  row="| the installation on $n core$([ "$n" = 1 ] || echo s), worked out |"
  for kind in "${kinds[@]}"; do row+=" $(cell "$(timing "$kind" "cores$n")" "$(median < "$work/$kind/bzip2-ds.ms")") |"; done
  echo "$row"
done

[ -n "$memory_mib" ] || exit 0
echo
echo "Peak working set / private bytes at the end of the installation (mixed products)"
echo
header="| |" rule="|---|"
for m in $memory_mib; do header+=" $m MiB |"; rule+="---|"; done
echo "$header"; echo "$rule"
declare -A memory
for m in $memory_mib; do
  echo "making the mixed product of $m MiB and its installers" >&2
  rm -rf "$work/memory"
  make_product mixed "$m" "$work/memory"
  make_installers "$work/memory"
  memory[caskerel-one,$m]=$(install_measured 1 caskerel "$work/memory/setup.exe")
  memory[caskerel,$m]=$(install_measured all caskerel "$work/memory/setup.exe")
  memory[nsis-solid,$m]=$(install_measured all nsis "$work/memory/nsis-solid.exe")
  memory[nsis-plain,$m]=$(install_measured all nsis "$work/memory/nsis-plain.exe")
done
for method in caskerel-one caskerel nsis-solid nsis-plain; do
  row="| ${label[$method]} |"
  for m in $memory_mib; do
    read -r _ peak private <<<"${memory[$method,$m]}"
    row+=" $(mib_of "$peak") / $(mib_of "$private") MiB |"
  done
  echo "$row"
done
