// Installer files for tests: stub bytes followed by a package that the test writes with the
// real package writer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "package/writer.h"

using PackageContent = std::function<void(PackageWriter&)>;

struct InstallerFile {
    std::string stub;  // the bytes ahead of the package
    uint32_t package_total = 0;
    int block_size = DEFAULT_BLOCK_SIZE;
    unsigned threads = 1;  // that compress the package's blocks
};

// The installer's bytes; throws when they cannot be made.
std::string installer_bytes(const InstallerFile& installer, const PackageContent& content);
// Writes the installer to `path`; throws when it cannot.
void write_installer(const std::string& path, const InstallerFile& installer, const PackageContent& content);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// Bytes that bzip2 cannot shrink, the same for the same seed.
std::string incompressible_bytes(size_t size, uint32_t seed = 1);
