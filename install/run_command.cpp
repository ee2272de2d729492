#include "install/run_command.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "package/record_names.h"
#include "platform/platform.h"

namespace {

// The system's folder paths fit in MAX_PATH; room to spare for an unusual Windows.
constexpr size_t SYSTEM_FOLDER_BUFFER_SIZE = 1024;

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

// Whether the last name of the path has an extension.
bool has_extension(const char* path, size_t length) {
    for (size_t i = length; i > 0 && !is_path_separator(path[i - 1]); --i)
        if (path[i - 1] == '.') return true;
    return false;
}

// `folder` (empty, or ending with a backslash) followed by `name`, with ".exe" where the name has
// no extension; null when no such file exists.
char* existing_file(const char* folder, const char* name, size_t name_length) {
    const char* exe = has_extension(name, name_length) ? "" : ".exe";
    char* path = joined({{folder, strlen(folder)}, {name, name_length}, {exe, strlen(exe)}});
    if (path && is_file(path)) return path;
    free(path);
    return nullptr;
}

// Whether each name of a relative path is an entry of its own: no "..", device or drive, and
// no separator at either end.
bool names_entries_only(const char* path, size_t length) {
    char* copy = joined({{path, length}});
    bool plain = copy != nullptr;
    for (char* name = copy; plain && name;) {
        char* end = strpbrk(name, "\\/");
        if (end) *end++ = '\0';
        plain = names_an_entry(name);
        name = end;
    }
    free(copy);
    return plain;
}

char* find_program(const char* name, size_t length, const char* install_root) {
    if (is_absolute_path(name)) return existing_file("", name, length);
    if (!names_entries_only(name, length)) return nullptr;
    char* found = existing_file(install_root, name, length);
    bool has_folders = memchr(name, '\\', length) || memchr(name, '/', length);
    if (found || has_folders) return found;
    char folder[SYSTEM_FOLDER_BUFFER_SIZE];
    for (bool (*read_folder)(char*, size_t) : {read_system_folder, read_windows_folder}) {
        if (!read_folder(folder, sizeof folder - 1)) continue;
        strcat(folder, "\\");
        if ((found = existing_file(folder, name, length))) return found;
    }
    return nullptr;
}

}  // namespace

bool resolve_run_command(const char* run_command, const char* install_root, ResolvedCommand& resolved) {
    resolved = {};
    const char* name = run_command;
    const char* arguments;
    size_t length;
    if (*name == '"') {
        ++name;
        const char* quote = strchr(name, '"');
        length = quote ? size_t(quote - name) : strlen(name);
        arguments = quote ? quote + 1 : name + length;
    } else {
        length = strcspn(name, " \t");
        arguments = name + length;
    }
    if (length == 0 || !(resolved.program = find_program(name, length, install_root))) return false;
    resolved.command_line =
        joined({{"\"", 1}, {resolved.program, strlen(resolved.program)}, {"\"", 1}, {arguments, strlen(arguments)}});
    if (!resolved.command_line) free_resolved_command(resolved);
    return resolved.program != nullptr;
}

void free_resolved_command(ResolvedCommand& resolved) {
    free(resolved.program);
    free(resolved.command_line);
    resolved = {};
}
