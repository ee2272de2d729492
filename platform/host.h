// The host platform's controls for tests and tools: where drive letters live, which shell
// folders exist, and what was saved as shell links and registry values.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

struct HostShellLink {
    std::string path, target_path, description, working_dir, arguments;
};

struct HostStartedProgram {
    std::string program, command_line, working_dir;
};

using HostRegistryValue = std::variant<std::string, uint32_t>;

struct HostPlatform {
    std::string root;  // drive X: is the folder root/X
    std::map<std::string, std::string> shell_folders;
    bool shell_links_available = true;
    std::vector<HostShellLink> saved_links;
    std::map<std::string, std::map<std::string, HostRegistryValue>> machine_registry;
    std::string system_folder = "C:\\Windows\\System32", windows_folder = "C:\\Windows";
    std::string program_files_folder = "C:\\Program Files", program_files_x86_folder = "C:\\Program Files (x86)";
    std::vector<HostStartedProgram> started_programs;
    // Host paths of the folders made with make_protected_directory, and of those that belong to
    // some other user than the installer's and the administrators; symbolic links stand for
    // Windows' junctions and symbolic links.
    std::set<std::string> protected_folders, folders_of_others;
    std::set<char> network_drives;  // upper-case letters
    uint64_t path_comparisons = 0;  // how often paths were compared: the cost of a decision
    std::set<std::string> files_in_use;  // host paths that no one may open for writing
    int64_t free_bytes = -1;             // what the drives take in all; unbounded when negative
    // The program's own resources, by type and number.
    std::map<std::pair<uint16_t, uint16_t>, std::string> own_resources;
    // Told the host path of each folder, file or shell link about to be made or written.
    std::function<void(const std::string&)> before_making;
};

extern HostPlatform host;

// Starts afresh with drives under `root` (an absolute path) and enters drive C:.
void host_reset(const std::string& root);

// Where a Windows path leads on the host, resolved as Windows resolves it: '\' and '/'
// separate, "." and ".." move (never above a drive's root), trailing dots and spaces of a name
// are dropped (so "..." names the folder it stands in), names match existing entries without
// regard to case, and a device name (NUL, CON, COM1.txt, ...) leads to a device, not a file.
struct HostPath {
    std::string path;  // a host path; for a device, the device's host stand-in
    bool is_device;
};
HostPath resolve_host_path(const char* windows_path);

// `path` (absolute) in the form the file system calls take however deep it lies: relative to
// the current directory where it is below it, so that PATH_MAX does not cut the tests short.
std::string reachable_host_path(const std::string& path);

// The host path of a Windows path, as the directory operations resolve it.
inline std::string host_path(const char* windows_path) { return resolve_host_path(windows_path).path; }
