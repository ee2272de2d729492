#include "tools/caskerel/exclude_patterns.h"

#include <fnmatch.h>

#include "tools/caskerel/utf8_locale.h"

const ExcludePattern* ExcludePatterns::match(std::string_view relative_path) {
    std::string path(relative_path);
    const char* name = path.c_str() + (path.rfind('/') + 1);  // npos + 1 is 0: the whole path
    // Names are UTF-8: '?' and "[...]" take one character, not one byte of it.
    Utf8Locale utf8;
    const ExcludePattern* first = nullptr;
    for (size_t i = 0; i < patterns_.size(); ++i) {
        const std::string& pattern = patterns_[i].text;
        bool is_path_pattern = pattern.find('/') != std::string::npos;
        const char* glob = pattern.c_str() + (pattern.starts_with('/') ? 1 : 0);
        // FNM_PATHNAME: '*', '?' and "[...]" stay within one name, as in the shell.
        if (fnmatch(glob, is_path_pattern ? path.c_str() : name, FNM_PATHNAME) != 0) continue;
        matched_[i] = true;
        if (!first) first = &patterns_[i];
    }
    return first;
}
