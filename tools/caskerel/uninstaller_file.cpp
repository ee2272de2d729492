#include "tools/caskerel/uninstaller_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "package/format.h"
#include "tools/caskerel/command_error.h"
#include "tools/caskerel/windows_names.h"

namespace {

constexpr uint64_t MAX_PACKAGE_BYTES = 0xFFFFFFFF;

}  // namespace

void add_uninstaller(SourceTree& tree, const std::filesystem::path& source, const std::string& path,
                     Reporter& reporter) {
    // Windows takes "__UNINST.EXE" for the same name.
    std::wstring key = windows_case_key(UNINSTALLER_NAME);
    for (const SourceEntry& entry : tree.top) {
        if (windows_case_key(entry.path.filename().native()) != key) continue;
        reporter.warning((source / entry.path.filename()).string(),
                         "the source folder's own uninstaller is installed, not caskerel's");
        return;
    }

    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        throw CommandError(EXIT_BAD_DATA, path,
                           std::string("cannot read the uninstaller: ") + strerror(errno) +
                               " (--no-uninstaller leaves it out)");
    uint64_t size = uint64_t(file.tellg());
    if (tree.total_bytes + size > MAX_PACKAGE_BYTES)
        throw CommandError(EXIT_BAD_DATA, path, "the uninstaller makes the files more than an installer can carry");

    // Where the source folder would have it: siblings go in byte order of their names.
    auto place = std::find_if(tree.top.begin(), tree.top.end(), [](const SourceEntry& entry) {
        return entry.path.filename().native() > UNINSTALLER_NAME;
    });
    tree.top.insert(place, SourceEntry{path, UNINSTALLER_NAME, false, uint32_t(size), {}});
    tree.total_bytes += uint32_t(size);
    ++tree.files;
}
