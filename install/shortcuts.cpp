#include "install/shortcuts.h"

#include <cstring>

#include "install/uninstall_log.h"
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

bool is_separator(char c) { return c == '\\' || c == '/'; }

// "X:\" or "X:/": the folder walk starts at that drive's root.
bool is_absolute(const char* path) {
    char drive = path[0];
    return ((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z')) && path[1] == ':' &&
           is_separator(path[2]);
}

}  // namespace

const char* shell_folder_path(const char* value_name) {
    return read_shell_folder(value_name, shell_folder_buffer, sizeof shell_folder_buffer) ? shell_folder_buffer
                                                                                         : nullptr;
}

const char* expand_link_path(const char* link_path) {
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
            if (!append(position++, 1)) return nullptr;
            continue;
        }
        char letter = position[1];
        if (letter == '\0') break;
        position += 2;
        if (const char* value_name = macro_value_name(letter)) {
            const char* folder = shell_folder_path(value_name);
            if (!folder || !append(folder, strlen(folder))) return nullptr;
        }
        if (*position == '\0') break;
        if (!append(position++, 1)) return nullptr;
    }
    expanded_link_path[length] = '\0';
    return expanded_link_path;
}

bool create_link_folders(const char* link) {
    size_t link_length = strlen(link);
    char saved_directory[LINK_FOLDER_BUFFER_SIZE];
    if (!is_absolute(link) || link_length >= LINK_FOLDER_BUFFER_SIZE ||
        !current_directory(saved_directory, LINK_FOLDER_BUFFER_SIZE))
        return false;

    const char root[] = {link[0], ':', '\\', '\0'};
    bool entered = change_directory(root);
    char folder[LINK_FOLDER_BUFFER_SIZE];
    size_t folder_length = 0;
    size_t last_separator = 0;
    for (size_t i = 3; entered && i < link_length; ++i) {
        if (!is_separator(link[i])) {
            folder[folder_length++] = link[i];
            continue;
        }
        last_separator = i;
        folder[folder_length] = '\0';
        // Two separators in a row name no folder.
        if (folder_length > 0) entered = enter_new_directory(folder);
        folder_length = 0;
    }
    if (entered) {
        memcpy(folder, link, last_separator);
        folder[last_separator] = '\0';
        log_add(LOG_LINK_FOLDER, "", folder);
    }
    change_directory(saved_directory);
    return entered;
}

bool create_shortcut(const char* target_path, const char* link, const char* working_dir, const char* arguments,
                     const char* description) {
    if (strlen(link) > MAX_SAVED_LINK_PATH || !is_absolute(link)) return false;
    ShellLink* shell_link = create_shell_link(target_path, description, working_dir, arguments);
    if (!shell_link) return false;
    bool saved = create_link_folders(link);
    if (saved) {
        // Logged ahead of the save, so that a link written only in part is removed as well.
        log_add(LOG_FILE, "", link);
        saved = save_shell_link(shell_link, link);
    }
    release_shell_link(shell_link);
    return saved;
}
