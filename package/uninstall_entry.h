// The installation's entry in the system's list of installed programs, which the installer
// writes and the uninstaller removes: a key below HKEY_LOCAL_MACHINE\<UNINSTALL_LIST_KEY> whose
// UninstallString names the installation's "__uninst.exe", in quotes.
#pragma once

struct RegistryKey;

constexpr char UNINSTALL_LIST_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Whether an UninstallString names the uninstaller at `uninstaller_path`: that path in quotes,
// as the installer writes it (a path with spaces, unquoted, would let Windows start a program
// named by its first words), or without them, as earlier installers wrote it; compared as
// Windows compares names.
bool uninstall_string_names(const char* command, const char* uninstaller_path);

// Whether the entry `name` of the open list names the uninstaller.
bool entry_names_uninstaller(RegistryKey* list, const char* name, const char* uninstaller_path);

// Deletes from the open list every entry that names the uninstaller, but for the one named
// `kept` (none when it is empty).
void remove_entries_naming(RegistryKey* list, const char* uninstaller_path, const char* kept);
