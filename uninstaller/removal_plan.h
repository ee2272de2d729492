// What the uninstaller does with each entry of "__uninst.dat", decided for the whole log before
// anything is removed.
//
// The log lies in the installation folder, which may be open to every user, and the
// uninstaller runs as an administrator: the log may have been written by anyone. So it is
// taken for a list of wishes, and only those inside the rules are granted. Nothing is removed
// outside the installation folder but an empty folder that the log names as a shortcut folder
// and a shortcut (".lnk") directly in one; nothing in the Windows folder; never a drive's root,
// the Windows folder or a shell folder itself; no path with a name that Windows would read as
// another (the record-name rule, package/record_names.h). Folders go only when empty, and
// nothing is removed recursively.
//
// A path is judged as Windows reads it, whoever spelt it: either slash separates, a run of
// separators is one, and a name loses its trailing dots and spaces. So "C:/Orbit/docs." is the
// folder C:\Orbit\docs, and "C:\Orbit\docs\.." is refused rather than read as C:\Orbit.
#pragma once

#include <cstddef>

#include "package/uninstall_log_format.h"

enum EntryDecision {
    ENTRY_REMOVE,            // a file to delete, or a folder to remove if it is empty
    ENTRY_STAYS,             // a drive's root, the Windows folder or a shell folder: never removed
    ENTRY_UNINSTALLER,       // "__uninst.exe", the log or the journal in the installation folder: removed last
    ENTRY_REFUSED_OUTSIDE,   // outside the installation folder, and not a shortcut folder or a shortcut in one
    ENTRY_REFUSED_NAME,      // a name that Windows would read as another
    ENTRY_REFUSED_WINDOWS,   // inside the Windows folder
};

struct PlannedEntry {
    int kind;
    // As Windows reads the logged path (read_as_windows in removal_plan.cpp), zero-terminated.
    char* path;
    size_t length;  // a zero among the path's bytes makes it longer than the string
    // False when the logged bytes hold a zero, or a name that Windows reads as nothing ("..",
    // "..."): the path does not lead where it is spelt.
    bool read_as_spelt;
    EntryDecision decision;
};

enum LogProblem {
    LOG_SOUND,
    LOG_MISSING,            // the file cannot be found (reading the file, before a plan is made)
    LOG_UNREADABLE,         // the file cannot be read
    LOG_CUT,                // an entry runs past the end of the file
    LOG_UNKNOWN_KIND,
    LOG_WITHOUT_ROOT,       // the last entry, and only it, must name the installation folder
    LOG_NOT_ABSOLUTE,       // a path that does not begin with a drive ("C:\")
    LOG_OF_ANOTHER_FOLDER,  // the installation folder is not the folder the log lies in
    LOG_OUT_OF_MEMORY,
};

struct RemovalPlan {
    PlannedEntry* entries;  // in the log's order, newest first; the last names the installation folder
    size_t count;
    size_t problem_entry;  // the entry a LOG_NOT_ABSOLUTE or LOG_UNKNOWN_KIND names, counted from 0
};

// The folders the rules need, as the system names them, without trailing backslashes but for
// `log_folder`'s, which has one.
struct FolderRules {
    const char* log_folder;  // the folder the log lies in
    const char* windows_folder;
    const char* const* shell_folders;
    size_t shell_folder_count;
};

// Reads the log's `size` bytes and decides every entry. Anything but LOG_SOUND leaves the plan
// empty: a log that cannot be read whole is not acted on at all.
LogProblem plan_removal(const unsigned char* bytes, size_t size, const FolderRules& rules, RemovalPlan& plan);

void free_removal_plan(RemovalPlan& plan);
