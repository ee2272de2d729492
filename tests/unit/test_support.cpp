#include "tests/unit/test_support.h"

#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

size_t remove_deep_tree(const std::string& root) {
    size_t directories = 1;
    std::vector<std::string> below;  // the names from root down to the current directory
    if (chdir(root.c_str()) != 0) return 0;
    for (;;) {
        std::string subfolder;
        DIR* folder = opendir(".");
        while (const dirent* entry = folder ? readdir(folder) : nullptr) {
            std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (entry->d_type == DT_DIR) {
                subfolder = name;
                break;
            }
            unlink(name.c_str());
        }
        if (folder) closedir(folder);
        if (!subfolder.empty() && chdir(subfolder.c_str()) == 0) {
            below.push_back(subfolder);
            ++directories;
            continue;
        }
        if (below.empty()) break;
        if (chdir("..") != 0) break;
        rmdir(below.back().c_str());
        below.pop_back();
    }
    chdir("/");
    rmdir(root.c_str());
    return directories;
}

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path().string()) {}

TempDir::TempDir(const std::string& parent) {
    std::string pattern = parent + "/caskerel-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir TempDir::in_memory() {
    std::error_code error;
    return std::filesystem::is_directory("/dev/shm", error) ? TempDir("/dev/shm") : TempDir();
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
