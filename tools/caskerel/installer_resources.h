// What an installer says of itself in its stub's resources, which caskerel build wrote there:
// its code page record and its version resource.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/caskerel/resource_tree.h"

// The resources of the installer at `installer_path`; none when it is no installer at all or is
// cut short, for reading its package says what is wrong with it. Throws a CommandError when
// its resources are damaged.
std::vector<Resource> installer_resources(const std::string& installer_path);

// The product version that the installer shows in the list of installed programs, the
// ProductVersion string of its version resource, in UTF-8; nullopt when it has none.
std::optional<std::string> installer_version(const std::vector<Resource>& resources);
