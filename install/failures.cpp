/*
 * Counts each failed item in installer.outcome by its kind, then, until MAX_FAILURES_NAMED are
 * named, keeps a heap copy of prefix followed by name with its cause.
 */
#include "install/failures.h"

#include <cstdlib>
#include <cstring>

#include "install/installer_state.h"

void note_failure(FailureKind kind, const char* prefix, const char* name, FailureCause cause) {
    InstallOutcome& outcome = installer.outcome;
    switch (kind) {
    case FAILED_FILE: ++outcome.files_failed; break;
    case FAILED_DIRECTORY: ++outcome.directories_failed; break;
    case FAILED_SHORTCUT: ++outcome.shortcuts_failed; break;
    }
    // A null name or a full list returns here, after the count, so the totals stay exact.
    if (!name || outcome.named_failure_count == MAX_FAILURES_NAMED) return;
    size_t prefix_length = strlen(prefix), name_length = strlen(name);
    char* path = static_cast<char*>(malloc(prefix_length + name_length + 1));
    if (!path) return;  // counted all the same
    memcpy(path, prefix, prefix_length);
    // Copies name's terminator too, making path one string.
    memcpy(path + prefix_length, name, name_length + 1);
    outcome.named_failures[outcome.named_failure_count++] = {path, cause};
}
