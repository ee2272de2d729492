// The uninstall log: every item an installation makes, collected newest first and written once
// as "__uninst.dat". Each entry in the file is its kind (1 byte), the path length (u16 LE) and
// the path bytes, without terminator; the file has nothing else.
#pragma once

enum UninstallLogKind {
    LOG_FILE = 0,
    LOG_DIRECTORY = 1,
    LOG_INSTALL_ROOT = 3,
    LOG_LINK_FOLDER = 4,
};

struct UninstallLogEntry {
    int kind;
    char* path;
    UninstallLogEntry* next;  // the next older entry
};

constexpr const char UNINSTALL_LOG_NAME[] = "__uninst.dat";

// Adds an entry for prefix followed directly by name. Entries live until the process ends.
void log_add(int kind, const char* prefix, const char* name);

// Writes the whole log, newest first, to file_name. Returns false when the file cannot be
// created or a write fails.
bool write_uninstall_log(const char* file_name);
