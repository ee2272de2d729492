// The first pass of a build: the source folder walked depth-first, siblings in byte order of
// their UTF-8 names, every name and size checked before anything is written, and what is to be
// left out left out before it is looked at.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/caskerel/code_page.h"
#include "tools/caskerel/exclude_patterns.h"

struct SourceEntry {
    std::filesystem::path path;  // where to read it
    std::string package_name;    // the name in the code page
    bool is_directory;
    uint32_t size;                      // files only
    std::vector<SourceEntry> children;  // directories only, in walk order
    std::optional<std::string> content;  // the file's bytes where they are not those at `path`
    // What packing changes, which the package cannot hold: a symbolic link becomes a copy of
    // what it leads to (named by its path below the source folder), a file loses its
    // executable bit.
    std::optional<std::string> link_target;
    bool executable = false;
};

// An entry the walk left out, and with it everything it holds.
struct ExcludedEntry {
    std::filesystem::path path;
    std::string relative_path;  // its names below the source folder, joined by '/'
    std::string reason;         // "excluded by ..."
};

// An entry that an installer cannot carry, which is left out with everything it holds.
struct RefusedEntry {
    std::filesystem::path path;
    std::string relative_path;  // as ExcludedEntry's
    std::string what;           // why: "is a symbolic link to nothing"
    // For a name that Windows takes for a sibling's, which comes first in the walk and is kept.
    std::optional<std::string> kept_instead;
};

struct SourceTree {
    std::vector<SourceEntry> top;
    uint32_t total_bytes;  // package_total
    uint64_t files;
    uint64_t directories;
    uint64_t links_copied;      // symbolic links packed as copies of what they lead to
    uint64_t executable_files;  // files whose executable bit the package does not keep
    std::vector<ExcludedEntry> excluded;  // in walk order
};

// Throws a CommandError naming every entry an installer cannot carry: names Windows cannot
// hold or the code page cannot represent, names that Windows takes for an earlier sibling's
// (they differ only in case), symbolic links to nothing, out of the folder or back into their
// own path, entries that are neither file nor directory, unreadable entries, files over
// 2^32 - 1 bytes; and a total over 2^32 - 1 bytes. Entries that `excludes` match are neither
// walked nor checked, and neither is the file at `installer_path`, the installer that the build
// replaces, where it lies in the source folder.
SourceTree scan_source_tree(const std::filesystem::path& root, const CodePage& code_page, ExcludePatterns& excludes,
                            const std::string& installer_path);

// The entries that scan_source_tree would refuse, in walk order, each looked at as the walk
// finds it: what a refused folder holds is not looked at. Throws only when `root` cannot be read.
std::vector<RefusedEntry> find_refused_entries(const std::filesystem::path& root, const CodePage& code_page,
                                               ExcludePatterns& excludes);
