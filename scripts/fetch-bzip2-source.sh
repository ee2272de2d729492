#!/usr/bin/env bash
# Fetches and unpacks Debian's bzip2 source package under BUILD_DIR/bzip2-src, for the Windows
# build of libbz2. apt runs with a private configuration whose source list is derived from the
# machine's own Debian entries (as deb-src), with its own lists and cache, so nothing outside the
# build directory changes and no archive address is written down anywhere.
set -euo pipefail

build_dir=$(realpath -m "${1:-build}")
work="$build_dir/bzip2-src"
unpacked="$work/source"
[ -f "$unpacked/bzlib.c" ] && exit 0

apt_dir="$work/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:?}")

# deb822 stanzas of Debian suites become deb-src stanzas; one-line entries likewise.
{
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    awk -v codename="$codename" '
      function flush() { if (stanza != "" && debian) printf "%s\n", stanza; stanza = ""; debian = 0 }
      /^[[:space:]]*$/ { flush(); next }
      /^[[:space:]]*#/ { next }
      /^Types:/ { stanza = stanza "Types: deb-src\n"; next }
      /^Suites:/ { if ($0 ~ codename) debian = 1 }
      /^Signed-By:/ { if ($0 ~ /debian-archive-keyring/) debian = 1 }
      { stanza = stanza $0 "\n" }
      END { flush() }
    ' "$f"
  done
} > "$apt_dir/sources.sources"
{
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    awk -v codename="$codename" '$1 == "deb" && $0 ~ (" " codename "[-/a-z]* ") { $1 = "deb-src"; print }' "$f"
  done
} > "$apt_dir/sources.list"
mv "$apt_dir/sources.sources" "$apt_dir/parts/debian-src.sources"

apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=$(id -un)"
  -o "Debug::NoLocking=1"
)
apt-get "${apt_options[@]}" -qq update
(cd "$work" && apt-get "${apt_options[@]}" -qq source --download-only bzip2)

rm -rf "$unpacked"
dsc=$(ls "$work"/bzip2_*.dsc | head -n 1)
(cd "$work" && dpkg-source --no-check -x "$dsc" "$unpacked" >/dev/null)
test -f "$unpacked/bzlib.c"
