#include "install/shortcuts.h"

#include <cstring>

#include "install/journal.h"
#include "install/uninstall_log.h"
#include "package/record_names.h"
#include "package/windows_paths.h"
#include "platform/platform.h"

namespace {

char shell_folder_buffer[SHELL_FOLDER_BUFFER_SIZE];
char expanded_link_path[LINK_PATH_BUFFER_SIZE];

const char* macro_value_name(char letter) {
    switch (letter) {
    case 'D': return "Desktop";
    case 'P': return "Programs";
    case 'S': return "Start Menu";
    case 's': return "Startup";
    default: return nullptr;
    }
}

// Calls visit(end) for each name of the path after "X:\", copied zero-terminated into `name`;
// `end` is the index just past it, the path's length for the link's own name. Names that
// doubled separators leave empty are passed over. Stops at the first false.
template <typename Visit>
bool for_each_name(const char* link, size_t link_length, char* name, Visit visit) {
    size_t name_length = 0;
    for (size_t i = 3; i <= link_length; ++i) {
        if (i < link_length && !is_path_separator(link[i])) {
            name[name_length++] = link[i];
            continue;
        }
        name[name_length] = '\0';
        if (name_length > 0 && !visit(i)) return false;
        name_length = 0;
    }
    return true;
}

}  // namespace

const char* shell_folder_path(const char* value_name) {
    return read_shell_folder(value_name, shell_folder_buffer, sizeof shell_folder_buffer) ? shell_folder_buffer
                                                                                         : nullptr;
}

bool is_usable_shell_folder(const char* path) {
    char read[SHELL_FOLDER_BUFFER_SIZE];
    char windows[LINK_FOLDER_BUFFER_SIZE];
    size_t length = strlen(path);
    memcpy(read, path, length + 1);  // the lookup fits it in SHELL_FOLDER_BUFFER_SIZE
    if (!is_absolute_path(read) || !read_as_windows(read, length) || !is_local_drive(read[0]) ||
        !read_windows_folder(windows, sizeof windows))
        return false;
    size_t windows_length = strlen(windows);
    bool in_windows = length >= windows_length && same_path_without_case(read, windows_length, windows, windows_length) &&
                      (length == windows_length || read[windows_length] == '\\');
    return !in_windows;
}

LinkExpansion expand_link_path(const char* link_path, const char*& expanded) {
    size_t length = 0;
    auto append = [&length](const char* text, size_t count) {
        if (length + count >= LINK_PATH_BUFFER_SIZE) return false;
        memcpy(expanded_link_path + length, text, count);
        length += count;
        return true;
    };

    const char* position = link_path;
    while (*position) {
        if (*position != '$') {
            if (!append(position++, 1)) return LINK_PATH_TOO_LONG;
            continue;
        }
        char letter = position[1];
        if (letter == '\0') break;
        position += 2;
        if (const char* value_name = macro_value_name(letter)) {
            const char* folder = shell_folder_path(value_name);
            if (!folder) return LINK_FOLDER_MISSING;
            if (!is_usable_shell_folder(folder)) return LINK_FOLDER_REFUSED;
            if (!append(folder, strlen(folder))) return LINK_PATH_TOO_LONG;
        }
        if (*position == '\0') break;
        if (!append(position++, 1)) return LINK_PATH_TOO_LONG;
    }
    expanded_link_path[length] = '\0';
    expanded = expanded_link_path;
    return LINK_EXPANDED;
}

bool create_link_folders(const char* link) {
    size_t link_length = strlen(link);
    char saved_directory[LINK_FOLDER_BUFFER_SIZE];
    char name[LINK_FOLDER_BUFFER_SIZE];
    // Every name on the way and the link's own must name an entry of its own once Windows has
    // dropped its trailing dots and spaces, checked before anything is made: "CON.lnk" is the
    // console, ".." climbs, but "Acme Inc." is the folder "Acme Inc". A path that ends with a
    // separator names a folder and no link.
    if (!is_absolute_path(link) || link_length >= LINK_FOLDER_BUFFER_SIZE || is_path_separator(link[link_length - 1]) ||
        !for_each_name(link, link_length, name, [&](size_t) { return names_an_entry(name); }) ||
        !current_directory(saved_directory, LINK_FOLDER_BUFFER_SIZE))
        return false;

    // The folder as the link path spells it: up to its last separator after "X:\".
    char folder[LINK_FOLDER_BUFFER_SIZE];
    size_t folder_length = link_length;
    while (folder_length > 3 && !is_path_separator(link[folder_length])) --folder_length;
    if (folder_length == 3 && !is_path_separator(link[3])) folder_length = 0;
    memcpy(folder, link, folder_length);
    folder[folder_length] = '\0';
    journal_add(LOG_LINK_FOLDER, "", folder);
    journal_add(LOG_FILE, "", link);

    const char root[] = {link[0], ':', '\\', '\0'};
    bool made = false;  // the innermost folder, by this walk
    bool entered = change_directory(root) && for_each_name(link, link_length, name, [&](size_t end) {
        return end == link_length || enter_new_directory(name, made);  // the link's own name makes no folder
    });
    if (entered) log_add(LOG_LINK_FOLDER, "", folder, made);
    change_directory(saved_directory);
    return entered;
}

bool create_shortcut(const char* target_path, const char* link, const char* working_dir, const char* arguments,
                     const char* description) {
    if (strlen(link) > MAX_SAVED_LINK_PATH || !is_absolute_path(link)) return false;
    ShellLink* shell_link = create_shell_link(target_path, description, working_dir, arguments);
    if (!shell_link) return false;
    bool saved = create_link_folders(link);
    if (saved) {
        // Logged ahead of the save, so that a link written only in part is removed as well.
        log_add(LOG_FILE, "", link, !entry_exists(link));
        saved = save_shell_link(shell_link, link);
    }
    release_shell_link(shell_link);
    return saved;
}
