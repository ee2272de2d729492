#!/usr/bin/env bash
# Installs what the build, the tests, the demo and the benchmarks run, only where it is missing,
# and fetches Debian's bzip2 source package for the Windows libbz2. Nothing may be taken from
# what a machine happens to carry. Safe to run again: it does nothing the second time.
set -euo pipefail

packages=(
  cmake ninja-build g++ libbz2-dev zlib1g-dev bzip2 dpkg-dev  # the native build
  g++-mingw-w64-x86-64 wine64 xvfb xauth                      # the Windows build, and running it
  googletest libgtest-dev liblnk-utils libcli11-dev libtomlplusplus-dev
  clang libclang-rt-14-dev                                    # the fuzz targets
  osslsigncode openssl                                        # the signing test
  jq yq                                                       # reading caskerel's JSON, the README's CI example
  icoutils                                                    # reading back the installers' icons and resources
  x11-apps netpbm                                             # pictures: the demo's (xwd, pnmcut), icons' in tests
  nsis                                                        # the install benchmark's peer
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=; [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "setup: installing ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

"$(dirname "$0")/fetch-bzip2-source.sh" "${1:-build}"
