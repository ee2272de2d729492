#!/usr/bin/env bash
# dll_planting_test.sh BUILD_DIR: a DLL planted where the installer or the uninstaller runs never
# runs inside them: beside setup.exe, as anyone can leave one in a Downloads folder, and beside
# __uninst.exe and in the Windows Temp folder, where the uninstaller's later stages run and
# every user may create files. Runs inside the Wine environment of scripts/test.sh.
#
# The example is installed and uninstalled once, with its shortcuts, while Wine reports every
# DLL each program loads. Each one that Windows would look for along the search path gets a
# planted twin in the program's folders (planted.dll, which leaves NAME.loaded when it runs),
# Wine is told to prefer such files to its own DLLs, and the example is installed and
# uninstalled again: no twin may load.
#
# What Wine can and cannot show here. Wine has no known DLLs: it looks every DLL up along the
# search path, and its own DLLs import others than Windows' do (its user32 imports version.dll
# and zlib1.dll). The DLLs that the loader brings in before WinMain, a program's imports and
# theirs, are therefore left out: no call in the program can protect them, and on Windows they
# are safe because both programs import only known DLLs, which Windows maps together with
# everything they import from its own copies. This test checks the imports against the list and
# plants every DLL loaded after WinMain began, where SetDefaultDllDirectories must keep the
# program's folder out of the search. On Windows those are other DLLs than under Wine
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
temp="$WINEPREFIX/drive_c/windows/temp"
setup="$work/setup.exe"
uninstaller="$build/bin/caskerel-uninstall.exe"
imports_of() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\tDLL Name: //p' | tr '[:upper:]' '[:lower:]'; }

check_imports() {  # PROGRAM WHAT
  for dll in $(imports_of "$1"); do
    is_in "$dll" "$known_dlls" || fail "$2 imports $dll, which Windows looks for along the search path"
  done
}

# What the loader brings in before WinMain under Wine: the program's imports, and theirs.
loaded_at_start() {  # PROGRAM
  local at_start=" " dll pending more
  read -ra pending <<<"$(imports_of "$1" | tr '\n' ' ')"
  while [ ${#pending[@]} -gt 0 ]; do
    dll=${pending[0]}
    pending=("${pending[@]:1}")
    is_in "$dll" "$at_start" && continue
    at_start+="$dll "
    [ -f "$system32/$dll" ] && read -ra more <<<"$(imports_of "$system32/$dll" | tr '\n' ' ')" && pending+=("${more[@]}")
  done
  echo "$at_start"
}

# The DLLs that Wine reports loaded by the processes of an image whose path matches IMAGE (an
# extended regular expression): +pid puts the process id first.
loaded_by() {  # LOADDLL_LOG IMAGE
  local pids pid
  pids=$(grep -E "\\\\$2\" at" "$1" | cut -d: -f1 | sort -u)
  [ -n "$pids" ] || fail "Wine reports no process of $2 in $1"
  for pid in $pids; do
    grep "^$pid:.*:trace:loaddll:.* Loaded L\"" "$1" | sed 's/" at .*//; s/.*\\//' | tr '[:upper:]' '[:lower:]'
  done | sort -u
}

# What those processes loaded after WinMain began that Windows would look for along the search path.
dlls_to_plant() {  # LOADDLL_LOG IMAGE PROGRAM
  local at_start dll planted=()
  at_start=$(loaded_at_start "$3")
  for dll in $(loaded_by "$1" "$2"); do
    [[ $dll == *.exe ]] || is_in "$dll" "$known_dlls" || is_in "$dll" "$at_start" || planted+=("$dll")
  done
  [ ${#planted[@]} -gt 0 ] || fail "$3 loads no DLL after WinMain that Windows would search for: nothing to plant"
  echo "${planted[*]}"
}

# Puts planted.dll under each name into each folder; prints the overrides that make Wine prefer
# such files to its own DLLs.
plant() {  # "DLL..." FOLDER...
  local dll folder overrides=$WINEDLLOVERRIDES
  for dll in $1; do
    for folder in "${@:2}"; do cp "$build/bin/planted.dll" "$folder/$dll"; done
    overrides+=";${dll%.dll}=n,b"
  done
  echo "$overrides"
}

unplant() {  # "DLL..." FOLDER...
  local dll folder
  for dll in $1; do
    for folder in "${@:2}"; do rm -f "$folder/$dll" "$folder/$dll.loaded"; done
  done
}

# No planted DLL ran, and no DLL was loaded from the folders.
check_unplanted() {  # LOADDLL_LOG WHAT FOLDER...
  local folder markers in_log from_folder
  for folder in "${@:3}"; do
    markers=$(find "$folder" -maxdepth 1 -name '*.loaded' -printf '%f ')
    [ -z "$markers" ] || fail "planted DLLs ran inside $2: ${markers//.loaded/}"
    # The folder as Wine writes it in its log: on drive C: or, for the rest of the system, Z:.
    in_log="Z:$folder"
    [[ $folder == "$WINEPREFIX/drive_c/"* ]] && in_log="C:/${folder#"$WINEPREFIX/drive_c/"}"
    in_log="${in_log//\//\\\\}\\\\"
    from_folder=$(grep -iF "Loaded L\"$in_log" "$1" | grep -viE '\.exe" at' || true)
    [ -z "$from_folder" ] || fail "DLLs were loaded into $2 from its folder: $from_folder"
  done
}

build_example "$setup"
check_imports "$setup" "the stub"
check_imports "$uninstaller" "the uninstaller"

WINEDEBUG=+pid,+loaddll install_example "$setup" "$work/loaddll-install.txt"
WINEDEBUG=+pid,+loaddll run_uninstaller yes "$orbit\\__uninst.exe" >/dev/null 2>"$work/loaddll-uninstall.txt"
installer_dlls=$(dlls_to_plant "$work/loaddll-install.txt" 'setup\.exe' "$setup")
uninstaller_dlls=$(dlls_to_plant "$work/loaddll-uninstall.txt" '(__uninst|caskerel-uninstall-[0-9-]+)\.exe' "$uninstaller")

overrides=$(plant "$installer_dlls" "$work")
installed_again=yes
(WINEDLLOVERRIDES=$overrides WINEDEBUG=+pid,+loaddll install_example "$setup" "$work/loaddll-planted.txt") ||
  installed_again=no
check_unplanted "$work/loaddll-planted.txt" "the installer" "$work"
[ $installed_again = yes ] || fail "with DLLs planted beside it the installer did not finish: $(cat "$work/drive-installer.txt")"
for link in "$installed/Desktop/Orbit.lnk" "$installed/Programs/Orbit/Orbit manual.lnk"; do
  [ -f "$link" ] || fail "$link was not made"
done

# The planted files stay in the installation folder: the uninstaller keeps it, and says so.
overrides=$(plant "$uninstaller_dlls" "$installed/Orbit" "$temp")
report=$(WINEDLLOVERRIDES=$overrides WINEDEBUG=+pid,+loaddll run_uninstaller yes "$orbit\\__uninst.exe" \
  2>"$work/loaddll-planted-uninstall.txt") || true
unplanted_checked=$( (check_unplanted "$work/loaddll-planted-uninstall.txt" "the uninstaller" "$installed/Orbit" "$temp") 2>&1) || true
unplant "$uninstaller_dlls" "$temp"
[ -z "$unplanted_checked" ] || fail "${unplanted_checked#FAIL: }"
grep -qxF "$orbit (holds files that were not installed)" <<<"$report" ||
  fail "with DLLs planted beside it the uninstaller did not finish: $report"
[ ! -e "$installed/Orbit/__uninst.exe" ] || fail "the uninstaller did not remove itself"
echo "DLL planting: $installer_dlls planted beside setup.exe, $uninstaller_dlls beside __uninst.exe and in the Windows Temp folder; none loaded"
