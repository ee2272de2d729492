// The installer stub's one state record, as the tests drive it.
#pragma once

#include <cstdint>

#include "package/reader.h"

// Opens the installer file at `path` with its package at `offset` into the state record, as
// the stub opens its own file: package_total, header and shortcut table.
PackageOpenResult open_installer(const char* path, uint32_t offset);

// Closes the package and releases every string and log entry, so that the next test starts
// from a process-fresh installer state.
void reset_installer();
