// The publisher's exclude patterns: shell globs, matched by the C library's fnmatch, that leave
// entries of the source folder out of the installer. A pattern without a slash matches an
// entry's name at any depth; one with a slash matches its path below the source folder, and a
// leading slash changes nothing but lets a pattern name an entry at the top alone ("/build").
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ExcludePattern {
    std::string text;
    std::string where;  // where it was given, for messages: "caskerel.toml:7" or "--exclude"
};

// A pattern that matches the entry at `relative_path` (as ExcludePatterns::match takes it) by its
// path from the top. The characters a glob reads are quoted. A byte that is not UTF-8, which a
// manifest cannot hold, is matched by a class of any character but ASCII, which a sibling that
// differs only by another such character there would match too.
std::string exact_pattern(std::string_view relative_path);

class ExcludePatterns {
public:
    explicit ExcludePatterns(std::vector<ExcludePattern> patterns)
        : patterns_(std::move(patterns)), matched_(patterns_.size(), false) {}

    // The first pattern that matches the entry at `relative_path` (its names below the source
    // folder, joined by '/'), or nullptr. Every pattern that matches counts as having matched.
    const ExcludePattern* match(std::string_view relative_path);

    // The patterns in the order given, and whether each has matched an entry yet.
    const std::vector<ExcludePattern>& patterns() const { return patterns_; }
    bool has_matched(size_t index) const { return matched_[index]; }

private:
    std::vector<ExcludePattern> patterns_;
    std::vector<bool> matched_;
};
