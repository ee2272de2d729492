// What caskerel build writes into the installer stub and the uninstaller to say whose they are:
// the product's icon and version resource, the package's code page, and an application
// manifest that makes Windows read a UTF-8 package's strings as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/caskerel/icon_file.h"
#include "tools/caskerel/manifest.h"
#include "tools/caskerel/package_text.h"
#include "tools/caskerel/program_image.h"
#include "tools/caskerel/source_tree.h"

struct ProductIdentity {
    std::vector<IconImage> icon;      // none: no icon at all
    std::string installer_version;    // VS_VERSIONINFO of setup.exe, "<product> Setup"
    std::string uninstaller_version;  // and of __uninst.exe, "<product> Uninstaller"
    uint32_t code_page;
    bool text_beyond_ascii;  // in a string or a name of the package
};

// Whether a string or the version of `text`, or a name in `tree`, has a byte above 0x7F, which another code page
// reads as other text.
bool has_text_beyond_ascii(const PackageText& text, const SourceTree& tree);

// The identity of the product that `manifest` (read from `manifest_path`) describes: the icon
// from its icon files, or else the `stub`'s own (the cask). Throws a CommandError for an icon
// file that cannot be used, and for names too long for a version resource.
ProductIdentity product_identity(const Manifest& manifest, const std::string& manifest_path, uint32_t code_page,
                                 bool text_beyond_ascii, const ProgramImage& stub);

// Gives `program` the identity, with `version` as its version resource: its icons make way for
// the product's, its version resource and code page record are replaced, and for a UTF-8
// package its application manifest gains activeCodePage UTF-8. Its other resources stay as
// they are. Throws a CommandError when the program cannot take them.
void give_identity(ProgramImage& program, const ProductIdentity& identity, const std::string& version);
