// POSIX stand-ins for the Windows calls. Drive X: is the folder root/X, and paths lead where
// Windows would take them (platform/host_paths.cpp).
#include "platform/host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/platform.h"

HostPlatform host;

void host_reset(const std::string& root) {
    host = HostPlatform{};
    host.root = root;
    std::filesystem::create_directories(root + "/C");
    chdir((root + "/C").c_str());
}

bool make_directory(const char* name) {
    HostPath target = resolve_host_path(name);
    return !target.is_device && mkdir(reachable_host_path(target.path).c_str(), 0777) == 0;
}

bool change_directory(const char* path) {
    HostPath target = resolve_host_path(path);
    return !target.is_device && chdir(reachable_host_path(target.path).c_str()) == 0;
}

FILE* open_for_writing(const char* name) { return fopen(reachable_host_path(host_path(name)).c_str(), "wb"); }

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

bool read_product_version(char* buffer, size_t size) {
    if (host.product_version.empty() || host.product_version.size() >= size) return false;
    memcpy(buffer, host.product_version.c_str(), host.product_version.size() + 1);
    return true;
}
