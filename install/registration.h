// The entry in the system's list of installed programs.
#pragma once

// Creates HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\<key name>,
// the key name being display_name with the characters the list cannot take as underscores,
// and sets DisplayName, UninstallString, URLUpdateInfo, URLInfoAbout, Publisher, NoModify and
// NoRepair. False when the key cannot be written (no rights) or display_name is empty.
bool register_uninstall(const char* display_name, const char* uninstall_command, const char* web_address,
                        const char* publisher);
