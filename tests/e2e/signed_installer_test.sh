#!/usr/bin/env bash
# signed_installer_test.sh BUILD_DIR: an installer from `caskerel build`, signed with
# osslsigncode as a publisher signs it, verifies against the signer's certificate authority,
# keeps its stub and package byte for byte, is named as signed by `caskerel verify` and
# `caskerel list`, and installs under Wine as before. Runs inside the Wine environment of
# scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
name="signed-installer"
. "$root/tests/e2e/example_install.sh"

build_example "$work/setup.exe"
"$caskerel" -q extract "$work/setup.exe" "$work/expected"

cd "$work"
sign_and_verify setup.exe signed.exe

# The signature covers the package: one byte changed in it, and the installer no longer verifies.
u8_at() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }  # FILE POSITION
u32_at() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
cp signed.exe tampered.exe
in_package=$(($(package_offset signed.exe) + 100))
printf '%b' "$(printf '\\0%03o' $(($(u8_at signed.exe $in_package) ^ 0xFF)))" |
  dd of=tampered.exe bs=1 seek=$in_package conv=notrunc status=none
! osslsigncode verify -CAfile "$work/ca.pem" -in tampered.exe > tampered.txt 2>&1 || fail "a changed package still verifies"

# What signing did: in the stub's PE32+ optional header it wrote the checksum (offset 64) and
# data directory 4 (offset 144), the certificate table's file position and size; it padded the
# file with zeros to a multiple of eight and appended the table. Every other byte, the stub's
# PACKAGE_OFFSET and the package among them, is as built.
unsigned_size=$(stat -c %s setup.exe)
signed_size=$(stat -c %s signed.exe)
optional_header=$(($(u32_at setup.exe 60) + 24))
checksum=$((optional_header + 64))
directory=$((optional_header + 144))
{ cmp -l -n "$unsigned_size" setup.exe signed.exe || true; } | while read -r position _; do
  position=$((position - 1))
  ((position >= checksum && position < checksum + 4 || position >= directory && position < directory + 8)) ||
    fail "signing changed byte $position of the installer"
done
table_position=$(u32_at signed.exe "$directory")
table_size=$(u32_at signed.exe $((directory + 4)))
[ "$table_position" -eq $(((unsigned_size + 7) / 8 * 8)) ] || fail "the certificate table is at $table_position"
[ $((table_position + table_size)) -eq "$signed_size" ] || fail "the certificate table does not end the file"
cmp -s -n $((table_position - unsigned_size)) -i "$unsigned_size:0" signed.exe /dev/zero ||
  fail "the padding before the certificate table is not zeros"

"$caskerel" verify signed.exe > caskerel-verify.txt 2> caskerel-verify-err.txt || fail "caskerel verify: $(cat caskerel-verify-err.txt)"
[ ! -s caskerel-verify-err.txt ] || fail "caskerel verify warns: $(cat caskerel-verify-err.txt)"
# The example's six files and the uninstaller.
grep -q "^signed.exe is sound and signed ($table_size bytes of Authenticode signature): 7 files" caskerel-verify.txt ||
  fail "caskerel verify: $(cat caskerel-verify.txt)"
"$caskerel" list signed.exe > caskerel-list.txt || fail "caskerel list fails"
[ "$(tail -n 1 caskerel-list.txt)" = "signed         $table_size bytes of Authenticode signature" ] ||
  fail "caskerel list does not name the signature: $(tail -n 1 caskerel-list.txt)"

install_example "$work/signed.exe"
diff -r --exclude=__uninst.dat "$work/expected" "$installed/Orbit" || fail "installed tree differs from the package"
echo "signed installer: $table_size bytes of signature, verified, installed as built"
