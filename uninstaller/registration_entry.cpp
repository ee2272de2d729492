/*
 * Finds and deletes this uninstaller's entries in the machine's list of installed programs. Each
 * function opens the list key, works through package/uninstall_entry.h's helpers and closes the
 * key before returning.
 */
#include "uninstaller/registration_entry.h"

#include <cstdint>

#include "package/uninstall_entry.h"
#include "platform/platform.h"

namespace {

// Registry key names have at most 255 characters.
constexpr size_t KEY_NAME_SIZE = 256;

}  // namespace

char* read_registered_name(const char* uninstaller_path) {
    RegistryKey* list = open_machine_key(UNINSTALL_LIST_KEY);
    if (!list) return nullptr;
    char name[KEY_NAME_SIZE];
    char* display_name = nullptr;
    // Stops at the first subkey naming the uninstaller, so only the first match's DisplayName is
    // read.
    for (uint32_t index = 0; !display_name && subkey_name(list, index, name, sizeof name); ++index)
        if (entry_names_uninstaller(list, name, uninstaller_path)) display_name = read_subkey_string(list, name, "DisplayName");
    close_key(list);
    return display_name;
}

void remove_registration(const char* uninstaller_path) {
    RegistryKey* list = open_machine_key(UNINSTALL_LIST_KEY);
    if (!list) return;
    remove_entries_naming(list, uninstaller_path, "");
    close_key(list);
}
