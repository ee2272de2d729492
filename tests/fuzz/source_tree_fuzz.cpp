// Any folder as a source for caskerel build: files, folders and symbolic links with names and
// link targets from the input, walked as build walks them. It must end (links between folders
// once made the walk branch without end), refuse with the command's own error or give a tree
// whose every entry lies inside the folder and has a name the installer takes.
//
// Input: operations of a kind byte, a length byte and that many bytes of name, and for a link a
// second length byte and its target: kind % 5 is 0 a file, 1 a folder, 2 a link, 3 "enter the
// folder made last", 4 "back to the folder above".
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "package/record_names.h"
#include "tests/fuzz/fuzz_support.h"
#include "tools/caskerel/command_error.h"
#include "tools/caskerel/source_tree.h"

namespace fs = std::filesystem;

namespace {

constexpr int MAX_OPERATIONS = 64;

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return position_ == size_; }
    uint8_t byte() { return empty() ? 0 : data_[position_++]; }
    std::string text() {
        size_t length = std::min<size_t>(byte(), size_ - position_);
        std::string result(reinterpret_cast<const char*>(data_ + position_), length);
        position_ += length;
        return result;
    }

private:
    const uint8_t* data_;
    size_t size_, position_ = 0;
};

// A name that makes one entry of the folder on Linux: no '/', no zero byte, not "." or "..".
bool is_linux_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

// A new file, never one that a link made earlier leads to: the links point anywhere.
void make_file(const fs::path& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
    if (fd < 0) return;
    if (write(fd, "x", 1) != 1) fuzz_fail("cannot write " + path.string());
    close(fd);
}

void build_folder(Input input, const fs::path& root) {
    fs::path current = root, last_folder = root;
    for (int i = 0; i < MAX_OPERATIONS && !input.empty(); ++i) {
        int kind = input.byte() % 5;
        if (kind == 3) {
            current = last_folder;
            continue;
        }
        if (kind == 4) {
            if (current != root) current = current.parent_path();
            continue;
        }
        std::string name = input.text();
        std::string target = kind == 2 ? input.text() : "";
        if (!is_linux_name(name) || (kind == 2 && target.find('\0') != std::string::npos)) continue;
        std::error_code ignored;
        if (kind == 0) make_file(current / name);
        if (kind == 1 && fs::create_directory(current / name, ignored)) last_folder = current / name;
        if (kind == 2) fs::create_symlink(target, current / name, ignored);
    }
}

void check_entries(const std::vector<SourceEntry>& entries, const fs::path& real_root) {
    for (const SourceEntry& entry : entries) {
        fs::path real = fs::canonical(entry.path);
        auto [end, _] = std::mismatch(real_root.begin(), real_root.end(), real.begin(), real.end());
        if (end != real_root.end()) fuzz_fail("the walk took " + real.string() + " from outside the folder");
        if (!is_plain_record_name(entry.package_name.c_str())) fuzz_fail("the walk took the name " + entry.package_name);
        check_entries(entry.children, real_root);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path root = fuzz_scratch() + "/source";
    fs::remove_all(root);
    fs::create_directories(root);
    build_folder(Input(data, size), root);

    static const CodePage code_page = *CodePage::open(1252);
    ExcludePatterns no_excludes({});
    try {
        SourceTree tree = scan_source_tree(root, code_page, no_excludes, "");
        check_entries(tree.top, fs::canonical(root));
    } catch (const CommandError&) {
    }
    return 0;
}
