// Windows paths on a POSIX file system and back: Windows' rules for names played there, so that
// native tests and fuzzers see where a path really leads on Windows.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/host.h"
#include "platform/platform.h"

namespace {

// However long: glibc finds a path longer than PATH_MAX by climbing.
std::string working_directory() {
    char* cwd = getcwd(nullptr, 0);
    std::string path = cwd ? cwd : "";
    free(cwd);
    return path;
}

// The drive folder that holds `path`, or "" outside every drive.
std::string drive_root_of(const std::string& path) {
    if (path.compare(0, host.root.size() + 1, host.root + "/") != 0) return "";
    return path.substr(0, path.find('/', host.root.size() + 1));
}

bool equal_without_case(const std::string& a, const char* b) { return same_path_without_case(a.data(), a.size(), b, strlen(b)); }

// Windows takes the part before the first dot, without trailing spaces, for the device.
bool names_a_device(const std::string& name) {
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (equal_without_case(stem, device)) return true;
    if (stem.size() != 4 || !(equal_without_case(stem.substr(0, 3), "COM") || equal_without_case(stem.substr(0, 3), "LPT")))
        return false;
    unsigned char number = static_cast<unsigned char>(stem[3]);
    return isdigit(number) || number == 0xB9 || number == 0xB2 || number == 0xB3;
}

// The entry of `folder` that Windows would take for `name`: an existing one that differs only
// in case, or `name` itself.
std::string entry_name(const std::string& folder, const std::string& name) {
    DIR* directory = opendir(reachable_host_path(folder).c_str());
    if (!directory) return name;
    std::string found = name;
    while (const dirent* entry = readdir(directory)) {
        if (strcmp(entry->d_name, name.c_str()) == 0) {
            found = name;
            break;
        }
        if (equal_without_case(name, entry->d_name)) found = entry->d_name;
    }
    closedir(directory);
    return found;
}

}  // namespace

std::string reachable_host_path(const std::string& path) {
    std::string cwd = working_directory();
    if (cwd.empty()) return path;  // the current directory is gone
    if (path == cwd) return ".";
    if (path.compare(0, cwd.size() + 1, cwd + "/") == 0) return path.substr(cwd.size() + 1);
    if (cwd.compare(0, path.size() + 1, path + "/") != 0) return path;
    std::string up = "..";  // an ancestor: climb to it
    for (size_t i = path.size() + 1; i < cwd.size(); ++i)
        if (cwd[i] == '/') up += "/..";
    return up;
}

HostPath resolve_host_path(const char* windows_path) {
    std::string cwd = working_directory();
    std::string drive = drive_root_of(cwd);
    std::string path;
    const char* rest = windows_path;
    if (isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
        std::string named_drive = host.root + "/" + char(toupper(static_cast<unsigned char>(rest[0])));
        rest += 2;
        // "X:name" is relative to the current directory when that is on drive X:.
        path = !is_path_separator(*rest) && drive == named_drive ? cwd : named_drive;
        drive = named_drive;
    } else if (is_path_separator(*rest)) {
        path = drive;
    } else {
        path = cwd;
    }

    while (*rest) {
        while (is_path_separator(*rest)) ++rest;
        size_t length = strcspn(rest, "\\/");
        std::string name(rest, length);
        rest += length;
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            if (path.size() > drive.size()) path.erase(path.rfind('/'));
            continue;
        }
        while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
        if (name.empty()) continue;  // "...", ". .": the folder it stands in
        if (names_a_device(name)) return {"/dev/null", true};
        path += "/" + entry_name(path, name);
    }
    return {path, false};
}

namespace {

// The Windows path of a host path on a drive, into `buffer`; false when it is on none or does not
// fit.
bool windows_path_of_host(const std::string& host_path, char* buffer, size_t size) {
    if (drive_root_of(host_path).empty()) return false;
    std::string path = host_path.substr(host.root.size() + 1);
    for (char& c : path)
        if (c == '/') c = '\\';
    path.insert(1, ":");
    if (path.size() == 2) path += '\\';
    if (path.size() >= size) return false;
    memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

// The process's own: a folder entered through a link is where the link leads, as getcwd finds it.
bool current_directory(char* buffer, size_t size) { return windows_path_of_host(working_directory(), buffer, size); }

bool full_path(const char* path, char* buffer, size_t size) {
    HostPath target = resolve_host_path(path);
    return !target.is_device && windows_path_of_host(target.path, buffer, size);
}

PathWay look_along(const char* path) {
    HostPath target = resolve_host_path(path);
    std::string drive = drive_root_of(target.path);
    if (target.is_device || drive.empty()) return WAY_UNREADABLE;
    for (size_t end = drive.size(); end != std::string::npos;) {
        end = target.path.find('/', end + 1);
        struct stat status;
        if (lstat(reachable_host_path(target.path.substr(0, end)).c_str(), &status) != 0)
            return errno == ENOENT ? WAY_MISSING : WAY_UNREADABLE;
        if (S_ISLNK(status.st_mode)) return WAY_THROUGH_LINK;
    }
    return WAY_PLAIN;
}

bool current_directory_owned_by_trusted() { return !host.folders_of_others.contains(working_directory()); }

int compare_paths_without_case(const char* a, size_t a_length, const char* b, size_t b_length) {
    ++host.path_comparisons;
    for (size_t i = 0; i < a_length && i < b_length; ++i) {
        int difference = toupper(static_cast<unsigned char>(a[i])) - toupper(static_cast<unsigned char>(b[i]));
        if (difference != 0) return difference;
    }
    return a_length < b_length ? -1 : a_length > b_length ? 1 : 0;
}
