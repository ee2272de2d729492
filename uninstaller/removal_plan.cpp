#include "uninstaller/removal_plan.h"

#include <cstdlib>
#include <cstring>

#include "package/format.h"
#include "package/record_names.h"
#include "package/windows_paths.h"
#include "platform/platform.h"

namespace {

constexpr size_t DRIVE_ROOT_LENGTH = 3;  // "C:\"

bool same(const char* a, size_t a_length, const char* b, size_t b_length) {
    return same_path_without_case(a, a_length, b, b_length);
}

// "X:\" and whatever follows.
bool begins_with_drive(const char* path, size_t length) {
    char drive = path[0];
    return length >= DRIVE_ROOT_LENGTH && ((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z')) &&
           path[1] == ':' && path[2] == '\\';
}

// Whether every name after "X:\" up to `end` is one that Windows keeps as it is: not empty
// (so no doubled or trailing backslash), no "." or "..", no device, nothing that Windows trims.
// The names are cut out in place and the separators put back.
bool names_are_plain(char* path, size_t end) {
    bool plain = true;
    size_t begin = DRIVE_ROOT_LENGTH;
    for (size_t i = begin; plain && i <= end; ++i) {
        if (i < end && path[i] != '\\') continue;
        char separator = path[i];
        path[i] = '\0';
        plain = is_plain_record_name(path + begin);
        path[i] = separator;
        begin = i + 1;
    }
    return plain;
}

// Inside `folder`, which ends with a backslash.
bool is_inside(const PlannedEntry& entry, const char* folder, size_t folder_length) {
    return entry.length > folder_length && same(entry.path, folder_length, folder, folder_length);
}

// Inside `folder`, which has no trailing backslash.
bool is_below(const PlannedEntry& entry, const char* folder) {
    size_t folder_length = strlen(folder);
    return folder_length > 0 && entry.length > folder_length && entry.path[folder_length] == '\\' &&
           same(entry.path, folder_length, folder, folder_length);
}

bool is_folder(const PlannedEntry& entry, const char* folder) {
    return same(entry.path, entry.length, folder, strlen(folder));
}

// A drive's root, the Windows folder, a shell folder: they were there before the product and
// stay after it. A link folder logged empty is a drive's root.
bool is_kept_folder(const PlannedEntry& entry, const FolderRules& rules) {
    if (entry.length == DRIVE_ROOT_LENGTH || entry.length == 0) return true;
    if (is_folder(entry, rules.windows_folder)) return true;
    for (size_t i = 0; i < rules.shell_folder_count; ++i)
        if (is_folder(entry, rules.shell_folders[i])) return true;
    return false;
}

bool ends_with_lnk(const PlannedEntry& entry) {
    if (entry.length < 4) return false;
    const char* suffix = entry.path + entry.length - 4;
    for (int i = 0; i < 4; ++i) {
        char c = suffix[i] >= 'A' && suffix[i] <= 'Z' ? char(suffix[i] - 'A' + 'a') : suffix[i];
        if (c != ".lnk"[i]) return false;
    }
    return true;
}

// The shortcut folders of the log, sorted as the file system orders names, so that each
// shortcut finds its folder in log N comparisons: a crafted log of N shortcuts and N folders
// would otherwise take N² before the question is asked.
struct LinkFolders {
    const PlannedEntry** sorted;
    size_t count;
    bool has_empty;  // the installer logs the folder of a shortcut in a drive's root as empty
};

int compare_folders(const void* a, const void* b) {
    const PlannedEntry& x = **static_cast<const PlannedEntry* const*>(a);
    const PlannedEntry& y = **static_cast<const PlannedEntry* const*>(b);
    return compare_paths_without_case(x.path, x.length, y.path, y.length);
}

// False without memory for the list.
bool gather_link_folders(const RemovalPlan& plan, LinkFolders& folders) {
    folders = {};
    size_t count = 0;
    for (size_t i = 0; i < plan.count; ++i) count += plan.entries[i].kind == LOG_LINK_FOLDER;
    folders.sorted = static_cast<const PlannedEntry**>(malloc((count > 0 ? count : 1) * sizeof(PlannedEntry*)));
    if (!folders.sorted) return false;
    for (size_t i = 0; i < plan.count; ++i) {
        const PlannedEntry& entry = plan.entries[i];
        if (entry.kind != LOG_LINK_FOLDER) continue;
        folders.sorted[folders.count++] = &entry;
        folders.has_empty |= entry.length == 0;
    }
    qsort(folders.sorted, folders.count, sizeof(PlannedEntry*), compare_folders);
    return true;
}

// A ".lnk" file directly in a folder that the log names as a shortcut folder; in a drive's root
// when the log holds an empty shortcut folder, as the installer writes one there.
bool is_shortcut_in_link_folder(const PlannedEntry& entry, const LinkFolders& folders) {
    if (entry.kind != LOG_FILE || !ends_with_lnk(entry)) return false;
    size_t folder_length = entry.length;
    while (entry.path[folder_length - 1] != '\\') --folder_length;
    --folder_length;  // without the backslash
    bool in_drive_root = folder_length == DRIVE_ROOT_LENGTH - 1;
    if (in_drive_root && folders.has_empty) return true;
    if (in_drive_root) folder_length = DRIVE_ROOT_LENGTH;  // "X:\", as the root is read
    PlannedEntry key{};
    key.path = entry.path;
    key.length = folder_length;
    const PlannedEntry* wanted = &key;
    return bsearch(&wanted, folders.sorted, folders.count, sizeof(PlannedEntry*), compare_folders) != nullptr;
}

bool is_uninstaller_file(const PlannedEntry& entry, const PlannedEntry& root) {
    if (entry.kind != LOG_FILE || !is_inside(entry, root.path, root.length)) return false;
    const char* name = entry.path + root.length;
    size_t name_length = entry.length - root.length;
    return same(name, name_length, UNINSTALLER_NAME, sizeof UNINSTALLER_NAME - 1) ||
           same(name, name_length, UNINSTALL_LOG_NAME, sizeof UNINSTALL_LOG_NAME - 1) ||
           same(name, name_length, UNINSTALL_JOURNAL_NAME, sizeof UNINSTALL_JOURNAL_NAME - 1);
}

EntryDecision decide(PlannedEntry& entry, const RemovalPlan& plan, const LinkFolders& link_folders,
                     const FolderRules& rules) {
    const PlannedEntry& root = plan.entries[plan.count - 1];
    bool is_root = &entry == &root;
    if (!entry.read_as_spelt) return ENTRY_REFUSED_NAME;
    // The installation folder is named with a trailing backslash, the other folders without.
    size_t names_end = is_root ? entry.length - 1 : entry.length;
    if (names_end > DRIVE_ROOT_LENGTH && !names_are_plain(entry.path, names_end)) return ENTRY_REFUSED_NAME;
    PlannedEntry named = entry;
    if (is_root && entry.length > DRIVE_ROOT_LENGTH) named.length = names_end;
    if (is_below(named, rules.windows_folder)) return ENTRY_REFUSED_WINDOWS;
    if (is_kept_folder(named, rules)) return ENTRY_STAYS;
    if (is_root) return ENTRY_REMOVE;
    if (is_uninstaller_file(entry, root)) return ENTRY_UNINSTALLER;
    if (is_inside(entry, root.path, root.length) || entry.kind == LOG_LINK_FOLDER ||
        is_shortcut_in_link_folder(entry, link_folders))
        return ENTRY_REMOVE;
    return ENTRY_REFUSED_OUTSIDE;
}

// Copies the entries out of the log; LOG_SOUND when every byte belongs to one.
LogProblem read_entries(const unsigned char* bytes, size_t size, RemovalPlan& plan) {
    LogFileEntry entry;
    size_t position = 0;
    size_t count = 0;
    for (LogEntryRead read; (read = read_log_entry(bytes, size, position, entry)) != LOG_ENDED; ++count) {
        if (read == LOG_ENTRY_CUT) return LOG_CUT;
        if (read == LOG_KIND_UNKNOWN) {
            plan.problem_entry = count;
            return LOG_UNKNOWN_KIND;
        }
    }
    if (count == 0) return LOG_WITHOUT_ROOT;
    plan.entries = static_cast<PlannedEntry*>(calloc(count, sizeof(PlannedEntry)));
    if (!plan.entries) return LOG_OUT_OF_MEMORY;
    position = 0;
    for (; plan.count < count; ++plan.count) {
        read_log_entry(bytes, size, position, entry);
        char* path = static_cast<char*>(malloc(entry.length + 1));
        if (!path) return LOG_OUT_OF_MEMORY;
        memcpy(path, entry.path, entry.length);
        path[entry.length] = '\0';
        size_t length = entry.length;
        bool read_as_spelt = strlen(path) == length && read_as_windows(path, length);
        if (!read_as_spelt) {  // kept as it is spelt, to be named as refused
            memcpy(path, entry.path, entry.length);
            length = entry.length;
            path[length] = '\0';
        }
        // A folder is named without a trailing backslash, but for the installation folder and a
        // drive's root.
        if (entry.kind != LOG_INSTALL_ROOT && length > DRIVE_ROOT_LENGTH && path[length - 1] == '\\')
            path[--length] = '\0';
        plan.entries[plan.count] = {entry.kind, path, length, read_as_spelt, ENTRY_REFUSED_NAME};
    }
    return LOG_SOUND;
}

// The log's shape: absolute paths, and one installation folder, at its end, where it lies.
LogProblem check_shape(RemovalPlan& plan, const FolderRules& rules) {
    for (size_t i = 0; i < plan.count; ++i) {
        const PlannedEntry& entry = plan.entries[i];
        // The installer logs the folder of a shortcut in a drive's root as an empty path.
        bool drive_root_link_folder = entry.kind == LOG_LINK_FOLDER && entry.length == 0;
        if (!drive_root_link_folder && !begins_with_drive(entry.path, entry.length)) {
            plan.problem_entry = i;
            return LOG_NOT_ABSOLUTE;
        }
        if ((entry.kind == LOG_INSTALL_ROOT) != (i == plan.count - 1)) return LOG_WITHOUT_ROOT;
    }
    const PlannedEntry& root = plan.entries[plan.count - 1];
    if (root.path[root.length - 1] != '\\') return LOG_WITHOUT_ROOT;
    if (!same(root.path, root.length, rules.log_folder, strlen(rules.log_folder))) return LOG_OF_ANOTHER_FOLDER;
    return LOG_SOUND;
}

}  // namespace

LogProblem plan_removal(const unsigned char* bytes, size_t size, const FolderRules& rules, RemovalPlan& plan) {
    plan = {};
    LogProblem problem = read_entries(bytes, size, plan);
    if (problem == LOG_SOUND) problem = check_shape(plan, rules);
    if (problem != LOG_SOUND) {
        size_t problem_entry = plan.problem_entry;
        free_removal_plan(plan);
        plan.problem_entry = problem_entry;
        return problem;
    }
    LinkFolders link_folders;
    if (!gather_link_folders(plan, link_folders)) {
        free_removal_plan(plan);
        return LOG_OUT_OF_MEMORY;
    }
    for (size_t i = 0; i < plan.count; ++i)
        plan.entries[i].decision = decide(plan.entries[i], plan, link_folders, rules);
    free(link_folders.sorted);
    return LOG_SOUND;
}

void free_removal_plan(RemovalPlan& plan) {
    for (size_t i = 0; i < plan.count; ++i) free(plan.entries[i].path);
    free(plan.entries);
    plan = {};
}
