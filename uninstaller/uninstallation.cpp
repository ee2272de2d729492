#include "uninstaller/uninstallation.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "package/format.h"
#include "package/windows_paths.h"
#include "platform/platform.h"
#include "uninstaller/kept_folders.h"
#include "uninstaller/messages.h"
#include "uninstaller/progress_window.h"
#include "uninstaller/registration_entry.h"
#include "uninstaller/removal_plan.h"
#include "uninstaller/safe_removal.h"
#include "uninstaller/self_removal.h"

namespace {

constexpr size_t DRIVE_ROOT_LENGTH = 3;  // "C:\"
constexpr DWORD READ_CHUNK_SIZE = 1 << 24;  // ReadFile takes a 32-bit count

// The whole file at `path` as a heap block in `bytes`; LOG_MISSING when there is none.
LogProblem read_whole_file(const char* path, unsigned char*& bytes, size_t& size) {
    bytes = nullptr;
    size = 0;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? LOG_MISSING : LOG_UNREADABLE;
    }
    LARGE_INTEGER file_size{};
    LogProblem problem = GetFileSizeEx(file, &file_size) ? LOG_SOUND : LOG_UNREADABLE;
    size = size_t(file_size.QuadPart);
    bytes = problem == LOG_SOUND ? static_cast<unsigned char*>(malloc(size + 1)) : nullptr;
    if (problem == LOG_SOUND && !bytes) problem = LOG_OUT_OF_MEMORY;
    for (size_t done = 0; problem == LOG_SOUND && done < size;) {
        DWORD got;
        if (!ReadFile(file, bytes + done, DWORD(size - done < READ_CHUNK_SIZE ? size - done : READ_CHUNK_SIZE), &got,
                      nullptr) ||
            got == 0)
            problem = LOG_UNREADABLE;
        done += got;
    }
    CloseHandle(file);
    if (problem != LOG_SOUND) {
        free(bytes);
        bytes = nullptr;
        size = 0;
    }
    return problem;
}

// The whole log, judged; LOG_SOUND leaves a plan. An installation that was killed left its
// journal, which names what it may have made, and perhaps an earlier version's log: both are
// taken (log_with_journal).
LogProblem read_plan(const char* log_path, const char* journal_path, const FolderRules& rules, RemovalPlan& plan) {
    plan = {};
    unsigned char *log, *journal;
    size_t log_size, journal_size;
    LogProblem log_problem = read_whole_file(log_path, log, log_size);
    LogProblem journal_problem = read_whole_file(journal_path, journal, journal_size);
    LogProblem problem = journal_problem == LOG_MISSING ? log_problem : journal_problem;
    if (problem == LOG_SOUND && journal) {
        unsigned char* combined = log_with_journal(journal, journal_size, log, log_size, log_size);
        free(log);
        log = combined;
        if (!log) problem = LOG_OUT_OF_MEMORY;
    }
    if (problem == LOG_SOUND) problem = plan_removal(log, log_size, rules, plan);
    free(log);
    free(journal);
    return problem;
}

// The last name of the folder: what the product is called when no registration names it.
const char* folder_name(const char* shown_folder) {
    const char* name = strrchr(shown_folder, '\\');
    return name && name[1] ? name + 1 : shown_folder;
}

// Whether nothing but "__uninst.exe" is left in the folder (`folder` with its backslash).
bool holds_only_uninstaller(const char* folder) {
    char* pattern = path_in_folder(folder, "*");
    if (!pattern) return false;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    free(pattern);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool only = true;
    do {
        const char* name = found.cFileName;
        only = strcmp(name, ".") == 0 || strcmp(name, "..") == 0 ||
               same_path_without_case(name, strlen(name), UNINSTALLER_NAME, sizeof UNINSTALLER_NAME - 1);
    } while (only && FindNextFileA(search, &found));
    FindClose(search);
    return only;
}

bool is_refused(EntryDecision decision) {
    return decision == ENTRY_REFUSED_OUTSIDE || decision == ENTRY_REFUSED_NAME || decision == ENTRY_REFUSED_WINDOWS;
}

struct Uninstallation {
    const char* folder;  // with its trailing backslash
    char* shown_folder;  // without, but for a drive's root
    char* log_path;
    char* journal_path;
    char* uninstaller_path;
    RemovalPlan plan;
    RemovalResult* results;  // one for each entry of the plan
    Leftover* leftovers;     // room for each entry, the log, the journal and the uninstaller
    size_t leftover_count;
    RemovalResult log_result, journal_result;
    bool uninstaller_left;
};

void remove_entries(Uninstallation& work) {
    const RemovalPlan& plan = work.plan;
    for (size_t i = 0; i + 1 < plan.count; ++i) {
        const PlannedEntry& entry = plan.entries[i];
        if (entry.decision == ENTRY_REMOVE)
            work.results[i] = entry.kind == LOG_FILE ? remove_file(entry.path) : remove_empty_folder(entry.path);
        show_progress(i + 1);
    }
}

// The installation folder's turn, last: the log goes, the registration, and "__uninst.exe" and
// the folder once this program has ended. Nothing of it when the folder itself is refused.
void finish_installation_folder(Uninstallation& work) {
    size_t last = work.plan.count - 1;
    EntryDecision decision = work.plan.entries[last].decision;
    if (decision != ENTRY_REMOVE && decision != ENTRY_STAYS) return;
    work.log_result = remove_file(work.log_path);
    work.journal_result = remove_file(work.journal_path);
    remove_registration(work.uninstaller_path);
    bool remove_folder = decision == ENTRY_REMOVE && holds_only_uninstaller(work.folder);
    if (decision == ENTRY_REMOVE && !remove_folder) work.results[last] = REMOVAL_NOT_EMPTY;
    if (GetFileAttributesA(work.uninstaller_path) != INVALID_FILE_ATTRIBUTES)
        work.uninstaller_left = !start_finishing_stage(work.folder, remove_folder);
    else if (remove_folder)
        work.results[last] = remove_empty_folder(work.shown_folder);
}

void add_leftover(Uninstallation& work, const char* path, EntryDecision decision, RemovalResult result) {
    work.leftovers[work.leftover_count++] = {path, decision, result};
}

// What the log names and is still there. A folder that was not empty at one of its entries may
// have gone at a later one: the log repeats a folder that the package entered twice.
void collect_leftovers(Uninstallation& work) {
    const RemovalPlan& plan = work.plan;
    for (size_t i = 0; i < plan.count; ++i) {
        const PlannedEntry& entry = plan.entries[i];
        bool is_root = i == plan.count - 1;
        if (is_refused(entry.decision))
            add_leftover(work, entry.path, entry.decision, REMOVAL_DONE);
        else if (entry.decision == ENTRY_REMOVE && work.results[i] != REMOVAL_DONE &&
                 (is_root || GetFileAttributesA(entry.path) != INVALID_FILE_ATTRIBUTES))
            add_leftover(work, is_root ? work.shown_folder : entry.path, entry.decision, work.results[i]);
    }
    if (work.log_result != REMOVAL_DONE) add_leftover(work, work.log_path, ENTRY_REMOVE, work.log_result);
    if (work.journal_result != REMOVAL_DONE) add_leftover(work, work.journal_path, ENTRY_REMOVE, work.journal_result);
    if (work.uninstaller_left) add_leftover(work, work.uninstaller_path, ENTRY_REMOVE, REMOVAL_FAILED);
}

// Everything that can fail before the question, checked before it is asked.
bool prepare(Uninstallation& work) {
    FolderRules rules{work.folder, nullptr, nullptr, 0};
    work.log_path = path_in_folder(work.folder, UNINSTALL_LOG_NAME);
    work.journal_path = path_in_folder(work.folder, UNINSTALL_JOURNAL_NAME);
    work.uninstaller_path = path_in_folder(work.folder, UNINSTALLER_NAME);
    work.shown_folder = path_in_folder(work.folder, "");
    if (!work.log_path || !work.journal_path || !work.uninstaller_path || !work.shown_folder) {
        report_failure("There is not enough memory for the uninstaller.\n\nNothing was removed.");
        return false;
    }
    size_t folder_length = strlen(work.shown_folder);
    if (folder_length > DRIVE_ROOT_LENGTH && work.shown_folder[folder_length - 1] == '\\')
        work.shown_folder[folder_length - 1] = '\0';
    if (!read_kept_folders(rules)) {
        report_failure("The uninstaller cannot read the system's folders.\n\nNothing was removed.");
        return false;
    }
    LogProblem problem = read_plan(work.log_path, work.journal_path, rules, work.plan);
    if (problem != LOG_SOUND) {
        report_log_problem(work.log_path, problem, work.plan.problem_entry);
        return false;
    }
    work.results = static_cast<RemovalResult*>(calloc(work.plan.count, sizeof(RemovalResult)));
    work.leftovers = static_cast<Leftover*>(malloc((work.plan.count + 3) * sizeof(Leftover)));
    if (!work.results || !work.leftovers) {
        report_failure("There is not enough memory for the uninstaller.\n\nNothing was removed.");
        return false;
    }
    return true;
}

}  // namespace

int run_uninstallation(const char* folder) {
    // Everything lives until the process ends.
    Uninstallation work{};
    work.folder = folder;
    if (!prepare(work)) return 1;
    const char* product = read_registered_name(work.uninstaller_path);
    if (!product) product = folder_name(work.shown_folder);
    if (!ask_to_remove(product, work.shown_folder)) return 0;

    if (work.plan.count >= PROGRESS_WINDOW_ENTRIES) open_progress_window(product, work.plan.count);
    remove_entries(work);
    finish_installation_folder(work);
    show_progress(work.plan.count);
    close_progress_window();

    collect_leftovers(work);
    report_removal(product, work.shown_folder, work.leftovers, work.leftover_count);
    return work.leftover_count == 0 ? 0 : 1;
}
