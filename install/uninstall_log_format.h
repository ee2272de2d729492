// The file "__uninst.dat": entries one after another, newest first, nothing else. Each entry
// is its kind (1 byte), the length of its path (u16 LE) and the path's bytes, without
// terminator. The installer writes it; the uninstaller, caskerel log and the tests read it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr const char UNINSTALL_LOG_NAME[] = "__uninst.dat";

enum UninstallLogKind {
    LOG_FILE = 0,
    LOG_DIRECTORY = 1,
    LOG_INSTALL_ROOT = 3,
    LOG_LINK_FOLDER = 4,
};

constexpr size_t LOG_ENTRY_HEAD_SIZE = 3;
constexpr size_t MAX_LOG_PATH_LENGTH = 0xFFFF;

// The head of an entry whose path is `length` bytes long (at most MAX_LOG_PATH_LENGTH).
void store_log_entry_head(int kind, size_t length, unsigned char head[LOG_ENTRY_HEAD_SIZE]);

struct LogFileEntry {
    int kind;
    const char* path;  // inside the bytes read, not terminated
    size_t length;
};

enum LogEntryRead {
    LOG_ENTRY_READ,
    LOG_ENDED,          // no bytes are left: the log is complete
    LOG_ENTRY_CUT,      // the bytes end inside the entry
    LOG_KIND_UNKNOWN,
};

// Reads the entry at `position` of the log's `size` bytes and moves `position` past it.
LogEntryRead read_log_entry(const unsigned char* bytes, size_t size, size_t& position, LogFileEntry& entry);

// "file", "directory", "root" or "link-folder"; null for a byte that is no kind.
const char* log_kind_name(int kind);
