// The uninstall log: every item an installation makes, collected newest first and written once
// as "__uninst.dat" (package/uninstall_log_format.h).
#pragma once

#include "package/uninstall_log_format.h"

struct UninstallLogEntry {
    int kind;
    char* path;
    bool made_now;  // this installation made the item, which was not there before
    UninstallLogEntry* next;  // the next older entry
};

// Adds an entry for prefix followed directly by name, an item made now or found there already.
// Entries live until the process ends.
void log_add(int kind, const char* prefix, const char* name, bool made_now);

// Writes the whole log, newest first, to file_name. Returns false when the file cannot be
// created or a write fails.
bool write_uninstall_log(const char* file_name);
