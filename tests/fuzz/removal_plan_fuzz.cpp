// Any bytes as "__uninst.dat" in C:\Orbit\: a plan is made only of a whole log that ends with
// that folder, and nothing it would remove lies outside the rules, read here the plain way: in
// the installation folder, or a shortcut folder, or a ".lnk" directly in one; every name one
// that Windows keeps; never a drive's root, the Windows folder, a shell folder or anything in
// the Windows folder.
#include <cstdint>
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

    std::vector<std::string> link_folders;
    for (size_t i = 0; i < plan.count; ++i)
        if (plan.entries[i].kind == LOG_LINK_FOLDER) link_folders.push_back(upper(plan.entries[i].path));
    for (size_t i = 0; i + 1 < plan.count; ++i) {
        const PlannedEntry& entry = plan.entries[i];
        if (entry.decision != ENTRY_REMOVE) continue;
        std::string path(entry.path, entry.length);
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
