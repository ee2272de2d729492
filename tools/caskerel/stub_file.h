// The installer stub that a build puts in front of the package.
#pragma once

#include <cstdint>
#include <string>

// The largest stub or uninstaller caskerel reads: its own are 42 and 20 KB, and a build adds the
// product's icon of at most MAX_ICON_BYTES (icon_file.h) and a version resource of under 64 KB.
constexpr uintmax_t MAX_PROGRAM_SIZE = 16 * 1024 * 1024;

// A Windows program that comes with caskerel, such as "caskerel-stub.exe": beside the running
// caskerel program (as the build leaves them), or else in the folder that an installation of
// caskerel puts it in (share/caskerel).
std::string companion_path(const char* file_name);

// The stub's bytes. Throws a CommandError unless the file is a stub of at most MAX_PROGRAM_SIZE
// bytes whose PACKAGE_OFFSET is its own size: a package appended anywhere else would never be
// found by the installer.
std::string read_stub(const std::string& path);

// Writes the size of `stub`, changed since it was read, into its PACKAGE_OFFSET.
void seal_package_offset(std::string& stub);
