#!/usr/bin/env bash
# example_installer_test.sh BUILD_DIR: the example installer made by `caskerel build`, installed
# under Wine by drive-installer, holds what `caskerel extract` finds in it, caskerel's
# uninstaller among it, is entered in the list of installed programs, its shortcuts say what the
# manifest says, and its uninstall log reads as expected. The example grown to many blocks,
# compressed by several threads, installs as built too. Runs inside the Wine environment of
# scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
name=example
. "$root/tests/e2e/example_install.sh"

build_example "$work/setup.exe"
"$caskerel" -q extract "$work/setup.exe" "$work/expected"
install_example "$work/setup.exe"

diff -r --exclude=__uninst.dat "$work/expected" "$installed/Orbit" || fail "installed tree differs from the package"
same_code "$build/bin/caskerel-uninstall.exe" "$installed/Orbit/__uninst.exe" ||
  fail "__uninst.exe is not caskerel's uninstaller"
uninstall_string=$("$root/scripts/wine-run.sh" reg query "$example_entry" /v UninstallString 2>/dev/null |
  tr -d '\r' | sed -n 's/.*REG_SZ *//p')
[ "$uninstall_string" = "\"$orbit\\__uninst.exe\"" ] || fail "the installation is registered with $uninstall_string"

"$caskerel" log "$installed/Orbit/__uninst.dat" > "$work/log.txt"
diff "$root/tests/e2e/example_uninstall_log.txt" "$work/log.txt" || fail "uninstall log differs"

check_link() {  # LINK TARGET WORKING_DIR DESCRIPTION
  local info
  info=$(lnkinfo "$1") || fail "$1 is not a shortcut"
  grep -qF "Local path			: $2" <<<"$info" || fail "$1 does not point to $2"
  grep -qF "Working directory		: $3" <<<"$info" || fail "$1 does not start in $3"
  grep -qF "Description			: $4" <<<"$info" || fail "$1 is not described as $4"
}
check_link "$installed/Desktop/Orbit.lnk" 'C:\Program Files\Orbit\README.txt' 'C:\Program Files\Orbit' \
  'Read about Orbit'
check_link "$installed/Programs/Orbit/Orbit manual.lnk" 'C:\Program Files\Orbit\docs\manual.txt' \
  'C:\Program Files\Orbit\docs' 'The Orbit manual'

# 18 blocks of 100 KB, each 99981 bytes of libbz2's run-coded form: 1.31 MB of text, 0.3 MB of
# noise, the uninstaller's 31 KB, and 6 MB of zeros coded as 5 bytes a run of 259, 116 KB over
# two blocks.
large="$work/large"
cp -r "$root/examples/orbit" "$large"
seq -f "line %g of the star catalogue" 1 40000 > "$large/data/catalogue.txt"
head -c 300000 /dev/urandom > "$large/data/noise.bin"
head -c 6000000 /dev/zero > "$large/data/zeros.bin"
rm -rf "$installed/Orbit"
build_example "$work/large.exe" --source "$large" --block-size 1 -j 3
# bzip2 -tvv names each block it checks; the stream starts after the stub and package_total.
stream_start=$(($(package_offset "$work/large.exe") + 5))
blocks=$(tail -c +"$stream_start" "$work/large.exe" | bzip2 -tvv 2>&1 | grep -c 'huff+mtf' || true)
[ "$blocks" -eq 18 ] || fail "the large installer has $blocks blocks, not 18"
"$caskerel" -q extract "$work/large.exe" "$work/large-expected"
install_example "$work/large.exe"
diff -r --exclude=__uninst.dat "$work/large-expected" "$installed/Orbit" ||
  fail "the large installer's tree differs from its package"
echo "example installer: installed as built, and from many blocks compressed side by side"
