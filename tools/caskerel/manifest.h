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

// The manifest's keys as build's options give them, each named after its key (--product-name,
// --version, ...). A value given replaces the manifest's, but `exclude` and `shortcuts` add to
// its lists. Files are named relative to the current folder, not to the manifest.
struct ManifestOptions {
    HeaderStrings<std::optional<std::string>> header;
    std::optional<std::string> source;
    std::vector<std::string> exclude;
    std::optional<std::string> version;
    std::vector<std::string> icon;  // replaces the manifest's icon when it names any file
    std::optional<unsigned> code_page;
    std::optional<bool> uninstaller;
    std::vector<std::string> shortcuts;  // a [[shortcuts]] table each, in TOML's inline form
};

// A --shortcuts table: {link_path = '$D\Orbit.lnk', target_path = '...'}
extern const char SHORTCUT_OPTION_EXAMPLE[];

// Every key of the manifest with what it means, and an example: the end of build's help.
extern const char MANIFEST_HELP[];

// Reads and checks the manifest at `path`, with `options` in place of its keys. A required key
// may come from the options alone. Throws a CommandError naming every unknown key, wrong type
// and missing required key, with its line; one naming every unfit option first, with status
// EXIT_USAGE.
Manifest load_manifest(const std::string& path, const ManifestOptions& options = {});
