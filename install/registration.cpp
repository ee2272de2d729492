#include "install/registration.h"

#include <cstdlib>
#include <cstring>

#include "package/uninstall_entry.h"
#include "platform/platform.h"

namespace {

constexpr char REPLACED_IN_KEY_NAME[] = "/\\ *?&~`!@#$:;%^()";

}  // namespace

bool register_uninstall(const char* display_name, const char* uninstall_command, const char* web_address,
                        const char* publisher) {
    // An empty name would put the values on the list's own key.
    size_t name_length = strlen(display_name);
    if (name_length == 0) return false;
    char* key_path = static_cast<char*>(malloc(sizeof UNINSTALL_LIST_KEY + 1 + name_length));
    if (!key_path) return false;
    memcpy(key_path, UNINSTALL_LIST_KEY, sizeof UNINSTALL_LIST_KEY - 1);
    key_path[sizeof UNINSTALL_LIST_KEY - 1] = '\\';
    char* key_name = key_path + sizeof UNINSTALL_LIST_KEY;
    for (size_t i = 0; i <= name_length; ++i)
        key_name[i] = display_name[i] && strchr(REPLACED_IN_KEY_NAME, display_name[i]) ? '_' : display_name[i];

    RegistryKey* key = create_machine_key(key_path);
    free(key_path);
    if (!key) return false;
    bool written = set_key_string(key, "DisplayName", display_name) &&
                   set_key_string(key, "UninstallString", uninstall_command) &&
                   set_key_string(key, "URLUpdateInfo", web_address) &&
                   set_key_string(key, "URLInfoAbout", web_address) && set_key_string(key, "Publisher", publisher) &&
                   set_key_number(key, "NoModify", 1) && set_key_number(key, "NoRepair", 1);
    close_key(key);
    return written;
}
