#!/usr/bin/env bash
# dll_planting_test.sh BUILD_DIR: a DLL planted beside setup.exe, as anyone can leave one in a
# Downloads folder, never runs inside the installer. Runs inside the Wine environment of
# scripts/test.sh.
#
# The example is installed once, with its shortcuts, while Wine reports every DLL the installer
# loads. Each one that Windows would look for along the search path gets a planted twin beside
# setup.exe (planted.dll, which leaves NAME.loaded when it runs), Wine is told to prefer such
# files to its own DLLs, and the example is installed again: no twin may load.
#
# What Wine can and cannot show here. Wine has no known DLLs: it looks every DLL up along the
# search path, and its own DLLs import others than Windows' do (its user32 imports version.dll
# and zlib1.dll). The DLLs that the loader brings in before WinMain, the stub's imports and
# theirs, are therefore left out: no call in the stub can protect them, and on Windows they are
# safe because the stub imports only known DLLs, which Windows maps together with everything
# they import from its own copies. This test checks the stub's imports against the list and
# plants every DLL loaded after WinMain began, where SetDefaultDllDirectories must keep the
# installer's folder out of the search. On Windows those are other DLLs than under Wine
# (uxtheme.dll is one of both); the call covers them alike.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
name="dll-planting"
. "$root/tests/e2e/example_install.sh"

# The known DLLs of Windows 10 and 11, as listed under
# HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs, in lower case.
known_dlls=" advapi32.dll clbcatq.dll combase.dll comdlg32.dll coml2.dll difxapi.dll gdi32.dll gdiplus.dll
  imagehlp.dll imm32.dll kernel32.dll msctf.dll msvcrt.dll normaliz.dll nsi.dll ole32.dll oleaut32.dll psapi.dll
  rpcrt4.dll sechost.dll setupapi.dll shcore.dll shell32.dll shlwapi.dll user32.dll wldap32.dll wow64.dll
  wow64cpu.dll wow64win.dll ws2_32.dll "
known_dlls=$(tr -s ' \n' ' ' <<<"$known_dlls")
is_in() { [[ $2 == *" $1 "* ]]; }  # NAME " LIST "

system32="$WINEPREFIX/drive_c/windows/system32"
imports_of() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\tDLL Name: //p' | tr '[:upper:]' '[:lower:]'; }

setup="$work/setup.exe"
build_example "$setup"

for dll in $(imports_of "$setup"); do
  is_in "$dll" "$known_dlls" || fail "the stub imports $dll, which Windows looks for along the search path"
done

# What the loader brings in before WinMain under Wine: the stub's imports, and theirs.
at_start=" "
read -ra pending <<<"$(imports_of "$setup" | tr '\n' ' ')"
while [ ${#pending[@]} -gt 0 ]; do
  dll=${pending[0]}
  pending=("${pending[@]:1}")
  is_in "$dll" "$at_start" && continue
  at_start+="$dll "
  [ -f "$system32/$dll" ] && read -ra more <<<"$(imports_of "$system32/$dll" | tr '\n' ' ')" && pending+=("${more[@]}")
done

# The DLLs that Wine reports loaded by the installer's process: +pid puts the process id first.
loaded_by_installer() {  # LOADDLL_LOG
  local pid
  pid=$(grep -F 'setup.exe" at' "$1" | head -n 1 | cut -d: -f1)
  [ -n "$pid" ] || fail "Wine reports no installer process in $1"
  grep "^$pid:.*:trace:loaddll:.* Loaded L\"" "$1" | sed 's/" at .*//; s/.*\\//' | tr '[:upper:]' '[:lower:]' | sort -u
}

WINEDEBUG=+pid,+loaddll install_example "$setup" "$work/loaddll.txt"
loaded=$(loaded_by_installer "$work/loaddll.txt")
planted=()
for dll in $loaded; do
  [ "$dll" = setup.exe ] || is_in "$dll" "$known_dlls" || is_in "$dll" "$at_start" || planted+=("$dll")
done
[ ${#planted[@]} -gt 0 ] || fail "the installer loads no DLL after WinMain that Windows would search for: nothing to plant"

overrides=$WINEDLLOVERRIDES
for dll in "${planted[@]}"; do
  cp "$build/bin/planted.dll" "$work/$dll"
  overrides+=";${dll%.dll}=n,b"
done
rm -rf "$installed/Orbit" "$installed/Desktop" "$installed/Programs"
installed_again=yes
(WINEDLLOVERRIDES=$overrides WINEDEBUG=+pid,+loaddll install_example "$setup" "$work/loaddll-planted.txt") ||
  installed_again=no

markers=$(find "$work" -maxdepth 1 -name '*.loaded' -printf '%f ')
[ -z "$markers" ] || fail "planted DLLs ran inside the installer: ${markers//.loaded/}"
folder="Z:${work//\//\\\\}\\\\"
from_folder=$(grep -iF "Loaded L\"$folder" "$work/loaddll-planted.txt" | grep -viF "$folder"'setup.exe"' || true)
[ -z "$from_folder" ] || fail "DLLs were loaded from the installer's folder: $from_folder"
[ $installed_again = yes ] || fail "with DLLs planted beside it the installer did not finish: $(cat "$work/drive-installer.txt")"
for link in "$installed/Desktop/Orbit.lnk" "$installed/Programs/Orbit/Orbit manual.lnk"; do
  [ -f "$link" ] || fail "$link was not made"
done
echo "DLL planting: ${planted[*]} planted beside setup.exe, none loaded"
