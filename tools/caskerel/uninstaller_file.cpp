/*
 * Adds the uninstaller program to the top level of a source tree. The function does nothing but
 * warn when the source folder already has a top-level entry that Windows would treat as the same
 * name. Otherwise it reads the file, sets the product's identity in it, and then its checksum. It
 * checks the package limit and inserts the entry in sorted order, updating the tree's byte and
 * file counts.
 */
#include "tools/caskerel/uninstaller_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "package/format.h"
#include "tools/caskerel/command_error.h"
#include "tools/caskerel/pe_checksum.h"
#include "tools/caskerel/stub_file.h"
#include "tools/caskerel/windows_names.h"

namespace {

// The largest total of file bytes that the package can carry, the top of the 32-bit range.
constexpr uint64_t MAX_PACKAGE_BYTES = 0xFFFFFFFF;

}  // namespace

void add_uninstaller(SourceTree& tree, const std::filesystem::path& source, const std::string& path,
                     const ProductIdentity& identity, Reporter& reporter) {
    // Windows takes "__UNINST.EXE" for the same name.
    std::wstring key = windows_case_key(UNINSTALLER_NAME);
    // The comparison ignores case, and the loop returns before anything is read, so the
    // uninstaller at `path` need not even exist in this case.
    for (const SourceEntry& entry : tree.top) {
        if (windows_case_key(entry.path.filename().native()) != key) continue;
        reporter.warning((source / entry.path.filename()).string(),
                         "the source folder's own uninstaller is installed, not caskerel's");
        return;
    }

    std::error_code error;
    // An error from file_size is ignored here; a file that cannot be opened is reported by the
    // read below instead.
    if (uintmax_t size = std::filesystem::file_size(path, error); !error && size > MAX_PROGRAM_SIZE)
        throw CommandError(EXIT_BAD_DATA, path,
                           "the uninstaller is more than the " + std::to_string(MAX_PROGRAM_SIZE) +
                               " bytes caskerel reads");
    std::ifstream file(path, std::ios::binary);
    std::string bytes;
    if (file) bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // A stream that failed to open is in a failed state without end-of-file, which takes this
    // branch.
    if (!file && !file.eof())
        throw CommandError(EXIT_BAD_DATA, path,
                           std::string("cannot read the uninstaller: ") + strerror(errno) +
                               " (--no-uninstaller leaves it out)");
    ProgramImage uninstaller(path, std::move(bytes));
    // The identity changes the program's bytes, so the checksum has to be sealed after it and over
    // the final bytes.
    give_identity(uninstaller, identity, identity.uninstaller_version);
    std::string content = uninstaller.take_bytes();
    seal_checksum(content, uninstaller.checksum_position());
    if (tree.total_bytes + content.size() > MAX_PACKAGE_BYTES)
        throw CommandError(EXIT_BAD_DATA, path, "the uninstaller makes the files more than an installer can carry");

    // Where the source folder would have it: siblings go in byte order of their names.
    auto place = std::find_if(tree.top.begin(), tree.top.end(), [](const SourceEntry& entry) {
        // The first top-level entry whose name sorts after the uninstaller's; inserting before it
        // keeps byte order, or appends when there is none.
        return entry.path.filename().native() > UNINSTALLER_NAME;
    });
    // The package check above keeps the total within 32 bits, so this narrowing keeps the whole
    // size.
    uint32_t size = uint32_t(content.size());
    tree.top.insert(place, SourceEntry{path, UNINSTALLER_NAME, false, size, {}, std::move(content)});
    tree.total_bytes += size;
    ++tree.files;
}
