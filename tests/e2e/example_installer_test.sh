#!/usr/bin/env bash
# example_installer_test.sh BUILD_DIR: the example installer made by `caskerel build`, installed
# under Wine by drive-installer, holds what `caskerel extract` finds in it, its shortcuts say
# what the manifest says, and its uninstall log reads as expected. The example grown to many
# blocks, compressed by several threads, installs as built too. Runs inside the Wine
# environment of scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
caskerel="$build/bin/caskerel"
work="$build/example-test"
installed="$WINEPREFIX/drive_c/caskerel-e2e/example"
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work" "$installed" "$WINEPREFIX/drive_c/caskerel-e2e/example-large"
mkdir -p "$work"
"$caskerel" -q build "$root/examples/caskerel.toml" -o "$work/setup.exe" --install-dir 'C:\caskerel-e2e\example\Orbit'
"$caskerel" -q extract "$work/setup.exe" "$work/expected"

# The shortcuts go to known folders for the test; the user's own are put back afterwards.
# "Shell Folders" is what the installer reads; the shell rewrites it from "User Shell Folders"
# whenever it looks a folder up, so both are set.
explorer='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer'
wine_reg() { "$root/scripts/wine-run.sh" reg "$@" >/dev/null 2>&1; }
wine_reg export "$explorer" "Z:$work/explorer.reg" /y
trap 'wine_reg import "Z:$work/explorer.reg"' EXIT
for key in 'Shell Folders' 'User Shell Folders'; do
  wine_reg add "$explorer\\$key" /v Desktop /d 'C:\caskerel-e2e\example\Desktop' /f
  wine_reg add "$explorer\\$key" /v Programs /d 'C:\caskerel-e2e\example\Programs' /f
done

"$root/scripts/wine-run.sh" "$build/bin/drive-installer.exe" "Z:$work/setup.exe" "Z:$work/installing.png" \
  > "$work/drive-installer.txt" || fail "drive-installer: $(cat "$work/drive-installer.txt")"
grep -q "Installer exit status: 0" "$work/drive-installer.txt" || fail "installer did not end with status 0"

diff -r --exclude=__uninst.dat "$work/expected" "$installed/Orbit" || fail "installed tree differs from the package"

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

# 18 blocks of 100 KB: text, noise, and a run of zeros over two of them.
large="$work/large"
cp -r "$root/examples/orbit" "$large"
seq -f "line %g of the star catalogue" 1 40000 > "$large/data/catalogue.txt"
head -c 300000 /dev/urandom > "$large/data/noise.bin"
head -c 6000000 /dev/zero > "$large/data/zeros.bin"
"$caskerel" -q build "$root/examples/caskerel.toml" -o "$work/large.exe" --source "$large" \
  --install-dir 'C:\caskerel-e2e\example-large\Orbit' --block-size 1 -j 3
"$caskerel" -q extract "$work/large.exe" "$work/large-expected"
"$root/scripts/wine-run.sh" "$build/bin/drive-installer.exe" "Z:$work/large.exe" "Z:$work/large-installing.png" \
  > "$work/large-drive-installer.txt" || fail "drive-installer: $(cat "$work/large-drive-installer.txt")"
grep -q "Installer exit status: 0" "$work/large-drive-installer.txt" || fail "the large installer did not end with status 0"
diff -r --exclude=__uninst.dat "$work/large-expected" "$WINEPREFIX/drive_c/caskerel-e2e/example-large/Orbit" ||
  fail "the large installer's tree differs from its package"
echo "example installer: installed as built, and from many blocks compressed side by side"
