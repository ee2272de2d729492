// POSIX stand-ins for the Windows calls. Drive X: is the folder root/X, and paths lead where
// Windows would take them (platform/host_paths.cpp).
#include "platform/host.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/platform.h"

HostPlatform host;

void host_reset(const std::string& root) {
    // Assigning a fresh HostPlatform clears all state at once (saved links, registry, started
    // programs, files in use) and sets free_bytes back to -1, unbounded, before root is filled in.
    host = HostPlatform{};
    host.root = root;
    std::filesystem::create_directories(root + "/C");
    // Entering root/C makes relative Windows paths start on drive C:, since resolve_host_path
    // takes the current drive from the working directory.
    chdir((root + "/C").c_str());
}

namespace {

void tell_before_making(const std::string& path) {
    // before_making is optional: an empty std::function is skipped.
    if (host.before_making) host.before_making(path);
}

}  // namespace

bool make_directory(const char* name) {
    HostPath target = resolve_host_path(name);
    if (target.is_device) return false;
    std::string reachable = reachable_host_path(target.path);
    struct stat status;
    // before_making hears only of paths where nothing exists yet. For an existing folder, mkdir
    // fails with EEXIST and false comes back, which enter_new_directory reports as not made.
    if (lstat(reachable.c_str(), &status) != 0) tell_before_making(target.path);
    return mkdir(reachable.c_str(), 0777) == 0;
}

bool make_protected_directory(const char* name) {
    if (!make_directory(name)) return false;
    // The name is resolved again after creation, so the recorded host path carries the spelling
    // now on disk.
    host.protected_folders.insert(host_path(name));
    return true;
}

bool change_directory(const char* path) {
    HostPath target = resolve_host_path(path);
    return !target.is_device && chdir(reachable_host_path(target.path).c_str()) == 0;
}

namespace {

// Writes that take from host.free_bytes, as a drive fills: what does not fit is refused with
// ENOSPC, as a full disk refuses it.
ssize_t write_within_free_bytes(void* file, const char* bytes, size_t size) {
    // Example: with free_bytes 10 and a 25-byte write, 10 bytes go out, free_bytes drops to 0,
    // errno becomes ENOSPC and 10 is returned, which stdio takes as a short write.
    size_t fits = std::min(size, size_t(host.free_bytes));
    size_t written = fwrite(bytes, 1, fits, static_cast<FILE*>(file));
    host.free_bytes -= int64_t(written);
    if (written < size) errno = ENOSPC;
    return ssize_t(written);
}

// Closing the cookie stream comes here and closes the real file beneath it, so the caller's one
// fclose releases both.
int close_real_file(void* file) { return fclose(static_cast<FILE*>(file)); }

}  // namespace

FILE* open_for_writing(const char* name) {
    std::string path = host_path(name);
    // A path in files_in_use fails as a file held open elsewhere does: EBUSY, which
    // last_system_error reports as in use.
    if (host.files_in_use.contains(path)) {
        errno = EBUSY;
        return nullptr;
    }
    tell_before_making(path);
    FILE* file = fopen(reachable_host_path(path).c_str(), "wb");
    // A failed fopen or an unbounded drive hands back the plain stream. Only a bounded drive gets
    // the counting wrapper, whose read and seek hooks are null, so it only writes.
    if (!file || host.free_bytes < 0) return file;
    return fopencookie(file, "wb", {nullptr, write_within_free_bytes, nullptr, close_real_file});
}

FILE* open_for_reading(const char* name) { return fopen(reachable_host_path(host_path(name)).c_str(), "rb"); }

bool entry_exists(const char* path) {
    HostPath target = resolve_host_path(path);
    struct stat status;
    return !target.is_device && lstat(reachable_host_path(target.path).c_str(), &status) == 0;
}

// A file deleted gives its room back to a drive of bounded room.
bool delete_file(const char* path) {
    std::string file = reachable_host_path(host_path(path));
    struct stat status;
    // The size is read before unlink, while it still can be; an entry stat cannot size gives
    // nothing back. Example: free_bytes 100 and a 40-byte file leave 140.
    bool sized = stat(file.c_str(), &status) == 0;
    if (unlink(file.c_str()) != 0) return false;
    if (host.free_bytes >= 0 && sized) host.free_bytes += status.st_size;
    return true;
}

bool remove_empty_directory(const char* path) { return rmdir(reachable_host_path(host_path(path)).c_str()) == 0; }

bool free_disk_space(const char* path, uint64_t& bytes) {
    struct statvfs status;
    // A bounded drive reports its counter without looking at the path.
    if (host.free_bytes >= 0) {
        bytes = uint64_t(host.free_bytes);
        return true;
    }
    if (statvfs(reachable_host_path(host_path(path)).c_str(), &status) != 0) return false;
    // f_bavail counts the blocks free to unprivileged callers, in units of f_frsize: 1000 blocks
    // of 4096 bytes give 4096000.
    bytes = uint64_t(status.f_bavail) * status.f_frsize;
    return true;
}

SystemError last_system_error() {
    // errno must still be the one set by the failing call: any call in between that sets it
    // changes the answer.
    switch (errno) {
    case EBUSY:
    case ETXTBSY: return SYSTEM_ERROR_IN_USE;
    case EACCES:
    case EPERM: return SYSTEM_ERROR_ACCESS_DENIED;
    case ENOSPC: return SYSTEM_ERROR_DISK_FULL;
    default: return SYSTEM_ERROR_OTHER;
    }
}

bool read_shell_folder(const char* value_name, char* buffer, size_t size) {
    auto found = host.shell_folders.find(value_name);
    // The size must leave room for the terminator, so a 4-character folder needs at least 5 bytes.
    if (found == host.shell_folders.end() || found->second.size() >= size) return false;
    memcpy(buffer, found->second.c_str(), found->second.size() + 1);
    return true;
}

bool is_file(const char* path) {
    HostPath target = resolve_host_path(path);
    struct stat status;
    // stat, unlike lstat, follows links, so a link that leads to a regular file counts as a file.
    return !target.is_device && stat(reachable_host_path(target.path).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

namespace {

bool copy_folder(const std::string& folder, char* buffer, size_t size) {
    if (folder.size() >= size) return false;
    memcpy(buffer, folder.c_str(), folder.size() + 1);
    return true;
}

}  // namespace

// The letter is upper-cased first, so 'd' and 'D' give the same answer.
bool is_local_drive(char letter) { return !host.network_drives.contains(char(toupper(letter))); }

bool read_system_folder(char* buffer, size_t size) { return copy_folder(host.system_folder, buffer, size); }

bool read_windows_folder(char* buffer, size_t size) { return copy_folder(host.windows_folder, buffer, size); }

bool read_program_files_folder(bool x86, char* buffer, size_t size) {
    return copy_folder(x86 ? host.program_files_x86_folder : host.program_files_folder, buffer, size);
}

bool start_program(const char* program, const char* command_line, const char* working_dir) {
    // Nothing runs. The request is only recorded for tests to inspect, and the call always
    // succeeds.
    host.started_programs.push_back({program, command_line, working_dir});
    return true;
}

struct ShellLink {
    HostShellLink fields;
};

ShellLink* create_shell_link(const char* target_path, const char* description, const char* working_dir,
                             const char* arguments) {
    if (!host.shell_links_available) return nullptr;
    // The link's own path stays empty until save_shell_link fills it in.
    return new ShellLink{{"", target_path, description, working_dir, arguments}};
}

bool save_shell_link(ShellLink* link, const char* link_path) {
    tell_before_making(host_path(link_path));
    // An empty file stands at the link's place so that entry_exists and delete_file find it. The
    // recorded fields keep link_path in its Windows spelling.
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

namespace {

bool same_key_name(const std::string& a, const std::string& b) {
    return same_path_without_case(a.data(), a.size(), b.data(), b.size());
}

// The registry's own spelling of `path`: key names are matched without regard to case.
std::string key_as_stored(const std::string& path) {
    // The scan runs in map order, and each comparison adds to host.path_comparisons. With no match
    // the caller's spelling comes back, so a new key keeps it.
    for (const auto& [stored, values] : host.machine_registry)
        if (same_key_name(stored, path)) return stored;
    return path;
}

// The subkeys directly below `path`, in the registry's order.
std::vector<std::string> subkeys_of(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& [stored, values] : host.machine_registry)
        if (stored.size() > path.size() + 1 && same_key_name(stored.substr(0, path.size()), path) &&
            stored[path.size()] == '\\' && stored.find('\\', path.size() + 1) == std::string::npos)
            names.push_back(stored.substr(path.size() + 1));
    return names;
}

}  // namespace

RegistryKey* create_machine_key(const char* path) {
    std::string stored = key_as_stored(path);
    // operator[] inserts an empty value table for a missing key and leaves an existing one
    // untouched.
    host.machine_registry[stored];
    return new RegistryKey{stored};
}

RegistryKey* open_machine_key(const char* path) {
    std::string stored = key_as_stored(path);
    // A key counts as present when it is stored itself or when direct subkeys imply it.
    bool exists = host.machine_registry.contains(stored) || !subkeys_of(stored).empty();
    return exists ? new RegistryKey{stored} : nullptr;
}

bool has_subkey(RegistryKey* key, const char* subkey) {
    std::string path = key_as_stored(key->path + "\\" + subkey);
    return host.machine_registry.contains(path) || !subkeys_of(path).empty();
}

bool subkey_name(RegistryKey* key, uint32_t index, char* buffer, size_t size) {
    // The list is rebuilt on every call, so an index always reflects the deletions made before it.
    std::vector<std::string> names = subkeys_of(key->path);
    if (index >= names.size() || names[index].size() >= size) return false;
    memcpy(buffer, names[index].c_str(), names[index].size() + 1);
    return true;
}

char* read_subkey_string(RegistryKey* key, const char* subkey, const char* name) {
    auto found = host.machine_registry.find(key_as_stored(key->path + "\\" + subkey));
    if (found == host.machine_registry.end()) return nullptr;
    auto value = found->second.find(name);
    // A number stored under that name gives null, not its digits.
    if (value == found->second.end() || !std::holds_alternative<std::string>(value->second)) return nullptr;
    return strdup(std::get<std::string>(value->second).c_str());
}

bool delete_subkey(RegistryKey* key, const char* subkey) {
    // Only that exact key's entry is erased; keys stored below it stay in the map.
    return host.machine_registry.erase(key_as_stored(key->path + "\\" + subkey)) > 0;
}

bool set_key_string(RegistryKey* key, const char* name, const char* value) {
    // key->path already holds the stored spelling from create_machine_key or open_machine_key, so
    // no case-blind lookup is needed. Assigning replaces an earlier value of either type.
    host.machine_registry[key->path][name] = std::string(value);
    return true;
}

bool set_key_number(RegistryKey* key, const char* name, uint32_t value) {
    host.machine_registry[key->path][name] = value;
    return true;
}

void close_key(RegistryKey* key) { delete key; }

const unsigned char* own_resource(uint16_t type, uint16_t number, size_t& size) {
    auto found = host.own_resources.find({type, number});
    if (found == host.own_resources.end()) return nullptr;
    size = found->second.size();
    // The pointer reaches into own_resources' string, so it stays valid only while that entry is
    // unchanged and host is not reset.
    return reinterpret_cast<const unsigned char*>(found->second.data());
}

// The host's ANSI code page is US-ASCII: what it cannot hold becomes '?', as WideCharToMultiByte
// makes it.
bool utf16_to_ansi(const unsigned char* text, size_t units, char* buffer, size_t size) {
    // A byte is kept for the terminator: 3 units need a size of at least 4.
    if (units == 0 || units >= size) return false;
    for (size_t i = 0; i < units; ++i) {
        // Each unit is read little-endian from two bytes. 0xE9 becomes '?', and a surrogate pair
        // becomes two '?'.
        unsigned unit = text[2 * i] | text[2 * i + 1] << 8;
        buffer[i] = unit < 0x80 ? char(unit) : '?';
    }
    buffer[units] = '\0';
    return true;
}
