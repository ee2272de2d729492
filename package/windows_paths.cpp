/*
 * Rewrites a drive-absolute path in place. It reads names separated by either slash and writes
 * each back after a single backslash, trimmed by trimmed_name_length. Output never gets longer
 * than what has been read, so one buffer serves both. In resolve mode, "." is dropped and ".."
 * removes the name before it. lies_in_folder and path_in_folder work on paths already in this
 * form.
 */
#include "package/windows_paths.h"

#include <cstdlib>
#include <cstring>

#include "package/record_names.h"
#include "platform/platform.h"

namespace {

constexpr size_t DRIVE_ROOT_LENGTH = 3;  // "X:\"

bool is_name(const char* name, size_t length, const char* expected) {
    return length == strlen(expected) && memcmp(name, expected, length) == 0;
}

// The rewriting of read_as_windows and resolve_as_windows; `resolve_dots` gives "." and ".."
// their meaning instead of refusing them.
bool rewrite_as_windows(char* path, size_t& length, bool resolve_dots) {
    // A path that is not absolute is left untouched: read_as_windows reports success,
    // resolve_as_windows reports failure.
    if (length < DRIVE_ROOT_LENGTH || !is_absolute_path(path)) return !resolve_dots;
    bool every_name_kept = true;
    // Both cursors start at index 2, just after "X:", so the separator that follows is rewritten
    // as a backslash.
    size_t read = DRIVE_ROOT_LENGTH - 1, written = read;
    while (read < length) {
        while (read < length && is_path_separator(path[read])) ++read;
        path[written++] = '\\';
        size_t name = read;
        while (read < length && !is_path_separator(path[read])) ++read;
        // The backslash just written stays, so "C:\a//" becomes "C:\a\".
        if (read == name) break;  // the separators ended the path
        size_t name_length = read - name;
        if (resolve_dots && is_name(path + name, name_length, ".")) {
            --written;
            continue;
        }
        if (resolve_dots && is_name(path + name, name_length, "..")) {
            --written;  // the separator just written, then the name before it
            // The walk stops at the previous backslash, never below index 2. "C:\a\b\.." ends with
            // written at the backslash before b, giving "C:\a".
            while (written > DRIVE_ROOT_LENGTH - 1 && path[--written] != '\\') {
            }
            continue;
        }
        size_t kept = trimmed_name_length(path + name, name_length);
        // A name trimmed to nothing makes the result false, but the rewriting still goes on to the
        // end.
        every_name_kept = every_name_kept && kept > 0;
        memmove(path + written, path + name, kept);
        written += kept;
    }
    // A path that "." or ".." ended keeps the separator of the folder it names.
    if (written < DRIVE_ROOT_LENGTH) written = DRIVE_ROOT_LENGTH;
    length = written;
    path[length] = '\0';
    return every_name_kept;
}

}  // namespace

bool read_as_windows(char* path, size_t& length) { return rewrite_as_windows(path, length, false); }

bool resolve_as_windows(char* path, size_t& length) { return rewrite_as_windows(path, length, true); }

bool lies_in_folder(const char* path, size_t path_length, const char* folder, size_t folder_length, bool directly) {
    // A separator must follow the folder, with at least one character after it, so the folder
    // itself never counts as lying in it.
    if (path_length <= folder_length + 1 || path[folder_length] != '\\' ||
        !same_path_without_case(path, folder_length, folder, folder_length))
        return false;
    // In the `directly` case, no backslash may follow the one after the folder.
    return !directly || !memchr(path + folder_length + 1, '\\', path_length - folder_length - 1);
}

char* path_in_folder(const char* folder, const char* name) {
    size_t folder_length = strlen(folder), name_length = strlen(name);
    char* path = static_cast<char*>(malloc(folder_length + name_length + 1));
    if (!path) return nullptr;
    memcpy(path, folder, folder_length);
    // The name is copied with its terminator.
    memcpy(path + folder_length, name, name_length + 1);
    return path;
}
