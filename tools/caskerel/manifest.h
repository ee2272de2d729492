// caskerel.toml, the publisher's description of an installer: the header strings, the source
// folder and what to leave out of it, the code page and the shortcuts, all in UTF-8. The README describes the format.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "package/writer.h"
#include "tools/caskerel/exclude_patterns.h"

struct Manifest {
    HeaderText header;
    std::vector<ShortcutText> shortcuts;
    std::filesystem::path source;  // made relative to the current directory, not the manifest
    std::vector<ExcludePattern> exclude;
    unsigned code_page;
    bool uninstaller = true;  // pack caskerel's uninstaller as "__uninst.exe"
};

// Reads and checks the manifest at `path`. Throws a CommandError naming every unknown key,
// wrong type and missing required key, with its line.
Manifest load_manifest(const std::string& path);
