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

std::string exact_pattern(std::string_view relative_path) {
    std::string pattern = "/";
    for (size_t i = 0; i < relative_path.size();) {
        size_t length = utf8_character_length(relative_path.substr(i));
        if (length == 0) {
            // With a byte that is not UTF-8 in the path fnmatch compares bytes, and the class
            // takes the byte; in a sibling that is UTF-8 it takes a character.
            pattern += "[!\x01-\x7F]";
            ++i;
            continue;
        }
        if (length == 1 && std::string_view("*?[\\").find(relative_path[i]) != std::string_view::npos) pattern += '\\';
        pattern += relative_path.substr(i, length);
        i += length;
    }
    return pattern;
}
