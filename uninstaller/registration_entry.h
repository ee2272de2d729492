// The installation's entry in the system's list of installed programs: the key below
// HKEY_LOCAL_MACHINE\...\Uninstall whose UninstallString names this uninstaller
// (package/uninstall_entry.h).
#pragma once

// The entry's DisplayName, the product's name, as a heap string; null when no entry names
// `uninstaller_path`.
char* read_registered_name(const char* uninstaller_path);

// Deletes every entry whose UninstallString names `uninstaller_path`, and no other.
void remove_registration(const char* uninstaller_path);
