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
for key in product_name install_dir source exclude run_command web_address publisher version icon code_page \
  uninstaller '\[\[shortcuts\]\]'; do
  grep -q "^  $key " "$page" || { echo "installed: the manual page does not explain the manifest's $key" >&2; exit 1; }
done
for option in --product-name --install-dir --source --exclude --run-command --web-address --publisher --version \
  --icon --code-page --uninstaller --shortcuts --json; do
  grep -q -- "^  $option" "$page" || { echo "installed: the manual page lacks $option" >&2; exit 1; }
done
grep -q '^\.I share/caskerel/caskerel-uninstall.exe' "$page" || { echo "installed: the manual page lacks the uninstaller" >&2; exit 1; }

# Nothing of the build tree is in reach: the stub must come from the prefix.
cp -r "$root/examples" "$prefix/examples"
(cd "$prefix" && PATH="$prefix/bin:/usr/bin:/bin" caskerel -q build examples/caskerel.toml -o setup.exe)
"$prefix/bin/caskerel" -q verify "$prefix/setup.exe"
# Both programs are the prefix's, given the product's resources: the rest of them is as installed.
"$prefix/bin/caskerel" -q extract "$prefix/setup.exe" "$prefix/installed"
# PACKAGE_OFFSET (.pkgoff) is sealed to the grown stub's size.
code() { x86_64-w64-mingw32-objcopy -O binary -R .rsrc -R .reloc -R .pkgoff "$1" "$2"; }
code "$prefix/share/caskerel/caskerel-stub.exe" "$prefix/stub.code"
code "$prefix/setup.exe" "$prefix/setup.code"
code "$prefix/share/caskerel/caskerel-uninstall.exe" "$prefix/uninstaller.code"
code "$prefix/installed/__uninst.exe" "$prefix/installed.code"
cmp "$prefix/stub.code" "$prefix/setup.code"
cmp "$prefix/uninstaller.code" "$prefix/installed.code"
echo "installed: caskerel, its stub, its uninstaller and its manual page work from $prefix"
