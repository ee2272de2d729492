#!/usr/bin/env bash
# upgrade_test.sh BUILD_DIR: Quillpad 1.0 installed under Wine, then its second release built by
# `caskerel build` under a new name, "Quillpad 2.0", into the same folder: one file changed, two
# gone (and with one of them its folder), one added, and a shortcut dropped. The list of installed
# programs holds one entry for the folder, and one uninstall leaves the prefix's files and the list
# exactly as they were before 1.0.
# Runs inside the Wine environment of scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
name=upgrade
. "$root/tests/e2e/example_install.sh"

quillpad="$windows_installed\\Quillpad"
registered_entries+=("$uninstall_list\\Quillpad" "$uninstall_list\\Quillpad_2.0")

release() {  # VERSION PRODUCT_NAME [SHORTCUT_LINK...]: builds work/VERSION.exe from work/VERSION
  {
    printf '%s\n' "product_name = \"$2\"" "install_dir = '$quillpad'" "source = \"$1\"" "version = \"$1\""
    for link in "${@:3}"; do
      printf '%s\n' '[[shortcuts]]' "link_path = '$link'" "target_path = '$quillpad\\quillpad.exe'"
    done
  } > "$work/$1.toml"
  "$caskerel" -q build "$work/$1.toml" -o "$work/$1.exe"
}

mkdir -p "$installed/Desktop" "$installed/Programs" "$work/1.0/help" "$work/1.0/plugins" "$work/2.0/help"
echo "Quillpad 1.0" > "$work/1.0/quillpad.exe"
echo "Welcome" | tee "$work/1.0/help/intro.txt" > "$work/2.0/help/intro.txt"
echo "Old help" > "$work/1.0/help/old.txt"
echo "Legacy plug-in" > "$work/1.0/plugins/legacy.dll"
echo "Quillpad 2.0" > "$work/2.0/quillpad.exe"
echo "New help" > "$work/2.0/help/new.txt"
release 1.0 Quillpad '$D\Quillpad.lnk' '$P\Quillpad\Quillpad.lnk'
release 2.0 "Quillpad 2.0" '$P\Quillpad\Quillpad.lnk'

snapshot before
install_example "$work/1.0.exe"
install_example "$work/2.0.exe"

expect "the list of installed programs" "$(wine_list | grep Quillpad)" 'Quillpad_2.0|||Quillpad 2.0'
expect "what 2.0 leaves of 1.0 until its uninstall" "$(cd "$installed" && find . -type f | LC_ALL=C sort)" "\
./Desktop/Quillpad.lnk
./Programs/Quillpad/Quillpad.lnk
./Quillpad/__uninst.dat
./Quillpad/__uninst.exe
./Quillpad/help/intro.txt
./Quillpad/help/new.txt
./Quillpad/help/old.txt
./Quillpad/plugins/legacy.dll
./Quillpad/quillpad.exe"
expect "the installed program" "$(cat "$installed/Quillpad/quillpad.exe")" "Quillpad 2.0"

expect "removal" "$(run_uninstaller yes "$quillpad\\__uninst.exe")" "\
Notice box: Do you want to remove \`Quillpad 2.0' from \`$quillpad'?
Notice box: \`Quillpad 2.0' has been removed from \`$quillpad'.
Uninstaller window: not shown
Exit status: 0"
snapshot after
diff "$work/before-files.txt" "$work/after-files.txt" || fail "the prefix's files are not as before 1.0"
cmp -s "$work/before-list.reg" "$work/after-list.reg" || fail "the list of installed programs is not as before 1.0"
echo "upgrade: 2.0 over 1.0 in one entry, and one uninstall leaves the prefix as before 1.0"
