#!/usr/bin/env bash
# product_identity_test.sh BUILD_DIR: a product with a version, an icon, a publisher and names
# in two scripts, built by `caskerel build` in its default code page, UTF-8, with the version of
# a release candidate given as a CI step gives it, on the command line. Windows reads the
# version resources, checksums and icons of setup.exe and the uninstaller as caskerel wrote
# them, and the installer's own reading of its version agrees with windres; the signed installer
# verifies; it installs under Wine with exactly its names, and its uninstaller takes them back.
# Its Japanese names in code page 932 are refused by a Wine in code page 1252, and nothing is made.
# Runs inside the Wine environment of scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
name=identity
. "$root/tests/e2e/example_install.sh"

mkdir -p "$work/product/データ" "$installed/Desktop" "$installed/Programs"
echo "German" > "$work/product/Überblick.txt"
echo "Japanese" > "$work/product/説明.txt"
echo "data" > "$work/product/データ/readme.txt"
(cd "$work" && pgmramp -diag 16 16 | pnmtopng > small.png && pgmramp -lr 48 48 | pnmtopng > large.png &&
  icotool -c -o orbit.ico small.png large.png)

manifest() {  # INSTALL_FOLDER [LINE...]
  printf '%s\n' "product_name = \"Orbit\"" "install_dir = '$windows_installed\\$1'" 'source = "product"' "${@:2}"
}
manifest Orbit 'publisher = "Orbit Software"' 'version = "2.1.0"' 'icon = "orbit.ico"' > "$work/caskerel.toml"
"$caskerel" -q build "$work/caskerel.toml" -o "$work/setup.exe" --version 2.0.0-rc1

# list and extract read the code page from the installer.
"$caskerel" list "$work/setup.exe" > "$work/list.txt"
for path in Überblick.txt 説明.txt データ/ データ/readme.txt; do
  grep -q "  $path\$" "$work/list.txt" || fail "caskerel list does not show $path: $(cat "$work/list.txt")"
done
"$caskerel" -q extract "$work/setup.exe" "$work/expected"

# What Windows reads from both programs' files.
version_info() {  # PROGRAM
  "$root/scripts/wine-run.sh" "$build/bin/version-info.exe" "Z:$1" > "$work/version-info.txt" 2>/dev/null ||
    fail "version-info $1"
  tr -d '\r' < "$work/version-info.txt"
}
expect_identity() {  # PROGRAM DESCRIPTION
  local seen
  seen=$(version_info "$1")
  [ "$(grep -v '^Checksum' <<<"$seen")" = "Own product version: 7.6.5 for the tests
In 19 bytes: none
CompanyName: Orbit Software
FileDescription: Orbit $2
FileVersion: 2.0.0-rc1
ProductName: Orbit
ProductVersion: 2.0.0-rc1
Fixed: file 2.0.0.0, product 2.0.0.0, type 1
Icons: 1" ] || fail "Windows reads $1 as:
$seen"
  grep -Eq '^Checksum: ([0-9a-f]{8}), computed \1$' <<<"$seen" || fail "the checksum of $1: $(grep Checksum <<<"$seen")"
}
expect_identity "$work/setup.exe" Setup
expect_identity "$work/expected/__uninst.exe" Uninstaller

sign_and_verify "$work/setup.exe" "$work/signed.exe"

# Installed with exactly its names, entered in the list of installed programs with its publisher,
# version, folder, icon and size, and taken back.
install_example "$work/signed.exe"
diff -r --exclude=__uninst.dat "$work/expected" "$installed/Orbit" || fail "installed tree differs from the package"
"$root/scripts/wine-run.sh" reg query "$example_entry" > "$work/entry.txt" 2>/dev/null || fail "Orbit is not registered"
entry_value() {  # NAME: the value's type and data as reg prints them
  tr -d '\r' < "$work/entry.txt" | sed -n "s/^ *$1 *\(REG_[A-Z]*\) *\(.*\)/\1 \2/p"
}
total=$(sed -n 's/^package_total *//p' "$work/list.txt")
while IFS='|' read -r value expected; do
  [ "$(entry_value "$value")" = "$expected" ] || fail "$value in the list of installed programs: $(entry_value "$value")"
done <<EXPECTED
Publisher|REG_SZ Orbit Software
DisplayVersion|REG_SZ 2.0.0-rc1
InstallLocation|REG_SZ $orbit\\
DisplayIcon|REG_SZ $orbit\\__uninst.exe,0
EstimatedSize|REG_DWORD $(printf '0x%x' $(( (total + 1023) / 1024 )))
EXPECTED
run_uninstaller yes "$orbit\\__uninst.exe" > "$work/uninstalled.txt"
grep -q "^Exit status: 0$" "$work/uninstalled.txt" || fail "the uninstaller: $(cat "$work/uninstalled.txt")"
[ ! -e "$installed/Orbit" ] || fail "the uninstaller left $(find "$installed/Orbit")"

# The Japanese names in code page 932, on a Wine whose code page is 1252.
manifest Japanese 'code_page = 932' 'exclude = ["Überblick.txt"]' > "$work/japanese.toml"
"$caskerel" -q build "$work/japanese.toml" -o "$work/japanese.exe"
"$root/scripts/wine-run.sh" "$build/bin/drive-installer.exe" "Z:$work/japanese.exe" > "$work/refused.txt" 2>/dev/null ||
  fail "drive-installer: $(cat "$work/refused.txt")"
[ "$(tr -d '\r' < "$work/refused.txt")" = "Setup box: This installer needs a Windows whose system locale uses code page 932: \
this one uses code page 1252, in which its names would read as other text.
Installer exit status: 1" ] || fail "the Japanese installer on a Western Wine: $(cat "$work/refused.txt")"
[ ! -e "$installed/Japanese" ] || fail "the refused installer made $installed/Japanese"
echo "product identity: read by Windows as written, signed, installed with its names and taken back; 932 refused"
