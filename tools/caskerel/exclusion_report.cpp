#include "tools/caskerel/exclusion_report.h"

#include <algorithm>

#include "tools/caskerel/windows_names.h"

namespace {

// The names of a path as Windows compares them: without case, between separators of either kind.
std::vector<std::wstring> windows_names(std::string_view path, std::string_view separators) {
    std::vector<std::wstring> names;
    for (size_t begin = 0; begin <= path.size();) {
        size_t end = std::min(path.find_first_of(separators, begin), path.size());
        if (end > begin) names.push_back(windows_case_key(path.substr(begin, end - begin)));
        begin = end + 1;
    }
    return names;
}

// A shortcut whose target the installation will not have is most likely a mistake; one whose
// target lies outside the installation folder, or in it but not in the source folder, is not.
void warn_of_excluded_target(const std::string& field, const std::string& target_path, const SourceTree& tree,
                             const Manifest& manifest, const std::string& manifest_path, Reporter& reporter) {
    std::vector<std::wstring> target = windows_names(target_path, "\\/");
    std::vector<std::wstring> install_dir = windows_names(manifest.header.install_dir, "\\/");
    for (const ExcludedEntry& entry : tree.excluded) {
        std::vector<std::wstring> excluded = install_dir;
        for (std::wstring& name : windows_names(entry.relative_path, "/")) excluded.push_back(std::move(name));
        if (target.size() < excluded.size() || !std::equal(excluded.begin(), excluded.end(), target.begin())) continue;
        reporter.warning(manifest_path, field + (target.size() == excluded.size() ? " points at " : " points into ") +
                                            entry.path.string() + ", which is excluded");
        return;
    }
}

}  // namespace

void report_exclusions(const SourceTree& tree, const ExcludePatterns& excludes, const Manifest& manifest,
                       const std::string& manifest_path, Reporter& reporter) {
    for (const ExcludedEntry& entry : tree.excluded) reporter.verbose(entry.path.string() + ": " + entry.reason);
    for (size_t i = 0; i < excludes.patterns().size(); ++i)
        if (!excludes.has_matched(i))
            reporter.warning(excludes.patterns()[i].where,
                             "exclude pattern \"" + excludes.patterns()[i].text + "\" matches nothing");
    for (size_t i = 0; i < manifest.shortcuts.size(); ++i)
        warn_of_excluded_target("shortcuts[" + std::to_string(i + 1) + "].target_path", manifest.shortcuts[i].target_path,
                                tree, manifest, manifest_path, reporter);
}
