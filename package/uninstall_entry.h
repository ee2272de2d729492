// The installation's entry in the system's list of installed programs, which the installer
// writes and the uninstaller removes: a key below HKEY_LOCAL_MACHINE\<UNINSTALL_LIST_KEY> whose
// UninstallString names the installation's "__uninst.exe", in quotes.
#pragma once

#include <cstring>

#include "platform/platform.h"

constexpr char UNINSTALL_LIST_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Whether an UninstallString names the uninstaller at `uninstaller_path`: that path in quotes,
// as the installer writes it (a path with spaces, unquoted, would let Windows start a program
// named by its first words), or without them, as earlier installers wrote it; compared as
// Windows compares names.
inline bool uninstall_string_names(const char* command, const char* uninstaller_path) {
    size_t length = strlen(command);
    if (length >= 2 && command[0] == '"' && command[length - 1] == '"') {
        ++command;
        length -= 2;
    }
    return same_path_without_case(command, length, uninstaller_path, strlen(uninstaller_path));
}
