#!/usr/bin/env bash
# uninstall_test.sh BUILD_DIR: the example built by `caskerel build`, installed under Wine and
# taken back by its own uninstaller, started as the list of installed programs starts it and
# through Wine's uninstaller program: the prefix's files and the list are as they were before,
# a file the user added stays with its folders, and nothing behind a symbolic link is touched.
# Runs inside the Wine environment of scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
name=uninstall
. "$root/tests/e2e/example_install.sh"

setup="$work/setup.exe"

# The user's shell folders are there before any installation.
mkdir -p "$installed/Desktop" "$installed/Programs"
build_example "$setup"

# 1. Installed, then removed by __uninst.exe as the list of installed programs starts it.
wine_reg delete "$example_entry" /f || true
snapshot before
install_example "$setup"
grep -qx 'Orbit|||Orbit' <<<"$(wine_list)" || fail "Wine's uninstaller does not list Orbit"
"$root/scripts/wine-run.sh" reg query "$example_entry" /v Publisher 2>/dev/null | grep -q 'Orbit Software' ||
  fail "the list of installed programs does not name Orbit's publisher"
expect "removal" "$(run_uninstaller yes "$orbit\\__uninst.exe")" "\
Notice box: Do you want to remove \`Orbit' from \`$orbit'?
Notice box: \`Orbit' has been removed from \`$orbit'.
Uninstaller window: not shown
Exit status: 0"
snapshot after
diff "$work/before-files.txt" "$work/after-files.txt" || fail "the prefix's files are not as before the installation"
cmp -s "$work/before-list.reg" "$work/after-list.reg" || fail "the list of installed programs is not as before"
[ -d "$installed/Desktop" ] || fail "the desktop folder went with the shortcut on it"

# 2. Removed through Wine's uninstaller program, which runs the registered UninstallString,
# after the user has added a file.
install_example "$setup"
echo "my own route" > "$installed/Orbit/data/maps/route.csv"
expect "removal through Wine's uninstaller" "$(run_uninstaller yes 'C:\windows\system32\uninstaller.exe' --remove Orbit | head -n 6)" "\
Notice box: Do you want to remove \`Orbit' from \`$orbit'?
Setup box: \`Orbit' was not removed completely from \`$orbit'. These remain:

$orbit\\data\\maps (holds files that were not installed)
$orbit\\data (holds files that were not installed)
$orbit (holds files that were not installed)"
expect "what the user added" "$(cd "$installed" && find . | LC_ALL=C sort)" "\
.
./Desktop
./Orbit
./Orbit/data
./Orbit/data/maps
./Orbit/data/maps/route.csv
./Programs"
[ -z "$(wine_list)" ] || fail "Wine's uninstaller still lists: $(wine_list)"

# 3. A folder and a file of the installation replaced by symbolic links to the user's own: the
# uninstaller does not remove through them. (Windows has junctions and symbolic links as reparse
# points; Wine shows a POSIX one to a folder as a reparse point and one to a file as the file.)
rm -rf "$installed/Orbit"
install_example "$setup"
victim="$work/victim"
mkdir -p "$victim/maps"
echo "keep" > "$victim/maps/earth.csv"
echo "keep" > "$victim/manual.txt"
rm -r "$installed/Orbit/data/maps" "$installed/Orbit/docs/manual.txt"
ln -s "$victim/maps" "$installed/Orbit/data/maps"
ln -s "$victim/manual.txt" "$installed/Orbit/docs/manual.txt"
expect "removal past links" "$(run_uninstaller yes "$orbit\\__uninst.exe")" "\
Notice box: Do you want to remove \`Orbit' from \`$orbit'?
Setup box: \`Orbit' was not removed completely from \`$orbit'. These remain:

$orbit\\docs\\manual.txt (refused: the path leads elsewhere)
$orbit\\docs (holds files that were not installed)
$orbit\\data\\maps\\earth.csv (refused: reached through a link)
$orbit\\data\\maps (refused: reached through a link)
$orbit\\data (holds files that were not installed)
$orbit (holds files that were not installed)
Uninstaller window: not shown
Exit status: 1"
[ "$(cat "$victim/maps/earth.csv" "$victim/manual.txt")" = "keep
keep" ] || fail "files behind the links were touched"
echo "uninstall: the prefix as before, the user's file kept, nothing removed through links"
