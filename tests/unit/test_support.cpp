/*
 * Helpers for unit tests: a removal of directory trees too deep for full paths, temporary
 * directories made with mkdtemp and removed on destruction, and the bzip2 stream that libbz2
 * itself writes, as a reference.
 */
#include "tests/unit/test_support.h"

#include <bzlib.h>
#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

size_t remove_deep_tree(const std::string& root) {
    // Counts root itself.
    size_t directories = 1;
    std::vector<std::string> below;  // the names from root down to the current directory
    if (chdir(root.c_str()) != 0) return 0;
    for (;;) {
        std::string subfolder;
        DIR* folder = opendir(".");
        // "." is reopened on each pass because the pass before may have unlinked entries or moved
        // into another directory. A pass stops at the first subdirectory it meets.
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
        // A directory with no subfolder left: climb to its parent and remove it, until back at
        // root.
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
    // mkdtemp replaces the XXXXXX in place, so pattern then names the directory it made.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir TempDir::in_memory() {
    std::error_code error;
    // The error_code keeps a missing /dev/shm from throwing, and then the system temp directory is
    // used.
    return std::filesystem::is_directory("/dev/shm", error) ? TempDir("/dev/shm") : TempDir();
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string libbz2_stream(const std::string& content, int level) {
    bz_stream stream{};
    if (BZ2_bzCompressInit(&stream, level, 0, 0) != BZ_OK) throw std::runtime_error("BZ2_bzCompressInit failed");
    // The output buffer is sized once, at the content plus a fiftieth plus 1024 bytes, and never
    // grown.
    std::string out(content.size() + content.size() / 50 + 1024, '\0');
    stream.next_in = const_cast<char*>(content.data());
    stream.avail_in = unsigned(content.size());
    stream.next_out = out.data();
    stream.avail_out = unsigned(out.size());
    int status = BZ_RUN_OK;
    while (stream.avail_in > 0 && status == BZ_RUN_OK) status = BZ2_bzCompress(&stream, BZ_RUN);
    while (status == BZ_RUN_OK || status == BZ_FINISH_OK) status = BZ2_bzCompress(&stream, BZ_FINISH);
    // Drops the unused tail of the buffer.
    out.resize(out.size() - stream.avail_out);
    BZ2_bzCompressEnd(&stream);
    if (status != BZ_STREAM_END) throw std::runtime_error("libbz2 could not compress");
    return out;
}
