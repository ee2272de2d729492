// POSIX stand-ins for the Windows calls. Drive X: is the folder root/X; backslashes become
// slashes; ".." stops at a drive's root as it does on Windows.
#include "platform/host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <filesystem>

#include "platform/platform.h"

HostPlatform host;

namespace {

std::string working_directory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

// The drive folder that holds the current directory, or "" outside every drive.
std::string current_drive_root() {
    std::string cwd = working_directory();
    if (cwd.compare(0, host.root.size() + 1, host.root + "/") != 0) return "";
    size_t end = cwd.find('/', host.root.size() + 1);
    return cwd.substr(0, end);
}

std::string with_separator(std::string path, char from, char to) {
    for (char& c : path)
        if (c == from) c = to;
    return path;
}

std::string with_slashes(const std::string& path) { return with_separator(path, '\\', '/'); }

}  // namespace

void host_reset(const std::string& root) {
    host = HostPlatform{};
    host.root = root;
    std::filesystem::create_directories(root + "/C");
    chdir((root + "/C").c_str());
}

std::string host_path(const char* windows_path) {
    if (isalpha(static_cast<unsigned char>(windows_path[0])) && windows_path[1] == ':') {
        std::string drive = host.root + "/" + char(toupper(static_cast<unsigned char>(windows_path[0])));
        const char* rest = windows_path + 2;
        // "X:" alone is the current directory of that drive.
        if (*rest == '\0') return current_drive_root() == drive ? "." : drive;
        return drive + "/" + with_slashes(rest);
    }
    if (windows_path[0] == '\\' || windows_path[0] == '/') return current_drive_root() + with_slashes(windows_path);
    return with_slashes(windows_path);
}

bool make_directory(const char* name) { return mkdir(host_path(name).c_str(), 0777) == 0; }

bool change_directory(const char* path) {
    std::string drive = current_drive_root();
    if (chdir(host_path(path).c_str()) != 0) return false;
    if (current_drive_root().empty() && !drive.empty()) chdir(drive.c_str());
    return true;
}

bool current_directory(char* buffer, size_t size) {
    if (current_drive_root().empty()) return false;
    std::string path = with_separator(working_directory().substr(host.root.size() + 1), '/', '\\');
    path.insert(1, ":");
    if (path.size() == 2) path += '\\';
    if (path.size() >= size) return false;
    memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}

FILE* open_for_writing(const char* name) { return fopen(host_path(name).c_str(), "wb"); }

bool read_shell_folder(const char* value_name, char* buffer, size_t size) {
    auto found = host.shell_folders.find(value_name);
    if (found == host.shell_folders.end() || found->second.size() >= size) return false;
    memcpy(buffer, found->second.c_str(), found->second.size() + 1);
    return true;
}

struct ShellLink {
    HostShellLink fields;
};

ShellLink* create_shell_link(const char* target_path, const char* description, const char* working_dir,
                             const char* arguments) {
    if (!host.shell_links_available) return nullptr;
    return new ShellLink{{"", target_path, description, working_dir, arguments}};
}

bool save_shell_link(ShellLink* link, const char* link_path) {
    FILE* file = fopen(host_path(link_path).c_str(), "wb");
    if (!file) return false;
    fclose(file);
    link->fields.path = link_path;
    host.saved_links.push_back(link->fields);
    return true;
}

void release_shell_link(ShellLink* link) { delete link; }

struct RegistryKey {
    std::string path;
};

RegistryKey* create_machine_key(const char* path) {
    host.machine_registry[path];
    return new RegistryKey{path};
}

bool set_key_string(RegistryKey* key, const char* name, const char* value) {
    host.machine_registry[key->path][name] = std::string(value);
    return true;
}

bool set_key_number(RegistryKey* key, const char* name, uint32_t value) {
    host.machine_registry[key->path][name] = value;
    return true;
}

void close_key(RegistryKey* key) { delete key; }
