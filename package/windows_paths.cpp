#include "package/windows_paths.h"

#include <cstdlib>
#include <cstring>

#include "package/record_names.h"
#include "platform/platform.h"

namespace {

constexpr size_t DRIVE_ROOT_LENGTH = 3;  // "X:\"

}  // namespace

bool read_as_windows(char* path, size_t& length) {
    if (length < DRIVE_ROOT_LENGTH || !is_absolute_path(path)) return true;
    bool every_name_kept = true;
    size_t read = DRIVE_ROOT_LENGTH - 1, written = read;
    while (read < length) {
        while (read < length && is_path_separator(path[read])) ++read;
        path[written++] = '\\';
        size_t name = read;
        while (read < length && !is_path_separator(path[read])) ++read;
        if (read == name) break;  // the separators ended the path
        size_t kept = trimmed_name_length(path + name, read - name);
        every_name_kept = every_name_kept && kept > 0;
        memmove(path + written, path + name, kept);
        written += kept;
    }
    length = written;
    path[length] = '\0';
    return every_name_kept;
}

char* path_in_folder(const char* folder, const char* name) {
    size_t folder_length = strlen(folder), name_length = strlen(name);
    char* path = static_cast<char*>(malloc(folder_length + name_length + 1));
    if (!path) return nullptr;
    memcpy(path, folder, folder_length);
    memcpy(path + folder_length, name, name_length + 1);
    return path;
}
