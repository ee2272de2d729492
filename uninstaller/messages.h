// The uninstaller's message boxes, titled like the installer's: "Notice" for the question and a
// complete removal, "Setup" with the error icon for whatever went wrong.
#pragma once

#include <cstddef>

#include "uninstaller/removal_plan.h"
#include "uninstaller/safe_removal.h"

// Whether the user wants `product` removed from `folder`.
bool ask_to_remove(const char* product, const char* folder);

// Why nothing was removed: the log at `log_path` could not be used. `entry` counts from 0.
void report_log_problem(const char* log_path, LogProblem problem, size_t entry);
void report_failure(const char* text);

// Something that the log names and that is still there: refused by the plan, or kept when its
// removal failed.
struct Leftover {
    const char* path;
    EntryDecision decision;
    RemovalResult result;
};

// The closing message: removed, or removed but for the leftovers, each named with its reason.
void report_removal(const char* product, const char* folder, const Leftover* leftovers, size_t count);
