// The manifest's text as the package carries it: every string in the code page, within the
// package's limits, and a shortcut table that fits the stub's.
#pragma once

#include <string>
#include <vector>

#include "package/writer.h"
#include "tools/caskerel/code_page.h"
#include "tools/caskerel/manifest.h"

struct PackageText {
    HeaderText header;
    std::vector<ShortcutText> shortcuts;
    // Not in the package but in the installer's version resource, from which the installer
    // reads it in the same code page for the list of installed programs; empty for none.
    std::string version;
};

// Converts the header and shortcut strings and the version of `manifest` (read from
// `manifest_path`). Throws a CommandError that names every field the installer cannot carry:
// text the code page cannot represent, a zero byte, more than MAX_STRING_LENGTH bytes after
// conversion (a version: more than the installer reads), more than MAX_SHORTCUTS shortcuts, an
// empty product name or an install_dir without a drive.
PackageText encode_package_text(const Manifest& manifest, const std::string& manifest_path, const CodePage& code_page);
