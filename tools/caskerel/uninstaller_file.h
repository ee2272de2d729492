// The uninstaller that a build packs at the top of the package as "__uninst.exe": the
// installer enters the installation in the system's list of programs with it, and it takes
// the installation back.
#pragma once

#include <filesystem>
#include <string>

#include "tools/caskerel/product_identity.h"
#include "tools/caskerel/reporter.h"
#include "tools/caskerel/source_tree.h"

// Adds the uninstaller at `path` (caskerel-uninstall.exe, a companion of caskerel's, see
// stub_file.h), given the product's identity, to the top of `tree`, in walk order. A source
// folder that has its own "__uninst.exe" at the top keeps it, with a warning. Throws a
// CommandError when the file cannot be read or used, or makes the package too large.
void add_uninstaller(SourceTree& tree, const std::filesystem::path& source, const std::string& path,
                     const ProductIdentity& identity, Reporter& reporter);
