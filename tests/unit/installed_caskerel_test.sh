#!/usr/bin/env bash
# installed_caskerel_test.sh BUILD_DIR: installs the build into a fresh prefix, as a packager
# would, and builds and verifies the example installer with the installed caskerel alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/caskerel"
test -f "$prefix/share/caskerel/caskerel-stub.exe"
test -f "$prefix/share/caskerel/caskerel-uninstall.exe"
page="$prefix/share/man/man1/caskerel.1"
grep -q '^\.TH CASKEREL 1' "$page"
for command in build list extract verify log; do
  grep -q "^\.SH \"caskerel $command\"" "$page" || { echo "installed: the manual page lacks $command" >&2; exit 1; }
done

# Nothing of the build tree is in reach: the stub must come from the prefix.
cp -r "$root/examples" "$prefix/examples"
(cd "$prefix" && PATH="$prefix/bin:/usr/bin:/bin" caskerel -q build examples/caskerel.toml -o setup.exe)
"$prefix/bin/caskerel" -q verify "$prefix/setup.exe"
cmp -n "$(stat -c %s "$prefix/share/caskerel/caskerel-stub.exe")" "$prefix/setup.exe" "$prefix/share/caskerel/caskerel-stub.exe"
"$prefix/bin/caskerel" -q extract "$prefix/setup.exe" "$prefix/installed"
cmp "$prefix/installed/__uninst.exe" "$prefix/share/caskerel/caskerel-uninstall.exe"
echo "installed: caskerel, its stub, its uninstaller and its manual page work from $prefix"
