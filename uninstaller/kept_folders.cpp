/*
 * Collects the folders an uninstall must keep: the Windows folder, and each string value under
 * both shell-folder keys of the current user and of the local machine, with REG_EXPAND_SZ values
 * expanded. add_folder copies each path to the heap without trailing backslashes.
 * read_kept_folders then hands the resulting arrays to FolderRules. Three scratch buffers are
 * allocated once and shared by all four key enumerations.
 */
#include "uninstaller/kept_folders.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

// The shell keeps each folder's path in both keys: "Shell Folders" as the installer read it,
// "User Shell Folders" as the shell itself does, with variables such as %USERPROFILE%.
constexpr const char* SHELL_FOLDER_KEYS[] = {
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
};
constexpr DWORD VALUE_NAME_SIZE = 16384;  // the registry's limit for value names
constexpr DWORD FOLDER_SIZE = 32768;

// Once failed is set it stays set, and the list may be missing folders.
struct FolderList {
    char** folders;
    size_t count;
    bool failed;
};

// Without a trailing backslash, as the log names folders.
void add_folder(FolderList& list, const char* folder) {
    size_t length = strlen(folder);
    while (length > 3 && folder[length - 1] == '\\') --length;
    char* copy = static_cast<char*>(malloc(length + 1));
    // grown is kept even when copy failed, so the existing array is not lost; count rises only on
    // success.
    auto** grown = static_cast<char**>(realloc(list.folders, (list.count + 1) * sizeof(char*)));
    if (grown) list.folders = grown;
    if (!copy || !grown) {
        free(copy);
        list.failed = true;
        return;
    }
    memcpy(copy, folder, length);
    copy[length] = '\0';
    list.folders[list.count++] = copy;
}

void add_shell_folders(FolderList& list, HKEY root, const char* key_path, char* name, char* value, char* expanded) {
    HKEY key;
    if (RegOpenKeyExA(root, key_path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
    for (DWORD index = 0;; ++index) {
        // One byte is held back for the terminator written below.
        DWORD name_size = VALUE_NAME_SIZE, value_size = FOLDER_SIZE - 1, type;
        LONG status = RegEnumValueA(key, index, name, &name_size, nullptr, &type, reinterpret_cast<BYTE*>(value),
                                    &value_size);
        if (status == ERROR_NO_MORE_ITEMS) break;
        // Values too large for the buffers, and values that are not strings, are skipped, and
        // enumeration goes on at the next index.
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) continue;
        value[value_size] = '\0';  // registry strings need not carry their terminator
        if (type == REG_SZ) {
            add_folder(list, value);
        } else {
            // The result counts the terminator. A value above FOLDER_SIZE means the buffer was too
            // small, and 0 means the expansion failed; both are skipped.
            DWORD expanded_length = ExpandEnvironmentStringsA(value, expanded, FOLDER_SIZE);
            if (expanded_length > 0 && expanded_length <= FOLDER_SIZE) add_folder(list, expanded);
        }
    }
    RegCloseKey(key);
}

}  // namespace

bool read_kept_folders(FolderRules& rules) {
    char windows_folder[MAX_PATH];
    UINT length = GetSystemWindowsDirectoryA(windows_folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    FolderList windows{}, shell{};
    add_folder(windows, windows_folder);

    char* name = static_cast<char*>(malloc(VALUE_NAME_SIZE));
    char* value = static_cast<char*>(malloc(FOLDER_SIZE));
    char* expanded = static_cast<char*>(malloc(FOLDER_SIZE));
    if (name && value && expanded) {
        const HKEY roots[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
        for (HKEY root : roots)
            for (const char* key_path : SHELL_FOLDER_KEYS) add_shell_folders(shell, root, key_path, name, value, expanded);
    }
    // A missing key only leaves fewer shell folders. Only memory decides the result, so the shell
    // list may be empty, with null folders and a count of 0.
    bool read = name && value && expanded && !windows.failed && !shell.failed;
    free(name);
    free(value);
    free(expanded);
    if (!read) return false;
    // The element exists because windows.failed is false.
    rules.windows_folder = windows.folders[0];
    rules.shell_folders = shell.folders;
    rules.shell_folder_count = shell.count;
    return true;
}
