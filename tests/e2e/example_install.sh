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
caskerel="$build/bin/caskerel"
work="$build/$name-test"
installed="$WINEPREFIX/drive_c/caskerel-e2e/$name"
windows_installed="C:\\caskerel-e2e\\$name"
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
# whenever it looks a folder up, so both are set.
explorer='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer'
wine_reg() { "$root/scripts/wine-run.sh" reg "$@" >/dev/null 2>&1; }
wine_reg export "$explorer" "Z:$work/explorer.reg" /y
trap 'wine_reg import "Z:$work/explorer.reg"' EXIT
for key in 'Shell Folders' 'User Shell Folders'; do
  wine_reg add "$explorer\\$key" /v Desktop /d "$windows_installed\\Desktop" /f
  wine_reg add "$explorer\\$key" /v Programs /d "$windows_installed\\Programs" /f
done

install_example() {
  local setup=$1 report="$work/drive-installer.txt"
  if [ -n "${2:-}" ]; then exec 3>"$2"; else exec 3>&2; fi
  "$root/scripts/wine-run.sh" "$build/bin/drive-installer.exe" "Z:$setup" > "$report" 2>&3 ||
    fail "drive-installer: $(cat "$report")"
  exec 3>&-
  grep -q "Installer exit status: 0" "$report" || fail "$setup did not end with status 0"
}
