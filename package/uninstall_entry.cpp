#include "package/uninstall_entry.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {

// Windows holds key names of at most 255 characters.
constexpr size_t KEY_NAME_SIZE = 256;

}  // namespace

bool uninstall_string_names(const char* command, const char* uninstaller_path) {
    size_t length = strlen(command);
    if (length >= 2 && command[0] == '"' && command[length - 1] == '"') {
        ++command;
        length -= 2;
    }
    return same_path_without_case(command, length, uninstaller_path, strlen(uninstaller_path));
}

bool entry_names_uninstaller(RegistryKey* list, const char* name, const char* uninstaller_path) {
    char* command = read_subkey_string(list, name, "UninstallString");
    bool names = command && uninstall_string_names(command, uninstaller_path);
    free(command);
    return names;
}

void remove_entries_naming(RegistryKey* list, const char* uninstaller_path, const char* kept) {
    char name[KEY_NAME_SIZE];
    // A deleted entry moves the ones after it up by one: the search goes on from where it was.
    for (uint32_t index = 0; subkey_name(list, index, name, sizeof name);) {
        bool removed = entry_names_uninstaller(list, name, uninstaller_path) &&
                       !same_path_without_case(name, strlen(name), kept, strlen(kept)) && delete_subkey(list, name);
        if (!removed) ++index;
    }
}
