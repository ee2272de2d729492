#include "uninstaller/safe_removal.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/win32_links.h"

namespace {

constexpr char FINAL_PATH_PREFIX[] = "\\\\?\\";  // what GetFinalPathNameByHandle puts before "C:\"

// The entry itself, never what a link leads to; a folder as well as a file.
HANDLE open_entry(const char* path, DWORD access) {
    return CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool read_attributes(HANDLE entry, FILE_ATTRIBUTE_TAG_INFO& info) {
    return GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &info, sizeof info);
}

bool is_gone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// A link on the way is reported as such; what the removal relies on is the check of the open
// entry's own path (is_where_it_is_named), since the way can change after it has been looked
// at. Wine shows a POSIX symbolic link to a folder as a reparse point without a tag, one to a
// file as a plain file.
RemovalResult check_the_way(const char* path) {
    switch (look_along(path)) {
    case WAY_PLAIN: return REMOVAL_DONE;
    case WAY_MISSING: return REMOVAL_DONE;  // gone: there is nothing to remove
    case WAY_THROUGH_LINK: return REMOVAL_THROUGH_LINK;
    case WAY_UNREADABLE: break;
    }
    return REMOVAL_FAILED;
}

// Whether the system names the open entry by `path`. Whatever led elsewhere on the way, a link
// or a folder renamed since it was looked at, shows here. Under Wine this is also what catches
// a POSIX symbolic link to a file, which it shows as that file: it names the open entry by
// where it really is.
bool is_where_it_is_named(HANDLE entry, const char* path) {
    size_t length = strlen(path);
    size_t size = sizeof FINAL_PATH_PREFIX + length + 1;
    char* final_path = static_cast<char*>(malloc(size));
    if (!final_path) return false;
    DWORD final_length = GetFinalPathNameByHandleA(entry, final_path, DWORD(size), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    const size_t prefix_length = sizeof FINAL_PATH_PREFIX - 1;
    bool same = final_length > prefix_length && final_length < size &&
                memcmp(final_path, FINAL_PATH_PREFIX, prefix_length) == 0 &&
                same_path_without_case(final_path + prefix_length, final_length - prefix_length, path, length);
    free(final_path);
    return same;
}

RemovalResult remove_entry(const char* path, bool is_folder) {
    RemovalResult way = check_the_way(path);
    if (way != REMOVAL_DONE) return way;
    HANDLE entry = open_entry(path, DELETE | FILE_READ_ATTRIBUTES);
    if (entry == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return is_gone(error) ? REMOVAL_DONE : error == ERROR_SHARING_VIOLATION ? REMOVAL_IN_USE : REMOVAL_FAILED;
    }
    FILE_ATTRIBUTE_TAG_INFO info;
    RemovalResult result = REMOVAL_DONE;
    if (!read_attributes(entry, info)) {
        result = REMOVAL_FAILED;
    } else if (is_link(info.FileAttributes, info.ReparseTag)) {
        result = REMOVAL_THROUGH_LINK;
    } else if (!is_where_it_is_named(entry, path)) {
        result = REMOVAL_ELSEWHERE;
    } else if (bool(info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != is_folder) {
        result = REMOVAL_WRONG_TYPE;
    } else {
        // Through the handle that was checked, not by the path again. A folder with anything in
        // it refuses; a running program or a read-only file is refused access.
        FILE_DISPOSITION_INFO disposition{TRUE};
        if (!SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof disposition)) {
            DWORD error = GetLastError();
            result = error == ERROR_DIR_NOT_EMPTY                                        ? REMOVAL_NOT_EMPTY
                     : error == ERROR_ACCESS_DENIED && !(info.FileAttributes & FILE_ATTRIBUTE_READONLY) ? REMOVAL_IN_USE
                                                                                                         : REMOVAL_FAILED;
        }
    }
    CloseHandle(entry);
    return result;
}

}  // namespace

RemovalResult remove_file(const char* path) { return remove_entry(path, false); }

RemovalResult remove_empty_folder(const char* path) { return remove_entry(path, true); }
