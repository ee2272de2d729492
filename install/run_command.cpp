#include "install/run_command.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "package/record_names.h"
#include "package/windows_paths.h"
#include "platform/platform.h"

namespace {

// The longest path Windows can name; a longer candidate is no program.
constexpr size_t MAX_PROGRAM_PATH_LENGTH = 32767;
constexpr size_t DRIVE_ROOT_LENGTH = 3;  // "X:\"

struct Piece {
    const char* text;
    size_t length;
};

// The pieces one after the other in a new heap string; null without memory.
template <size_t COUNT>
char* joined(const Piece (&pieces)[COUNT]) {
    size_t length = 0;
    for (const Piece& piece : pieces) length += piece.length;
    char* text = static_cast<char*>(malloc(length + 1));
    if (!text) return nullptr;
    char* end = text;
    for (const Piece& piece : pieces) {
        memcpy(end, piece.text, piece.length);
        end += piece.length;
    }
    *end = '\0';
    return text;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Whether the last name of the path has an extension.
bool has_extension(const char* path, size_t length) {
    for (size_t i = length; i > 0 && !is_path_separator(path[i - 1]); --i)
        if (path[i - 1] == '.') return true;
    return false;
}

// Whether each name of a relative path is an entry of its own: no "..", device or drive, and
// no separator at either end.
bool names_entries_only(const char* path, size_t length) {
    char* copy = joined({{path, length}});
    bool plain = copy != nullptr;
    for (char* name = copy; plain; ++name) {
        char* end = strpbrk(name, "\\/");
        if (end) *end = '\0';
        plain = names_an_entry(name);
        if (!end) break;
        name = end;
    }
    free(copy);
    return plain;
}

bool in_system_folder(const char* path, size_t length, const ProgramFolders& folders, SystemProgramFolder folder,
                      bool directly) {
    const char* system_folder = folders.system_folders[folder];
    return lies_in_folder(path, length, system_folder, strlen(system_folder), directly);
}

bool may_start_from(const char* path, size_t length, const ProgramFolders& folders) {
    size_t root_length = strlen(folders.install_root) - 1;  // without its backslash
    return lies_in_folder(path, length, folders.install_root, root_length, false) ||
           in_system_folder(path, length, folders, FOLDER_SYSTEM, true) ||
           in_system_folder(path, length, folders, FOLDER_WINDOWS, true) ||
           in_system_folder(path, length, folders, FOLDER_PROGRAM_FILES, false) ||
           in_system_folder(path, length, folders, FOLDER_PROGRAM_FILES_X86, false);
}

// `path` (a heap string, or null) as Windows resolves it, when it names a program that may be
// started: each of its names an entry of its own, in a folder only administrators can change,
// and a file. Otherwise it is freed, and the result is null.
char* startable(char* path, const ProgramFolders& folders) {
    size_t length = path ? strlen(path) : 0;
    if (path && resolve_as_windows(path, length) &&
        names_entries_only(path + DRIVE_ROOT_LENGTH, length - DRIVE_ROOT_LENGTH) &&
        may_start_from(path, length, folders) && is_file(path))
        return path;
    free(path);
    return nullptr;
}

char* find_program(const char* name, size_t length, const ProgramFolders& folders) {
    const char* exe = has_extension(name, length) ? "" : ".exe";
    Piece extension{exe, strlen(exe)};
    if (is_absolute_path(name)) return startable(joined({{name, length}, extension}), folders);
    if (length == 0 || !names_entries_only(name, length)) return nullptr;
    const char* root = folders.install_root;
    char* found = startable(joined({{root, strlen(root)}, {name, length}, extension}), folders);
    bool has_folders = memchr(name, '\\', length) || memchr(name, '/', length);
    if (found || has_folders) return found;
    for (SystemProgramFolder folder : {FOLDER_SYSTEM, FOLDER_WINDOWS}) {
        const char* system_folder = folders.system_folders[folder];
        if (*system_folder &&
            (found = startable(joined({{system_folder, strlen(system_folder)}, {"\\", 1}, {name, length}, extension}),
                               folders)))
            return found;
    }
    return nullptr;
}

}  // namespace

void read_program_folders(const char* install_root, ProgramFolders& folders) {
    folders.install_root = install_root;
    for (int folder = 0; folder < SYSTEM_PROGRAM_FOLDER_COUNT; ++folder) {
        char* path = folders.system_folders[folder];
        bool read = folder == FOLDER_SYSTEM    ? read_system_folder(path, SYSTEM_FOLDER_BUFFER_SIZE)
                    : folder == FOLDER_WINDOWS ? read_windows_folder(path, SYSTEM_FOLDER_BUFFER_SIZE)
                                               : read_program_files_folder(folder == FOLDER_PROGRAM_FILES_X86, path,
                                                                           SYSTEM_FOLDER_BUFFER_SIZE);
        if (!read) *path = '\0';
    }
}

bool names_program_by_absolute_path(const char* run_command) {
    return is_absolute_path(run_command + (*run_command == '"'));
}

char* find_run_command_program(const char* run_command, const ProgramFolders& folders) {
    if (*run_command == '"') {
        const char* name = run_command + 1;
        const char* quote = strchr(name, '"');
        size_t length = quote ? size_t(quote - name) : strlen(name);
        return length <= MAX_PROGRAM_PATH_LENGTH ? find_program(name, length, folders) : nullptr;
    }
    size_t length = strlen(run_command);
    while (length > 0 && is_blank(run_command[length - 1])) --length;
    for (size_t end = length < MAX_PROGRAM_PATH_LENGTH ? length : MAX_PROGRAM_PATH_LENGTH; end > 0; --end) {
        bool ends_a_word = end == length || (is_blank(run_command[end]) && !is_blank(run_command[end - 1]));
        if (!ends_a_word) continue;
        if (char* found = find_program(run_command, end, folders)) return found;
    }
    return nullptr;
}
