// What an installation could not make, for the closing message: every failure is counted by
// kind, and the first MAX_FAILURES_NAMED are named with their cause (a message box with more
// would outgrow the screen).
#pragma once

#include <cstdint>

constexpr uint32_t MAX_FAILURES_NAMED = 20;

enum FailureKind { FAILED_FILE, FAILED_DIRECTORY, FAILED_SHORTCUT };

enum FailureCause {
    CAUSE_REFUSED,               // the system refused, for a reason it did not tell
    CAUSE_IN_USE,                // a program holds it open
    CAUSE_ACCESS_DENIED,
    CAUSE_DISK_FULL,
    CAUSE_SHELL_FOLDER_MISSING,  // the user's folder that its link path names is unknown
    CAUSE_SHELL_FOLDER_REFUSED,  // that folder lies in the Windows folder or off a local drive
};

struct NamedFailure {
    char* path;  // a heap string
    FailureCause cause;
};

// Counts the failure of a `kind` item and, while there is room, names it: `prefix` followed by
// `name`, as the package or the system spells them. An item of a folder that could not be made
// (a null `name`) is counted only: the folder is named.
void note_failure(FailureKind kind, const char* prefix, const char* name, FailureCause cause);
