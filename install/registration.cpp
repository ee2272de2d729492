#include "install/registration.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "package/uninstall_entry.h"
#include "package/version_info.h"
#include "platform/platform.h"

namespace {

constexpr char REPLACED_IN_KEY_NAME[] = "/\\ *?&~`!@#$:;%^()";
constexpr size_t FOLDER_SUFFIX_LENGTH = 9;  // "_" and eight hexadecimal digits
constexpr size_t KEY_NAME_SIZE = MAX_KEY_NAME_LENGTH + 1;

// display_name with the characters the list cannot take as underscores, cut to at most `limit`
// bytes where no UTF-8 character is split.
void make_key_name(const char* display_name, size_t limit, char (&name)[KEY_NAME_SIZE]) {
    size_t length = strlen(display_name);
    if (length > limit) {
        length = limit;
        while (length > 0 && (static_cast<unsigned char>(display_name[length]) & 0xC0) == 0x80) --length;
    }
    for (size_t i = 0; i < length; ++i)
        name[i] = strchr(REPLACED_IN_KEY_NAME, display_name[i]) ? '_' : display_name[i];
    name[length] = '\0';
}

// FNV-1a of the path with its ASCII letters in capitals, as the folder is the same in any case.
uint32_t folder_hash(const char* uninstaller_path) {
    uint32_t hash = 2166136261u;
    for (const char* c = uninstaller_path; *c; ++c) {
        char upper = *c >= 'a' && *c <= 'z' ? char(*c - 'a' + 'A') : *c;
        hash = (hash ^ static_cast<unsigned char>(upper)) * 16777619u;
    }
    return hash;
}

void append_folder_suffix(char (&name)[KEY_NAME_SIZE], uint32_t hash) {
    size_t length = strlen(name);
    name[length++] = '_';
    for (int shift = 28; shift >= 0; shift -= 4) name[length++] = "0123456789ABCDEF"[(hash >> shift) & 0xF];
    name[length] = '\0';
}

// Whether the subkey `name` of the list is free for this installation: missing, or its own.
bool is_free_for(RegistryKey* list, const char* name, const char* uninstaller_path) {
    return !has_subkey(list, name) || entry_names_uninstaller(list, name, uninstaller_path);
}

// The key name this installation takes; false when both are another program's.
bool choose_key_name(RegistryKey* list, const char* display_name, const char* uninstaller_path,
                     char (&name)[KEY_NAME_SIZE]) {
    make_key_name(display_name, MAX_KEY_NAME_LENGTH, name);
    if (is_free_for(list, name, uninstaller_path)) return true;
    make_key_name(display_name, MAX_KEY_NAME_LENGTH - FOLDER_SUFFIX_LENGTH, name);
    append_folder_suffix(name, folder_hash(uninstaller_path));
    return is_free_for(list, name, uninstaller_path);
}

// before + path + after as a heap string; null without memory.
char* enclosed(const char* before, const char* path, const char* after) {
    size_t before_length = strlen(before), length = strlen(path), after_length = strlen(after);
    char* text = static_cast<char*>(malloc(before_length + length + after_length + 1));
    if (!text) return nullptr;
    memcpy(text, before, before_length);
    memcpy(text + before_length, path, length);
    memcpy(text + before_length + length, after, after_length + 1);
    return text;
}

bool write_values(const char* key_path, const InstalledProduct& product) {
    // A path with a comma would otherwise lend the icon's index its tail.
    char* icon = enclosed("", product.uninstaller_path, ",0");
    char* uninstall_command = enclosed("\"", product.uninstaller_path, "\"");
    RegistryKey* key = icon && uninstall_command ? create_machine_key(key_path) : nullptr;
    char version[PRODUCT_VERSION_BUFFER_SIZE];
    bool written = key && set_key_string(key, "DisplayName", product.display_name) &&
                   set_key_string(key, "UninstallString", uninstall_command) &&
                   set_key_string(key, "DisplayIcon", icon) &&
                   set_key_string(key, "InstallLocation", product.install_location) &&
                   set_key_number(key, "EstimatedSize", product.estimated_size_kb) &&
                   set_key_string(key, "URLUpdateInfo", product.web_address) &&
                   set_key_string(key, "URLInfoAbout", product.web_address) &&
                   set_key_string(key, "Publisher", product.publisher) && set_key_number(key, "NoModify", 1) &&
                   set_key_number(key, "NoRepair", 1) &&
                   (!read_product_version(version, sizeof version) || set_key_string(key, "DisplayVersion", version));
    if (key) close_key(key);
    free(icon);
    free(uninstall_command);
    return written;
}

}  // namespace

bool register_uninstall(const InstalledProduct& product) {
    const char *display_name = product.display_name, *uninstaller_path = product.uninstaller_path;
    // An empty name would put the values on the list's own key.
    if (display_name[0] == '\0') return false;
    RegistryKey* list = open_machine_key(UNINSTALL_LIST_KEY);
    char name[KEY_NAME_SIZE];
    // A list that is missing holds no entry to take care of: the first one creates it.
    bool chosen = list ? choose_key_name(list, display_name, uninstaller_path, name)
                       : (make_key_name(display_name, MAX_KEY_NAME_LENGTH, name), true);
    // Earlier versions' entries for this folder, under the names they had, give way to this one.
    if (chosen && list) remove_entries_naming(list, uninstaller_path, name);
    if (list) close_key(list);
    char* key_path = static_cast<char*>(malloc(sizeof UNINSTALL_LIST_KEY + 1 + strlen(name)));
    bool written = chosen && key_path;
    if (written) {
        memcpy(key_path, UNINSTALL_LIST_KEY, sizeof UNINSTALL_LIST_KEY - 1);
        key_path[sizeof UNINSTALL_LIST_KEY - 1] = '\\';
        memcpy(key_path + sizeof UNINSTALL_LIST_KEY, name, strlen(name) + 1);
        written = write_values(key_path, product);
    }
    free(key_path);
    return written;
}
