# shellcheck shell=bash disable=SC2154
# Sourced by the tests that install the example product under Wine, inside the environment of
# scripts/test.sh. Set `root`, `build` and `name` (the test's name) first. It provides:
#   caskerel, fail
#   work       a fresh folder for the test's files
#   installed  the test's own folder on drive C: (C:\caskerel-e2e\NAME), which receives the
#              product (Orbit) and the shortcut folders (Desktop, Programs) until the script ends
#   build_example SETUP [OPTION...]    caskerel build of the example, installing into installed/Orbit
#   install_example SETUP [WINE_LOG]   drive-installer installs SETUP as a user would, reporting to
#                                      work/drive-installer.txt, with Wine's messages in WINE_LOG;
#                                      fails unless the installer ends with status 0
#   run_uninstaller yes|no PROGRAM [ARGUMENT...]   drive-uninstaller starts PROGRAM, the example's
#                                      uninstaller or Wine's uninstaller program, and answers as a
#                                      user would; its report on standard output, Wine's messages on
#                                      standard error
#   orbit                              the Windows path of the installed example
#   package_offset SETUP               where the package begins in SETUP: its stub's PACKAGE_OFFSET
#   same_code PROGRAM OTHER            whether the two programs' sections are the same but for their
#                                      resources, which caskerel build writes for each product, and the
#                                      base relocations that follow them
#   sign_and_verify SETUP SIGNED       osslsigncode signs SETUP as Orbit Software into SIGNED, with a
#                                      certificate from a certificate authority of the test's own
#                                      (work/ca.pem), and verifies it; fails unless it verifies
caskerel="$build/bin/caskerel"
work="$build/$name-test"
installed="$WINEPREFIX/drive_c/caskerel-e2e/$name"
windows_installed="C:\\caskerel-e2e\\$name"
# shellcheck disable=SC2034  # for the tests that source this file
orbit="$windows_installed\\Orbit"
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work" "$installed"
mkdir -p "$work"

build_example() {
  local setup=$1
  shift
  "$caskerel" -q build "$root/examples/caskerel.toml" -o "$setup" --install-dir "$windows_installed\\Orbit" "$@"
}

# The shortcuts go to the test's folder; the user's own folders are put back afterwards.
# "Shell Folders" is what the installer reads; the shell rewrites it from "User Shell Folders"
# whenever it looks a folder up, so both are set. The example's entry in the list of installed
# programs, which every test's installation makes under one name, goes at the end.
explorer='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer'
example_entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Orbit'
wine_reg() { "$root/scripts/wine-run.sh" reg "$@" >/dev/null 2>&1; }
wine_reg export "$explorer" "Z:$work/explorer.reg" /y
trap 'wine_reg import "Z:$work/explorer.reg"; wine_reg delete "$example_entry" /f || true' EXIT
# One import instead of a Wine start for each value.
for key in 'Shell Folders' 'User Shell Folders'; do
  printf '[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\%s]\n' "$key"
  for folder in Desktop Programs; do printf '"%s"="%s"\n' "$folder" "${windows_installed//\\/\\\\}\\\\$folder"; done
done | { echo REGEDIT4; cat; } > "$work/test-folders.reg"
wine_reg import "Z:$work/test-folders.reg"

install_example() {
  local setup=$1 report="$work/drive-installer.txt"
  if [ -n "${2:-}" ]; then exec 3>"$2"; else exec 3>&2; fi
  "$root/scripts/wine-run.sh" "$build/bin/drive-installer.exe" "Z:$setup" > "$report" 2>&3 ||
    fail "drive-installer: $(cat "$report")"
  exec 3>&-
  grep -q "Installer exit status: 0" "$report" || fail "$setup did not end with status 0"
}

run_uninstaller() {
  "$root/scripts/wine-run.sh" "$build/bin/drive-uninstaller.exe" "$1" "Z:$work/uninstalling.png" "${@:2}" \
    > "$work/drive-uninstaller.txt" || fail "drive-uninstaller: $(cat "$work/drive-uninstaller.txt")"
  tr -d '\r' < "$work/drive-uninstaller.txt"
}

package_offset() {
  local at
  at=$(x86_64-w64-mingw32-objdump -h "$1" | awk '$2 == ".pkgoff" { print $6 }')
  od -An -tu4 -j $((16#$at)) -N4 "$1" | tr -d ' '
}

same_code() {
  x86_64-w64-mingw32-objcopy -O binary -R .rsrc -R .reloc "$1" "$work/code-1" &&
    x86_64-w64-mingw32-objcopy -O binary -R .rsrc -R .reloc "$2" "$work/code-2" && cmp -s "$work/code-1" "$work/code-2"
}

sign_and_verify() {
  if [ ! -f "$work/ca.pem" ]; then
    (
      cd "$work"
      openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Caskerel test CA" -keyout ca.key -out ca.pem \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign 2>/dev/null
      openssl req -newkey rsa:2048 -nodes -subj "/CN=Orbit Software" -keyout publisher.key -out publisher.csr 2>/dev/null
      printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' > publisher.ext
      openssl x509 -req -days 2 -in publisher.csr -CA ca.pem -CAkey ca.key -CAcreateserial -extfile publisher.ext \
        -out publisher.pem 2>/dev/null
    )
  fi
  osslsigncode sign -certs "$work/publisher.pem" -key "$work/publisher.key" -n Orbit -i https://orbit.example \
    -in "$1" -out "$2" > "$work/sign.txt" || fail "osslsigncode sign: $(cat "$work/sign.txt")"
  osslsigncode verify -CAfile "$work/ca.pem" -in "$2" > "$work/verify.txt" 2>&1 ||
    fail "osslsigncode verify: $(cat "$work/verify.txt")"
  grep -q "Signature verification: ok" "$work/verify.txt" || fail "osslsigncode verify: $(cat "$work/verify.txt")"
}
