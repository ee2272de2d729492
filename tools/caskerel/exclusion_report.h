// What a build tells about what it left out of the source folder: each excluded entry under -v,
// each exclude pattern that matched nothing (a misspelt pattern should not pass silently), and
// each shortcut whose target was left out.
#pragma once

#include <string>

#include "tools/caskerel/exclude_patterns.h"
#include "tools/caskerel/manifest.h"
#include "tools/caskerel/reporter.h"
#include "tools/caskerel/source_tree.h"

void report_exclusions(const SourceTree& tree, const ExcludePatterns& excludes, const Manifest& manifest,
                       const std::string& manifest_path, Reporter& reporter);
