#include "uninstaller/registration_entry.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "package/uninstall_entry.h"

namespace {

// Registry key names have at most 255 characters.
constexpr DWORD KEY_NAME_SIZE = 256;

// A string value of `entry` below `list` as a heap string; null when it is missing or no string.
char* read_string(HKEY list, const char* entry, const char* value_name) {
    DWORD size = 0;
    if (RegGetValueA(list, entry, value_name, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS) return nullptr;
    char* value = static_cast<char*>(malloc(size));
    if (value && RegGetValueA(list, entry, value_name, RRF_RT_REG_SZ, nullptr, value, &size) == ERROR_SUCCESS)
        return value;
    free(value);
    return nullptr;
}

bool names_uninstaller(HKEY list, const char* entry, const char* uninstaller_path) {
    char* command = read_string(list, entry, "UninstallString");
    bool names = command && uninstall_string_names(command, uninstaller_path);
    free(command);
    return names;
}

// The name of the first entry after `index` that names the uninstaller; false when none does.
bool find_entry(HKEY list, const char* uninstaller_path, DWORD& index, char name[KEY_NAME_SIZE]) {
    for (;; ++index) {
        DWORD name_size = KEY_NAME_SIZE;
        LONG status = RegEnumKeyExA(list, index, name, &name_size, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) return false;
        if (status == ERROR_SUCCESS && names_uninstaller(list, name, uninstaller_path)) return true;
    }
}

HKEY open_list(REGSAM access) {
    HKEY list;
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, UNINSTALL_LIST_KEY, 0, access, &list) == ERROR_SUCCESS ? list : nullptr;
}

}  // namespace

char* read_registered_name(const char* uninstaller_path) {
    HKEY list = open_list(KEY_READ);
    if (!list) return nullptr;
    char name[KEY_NAME_SIZE];
    DWORD index = 0;
    char* display_name = find_entry(list, uninstaller_path, index, name) ? read_string(list, name, "DisplayName") : nullptr;
    RegCloseKey(list);
    return display_name;
}

void remove_registration(const char* uninstaller_path) {
    HKEY list = open_list(KEY_READ | DELETE);
    if (!list) return;
    char name[KEY_NAME_SIZE];
    // A deleted entry moves the ones after it up by one: the search goes on from where it was.
    for (DWORD index = 0; find_entry(list, uninstaller_path, index, name);)
        if (RegDeleteKeyA(list, name) != ERROR_SUCCESS) ++index;
    RegCloseKey(list);
}
