// caskerel.toml, the publisher's description of an installer: the header strings, the source
// folder and what to leave out of it, the code page, the shortcuts, the product's version and
// icon, all in UTF-8. The README describes the format.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "package/format.h"
#include "tools/caskerel/code_page.h"
#include "tools/caskerel/exclude_patterns.h"
#include "tools/caskerel/version_resource.h"

struct Manifest {
    HeaderText header;
    std::vector<ShortcutText> shortcuts;
    std::filesystem::path source;  // made relative to the current directory, not the manifest
    std::vector<ExcludePattern> exclude;
    unsigned code_page = CodePage::DEFAULT_NUMBER;
    bool uninstaller = true;  // pack caskerel's uninstaller as "__uninst.exe"
    std::optional<ProductVersion> version;
    std::vector<std::filesystem::path> icon;  // .ico and PNG files, relative to the current directory
};

// Every key of the manifest with what it means, and an example: the end of build's help.
extern const char MANIFEST_HELP[];

// Reads and checks the manifest at `path`. Throws a CommandError naming every unknown key,
// wrong type and missing required key, with its line.
Manifest load_manifest(const std::string& path);
