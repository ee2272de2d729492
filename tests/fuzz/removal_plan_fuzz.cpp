// Any bytes as "__uninst.dat" in C:\Orbit\: a plan is made only of a whole log that ends with
// that folder, and nothing it would remove lies outside the rules, read here the plain way from
// the log's own bytes as Windows reads a path (either slash, runs of them, trailing dots and
// spaces): in the installation folder, or a shortcut folder, or a ".lnk" directly in one; every
// name one that Windows keeps; never a drive's root, the Windows folder, a shell folder or
// anything in the Windows folder; and the path removed is the one Windows reads.
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "package/record_names.h"
#include "tests/fuzz/fuzz_support.h"
#include "uninstaller/removal_plan.h"

namespace {

const char ROOT[] = "C:\\Orbit\\";
const char WINDOWS[] = "C:\\Windows";
const char* const SHELL_FOLDERS[] = {"C:\\Users\\Ann\\Desktop", "C:\\Menu"};

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return upper(text).compare(0, prefix.size(), upper(prefix)) == 0;
}

std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('\\')); }

bool names_are_plain(const std::string& path) {
    for (size_t begin = 3, end; begin <= path.size(); begin = end + 1) {
        end = path.find('\\', begin);
        if (end == std::string::npos) end = path.size();
        if (!is_plain_record_name(path.substr(begin, end - begin).c_str())) return false;
    }
    return true;
}

// The entries' paths as the log spells them.
std::vector<std::string> logged_paths(const uint8_t* data, size_t size) {
    std::vector<std::string> paths;
    for (size_t at = 0; at + 3 <= size;) {
        size_t length = data[at + 1] | size_t(data[at + 2]) << 8;
        paths.emplace_back(reinterpret_cast<const char*>(data) + at + 3, length);
        at += 3 + length;
    }
    return paths;
}

// How Windows reads a path that begins with a drive and a separator: names between any runs of
// slashes and backslashes, each without its trailing dots and spaces, joined by backslashes,
// without a trailing one; nullopt when a name is left with nothing.
std::optional<std::string> windows_reading(const std::string& path) {
    if (path.size() < 3 || !isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' ||
        (path[2] != '\\' && path[2] != '/'))
        return path;
    std::string read = path.substr(0, 2), name;
    for (size_t i = 2; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '\\' && path[i] != '/') {
            name += path[i];
            continue;
        }
        if (!name.empty()) {
            while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
            if (name.empty()) return std::nullopt;
            read += "\\" + name;
        }
        name.clear();
    }
    return read.size() == 2 ? read + "\\" : read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FolderRules rules{ROOT, WINDOWS, SHELL_FOLDERS, std::size(SHELL_FOLDERS)};
    RemovalPlan plan;
    LogProblem problem = plan_removal(data, size, rules, plan);
    if (problem != LOG_SOUND) {
        if (plan.count != 0 || plan.entries) fuzz_fail("a log that is not acted on left a plan");
        return 0;
    }
    if (plan.count == 0) fuzz_fail("a sound log without entries");
    const PlannedEntry& root = plan.entries[plan.count - 1];
    if (root.kind != LOG_INSTALL_ROOT || upper(std::string(root.path, root.length)) != upper(ROOT))
        fuzz_fail("the plan does not end with the installation folder");

    std::vector<std::string> logged = logged_paths(data, size);
    if (logged.size() != plan.count) fuzz_fail("the plan has another number of entries than the log");
    std::vector<std::string> link_folders;
    for (size_t i = 0; i < plan.count; ++i)
        if (plan.entries[i].kind == LOG_LINK_FOLDER)
            if (std::optional<std::string> folder = windows_reading(logged[i])) link_folders.push_back(upper(*folder));
    for (size_t i = 0; i + 1 < plan.count; ++i) {
        const PlannedEntry& entry = plan.entries[i];
        if (entry.decision != ENTRY_REMOVE) continue;
        std::optional<std::string> read = windows_reading(logged[i]);
        if (!read) fuzz_fail("removes a path with a name that Windows reads as nothing: " + logged[i]);
        std::string path = *read;
        if (std::string(entry.path, entry.length) != path)
            fuzz_fail("removes " + std::string(entry.path, entry.length) + " where Windows reads " + path);
        if (path.find('\0') != std::string::npos || !names_are_plain(path)) fuzz_fail("removes a path that is not plain: " + path);
        bool is_shortcut = entry.kind == LOG_FILE && upper(path).ends_with(".LNK");
        bool in_link_folder = false;
        for (const std::string& folder : link_folders) in_link_folder |= folder == upper(folder_of(path)) ||
                                                                         (folder.empty() && folder_of(path).size() == 2);
        if (!(path.size() > sizeof ROOT - 1 && starts_with(path, ROOT)) && entry.kind != LOG_LINK_FOLDER &&
            !(is_shortcut && in_link_folder))
            fuzz_fail("removes something outside the installation folder: " + path);
        if (path.size() <= 3 || upper(path) == upper(WINDOWS) || starts_with(path, std::string(WINDOWS) + "\\"))
            fuzz_fail("removes a drive's root or something of the Windows folder: " + path);
        for (const char* folder : SHELL_FOLDERS)
            if (upper(path) == upper(folder)) fuzz_fail("removes a shell folder: " + path);
    }
    free_removal_plan(plan);
    return 0;
}
