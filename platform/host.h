// The host platform's controls for tests and tools: where drive letters live, which shell
// folders exist, and what was saved as shell links and registry values.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

struct HostShellLink {
    std::string path, target_path, description, working_dir, arguments;
};

using HostRegistryValue = std::variant<std::string, uint32_t>;

struct HostPlatform {
    std::string root;  // drive X: is the folder root/X
    std::map<std::string, std::string> shell_folders;
    bool shell_links_available = true;
    std::vector<HostShellLink> saved_links;
    std::map<std::string, std::map<std::string, HostRegistryValue>> machine_registry;
};

extern HostPlatform host;

// Starts afresh with drives under `root` (an absolute path) and enters drive C:.
void host_reset(const std::string& root);
// The host path of a Windows path, as the directory operations resolve it.
std::string host_path(const char* windows_path);
