#!/usr/bin/env bash
# hostile_folder_test.sh BUILD_DIR: the example installer, built by `caskerel build`, meets an
# installation folder that a user prepared as a link into a folder of Windows' own (a POSIX
# symbolic link, which Wine shows as a reparse point, stands for a junction): at the folder
# itself and on its way. The installer refuses, names the folder and the reason, ends with
# status 1, and neither writes through the link nor enters the product in the list of installed
# programs. Runs inside the Wine environment of scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
name=hostile-folder
. "$root/tests/e2e/example_install.sh"

victim="$WINEPREFIX/drive_c/windows/system32/caskerel-victim"
rm -rf "$victim"
mkdir -p "$victim" "$installed/Tools"
echo original > "$victim/victim.dll"
ln -s "$victim" "$installed/Orbit"
ln -s "$victim" "$installed/Tools/Apps"

for install_dir in "$orbit" "$windows_installed\\Tools\\Apps\\Orbit"; do
  setup="$work/setup.exe"
  "$caskerel" -q build "$root/examples/caskerel.toml" -o "$setup" --install-dir "$install_dir"
  wine_reg delete "$example_entry" /f || true
  "$root/scripts/wine-run.sh" "$build/bin/drive-installer.exe" "Z:$setup" > "$work/drive-installer.txt" 2>/dev/null || true
  report=$(tr -d '\r' < "$work/drive-installer.txt")
  grep -qxF "Setup box: \`Orbit' could not be installed: the folder \`$install_dir' is reached through a link (a junction or symbolic link), which could lead anywhere." <<<"$report" ||
    fail "$install_dir: no refusal in
$report"
  grep -qx "Installer exit status: 1" <<<"$report" || fail "$install_dir: the installer did not end with status 1"
  [ "$(ls "$victim")" = victim.dll ] && [ "$(cat "$victim/victim.dll")" = original ] ||
    fail "$install_dir: the installer wrote through the link: $(ls "$victim")"
  ! wine_reg query "$example_entry" || fail "$install_dir: the refused installation was registered"
done
rm -rf "$victim"
echo "hostile-folder: refused both links"
