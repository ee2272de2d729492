// Packages for tests: a header, the shortcut table behind its count, then records. The count
// is the table's own, so a test cannot give one that disagrees with the table by accident;
// a test of a wrong count writes the head by hand.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/installer_file.h"

// The header that most tests install: the product Orbit, with no command, web address or
// publisher.
inline HeaderText orbit_header(std::string install_dir = "C:\\Orbit") {
    return {"Orbit", std::move(install_dir), "", "", ""};
}

// A package of this header and shortcut table, then whatever `records` writes.
inline PackageContent package(HeaderText header, std::vector<ShortcutText> shortcuts = {},
                              PackageContent records = [](PackageWriter&) {}) {
    return [header = std::move(header), shortcuts = std::move(shortcuts), records = std::move(records)](PackageWriter& w) {
        w.header(header);
        w.u32(uint32_t(shortcuts.size()));
        for (const ShortcutText& shortcut : shortcuts) w.shortcut(shortcut);
        records(w);
    };
}
