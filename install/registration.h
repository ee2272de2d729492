// The installation's entry in the system's list of installed programs (package/uninstall_entry.h).
#pragma once

#include <cstddef>

// Windows holds key names of at most 255 characters.
constexpr size_t MAX_KEY_NAME_LENGTH = 255;

// Enters the installation whose uninstaller is `uninstaller_path` in the list, under a key of its
// own, and never changes another program's entry. The key is display_name with the characters
// the list cannot take as underscores, cut to fit; where a key of that name belongs to another
// program (its UninstallString names another uninstaller, or none), it is that name followed by
// "_" and eight hexadecimal digits of the installation's folder, the same on every run. Entries
// that earlier installations into this folder made under other names go. Sets DisplayName,
// UninstallString (the uninstaller's path in quotes), URLUpdateInfo, URLInfoAbout, Publisher,
// NoModify and NoRepair. False when nothing can be written (no rights), display_name is empty,
// or both names are taken by others.
bool register_uninstall(const char* display_name, const char* uninstaller_path, const char* web_address,
                        const char* publisher);
