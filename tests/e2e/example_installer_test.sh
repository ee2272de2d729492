#!/usr/bin/env bash
# example_installer_test.sh BUILD_DIR: the example installer made by `caskerel build`, installed
# under Wine by drive-installer, holds what `caskerel extract` finds in it, caskerel's
# uninstaller among it, is entered in the list of installed programs, its shortcuts say what the
# manifest says, and its uninstall log reads as expected. Runs inside the Wine environment of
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
cmp -s "$build/bin/caskerel-uninstall.exe" "$installed/Orbit/__uninst.exe" || fail "__uninst.exe is not caskerel's uninstaller"
uninstall_string=$("$root/scripts/wine-run.sh" reg query "$example_entry" /v UninstallString 2>/dev/null |
  tr -d '\r' | sed -n 's/.*REG_SZ *//p')
[ "$uninstall_string" = "$orbit\\__uninst.exe" ] || fail "the installation is registered with $uninstall_string"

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
echo "example installer: installed as built"
