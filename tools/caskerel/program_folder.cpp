/*
 * Finds a file beside the running program through the /proc/self/exe link.
 */
#include "tools/caskerel/program_folder.h"

#include <filesystem>

std::string beside_caskerel(const char* name) {
    std::error_code error;
    // If the link cannot be read, the path is empty and only `name` is returned.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return (program.parent_path() / name).string();
}
