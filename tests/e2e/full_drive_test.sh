#!/usr/bin/env bash
# full_drive_test.sh BUILD_DIR: a product of 3 MiB for a drive of 2 MiB (a tmpfs given to Wine as
# drive R:) is refused before anything is made, and the message says how much it needs and how
# much is free. Exits 77 (skipped) where this machine lets no file system be mounted.
# Runs inside the Wine environment of scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
name=full-drive
. "$root/tests/e2e/example_install.sh"

drive="$work/drive" letter="$WINEPREFIX/dosdevices/r:"
mkdir -p "$drive" "$work/product"
sudo=; [ "$(id -u)" -eq 0 ] || sudo="sudo -n"
$sudo mount -t tmpfs -o size=2m caskerel-full-drive "$drive" 2>/dev/null || {
  echo "full-drive: skipped, no file system may be mounted here"
  exit 77
}
trap 'rm -f "$letter"; $sudo umount "$drive"; restore_wine' EXIT
ln -sfn "$drive" "$letter"

head -c 3145728 /dev/zero > "$work/product/data.bin"
printf '%s\n' 'product_name = "Orbit"' "install_dir = 'R:\\Orbit'" 'source = "product"' > "$work/caskerel.toml"
"$caskerel" -q build "$work/caskerel.toml" -o "$work/setup.exe"

# The driver finds no log to print afterwards and says so: only its report of the installer counts.
"$root/scripts/wine-run.sh" "$build/bin/drive-installer.exe" "Z:$work/setup.exe" > "$work/report.txt" 2>/dev/null || true
free=$(df -B1 --output=avail "$drive" | tail -n 1)
expect "the installer on a small drive" "$(tr -d '\r' < "$work/report.txt" | sed -n '/ box: /,/exit status/p')" "\
Setup box: \`Orbit' could not be installed: the folder \`R:\\Orbit' needs more room than its drive has free.

It needs 3.0 MB; $(awk -v bytes="$free" 'BEGIN { printf "%.1f MB", int(bytes / 104857.6) / 10 }') are free.
Installer exit status: 1"
expect "what the refused installer made" "$(find "$drive" -mindepth 1)" ""
echo "full drive: refused before anything was made, with what it needs and what is free"
