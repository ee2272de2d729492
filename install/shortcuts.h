// Shortcuts: link paths with the per-user folder macros "$D" (desktop), "$P" (Programs),
// "$S" (Start menu) and "$s" (Startup), their folders, their log entries, the link files.
#pragma once

#include <cstdint>

constexpr uint32_t SHELL_FOLDER_BUFFER_SIZE = 16384;
constexpr uint32_t LINK_PATH_BUFFER_SIZE = 4096;
constexpr uint32_t LINK_FOLDER_BUFFER_SIZE = 1024;
// The shell saves a link under a path of at most MAX_PATH - 1 characters.
constexpr uint32_t MAX_SAVED_LINK_PATH = 259;

enum LinkExpansion {
    LINK_EXPANDED,
    LINK_FOLDER_MISSING,  // a macro's folder cannot be looked up
    // A macro's folder lies in the Windows folder, is no absolute path, or is not on a local
    // drive: the user's own registry says where it is, and an elevated installer must not make
    // folders and links there for whoever wrote it.
    LINK_FOLDER_REFUSED,
    LINK_PATH_TOO_LONG,   // longer than LINK_PATH_BUFFER_SIZE allows
};

// The link path with every macro replaced by its folder, in a buffer that the next call
// reuses. A '$' followed by another letter expands to nothing, and the character after a
// macro's letter is copied without being examined. Separators stay as they are written: the
// uninstall log keeps them, and the uninstaller reads them as Windows does. `expanded` is set
// when the result is LINK_EXPANDED.
LinkExpansion expand_link_path(const char* link_path, const char*& expanded);

// The per-user shell folder of that registry value name, in a buffer that the next lookup
// reuses; null when it cannot be read.
const char* shell_folder_path(const char* value_name);

// Whether a shell folder's path may take the installation's links: absolute, read as Windows
// reads it with no name that reads as nothing, on a local drive, and outside the Windows folder.
bool is_usable_shell_folder(const char* path);

// Creates the missing folders of an absolute link path, logs the link's folder (the path cut
// before its last separator, as it is spelt), and leaves the current directory as it found it.
// The folder and the link are journaled before anything is made.
// Empty names between doubled separators make no folder. False when a folder could not be made
// or entered, or a folder's or the link's own name is no entry of its own once Windows has
// trimmed it (names_an_entry): nothing is logged then.
bool create_link_folders(const char* link);

// Makes and saves the shell link `link` that starts target_path, and logs it with its
// folder. False when the shortcut could not be made.
bool create_shortcut(const char* target_path, const char* link, const char* working_dir, const char* arguments,
                     const char* description);
