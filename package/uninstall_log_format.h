// The file "__uninst.dat": entries one after another, newest first, nothing else. Each entry
// is its kind (1 byte), the length of its path (u16 LE) and the path's bytes, without
// terminator. The installer writes it; the uninstaller, caskerel log and the tests read it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr const char UNINSTALL_LOG_NAME[] = "__uninst.dat";
// Beside the log while an installation runs: the same entries, oldest first, the installation
// folder first, each written before its item is made. Killed, an installation leaves it, and the
// uninstaller reads it (log_with_journal).
constexpr const char UNINSTALL_JOURNAL_NAME[] = "__uninst.jnl";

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

// What every reader holds each entry of a whole log to: a path that begins with a drive ("X:\"),
// but for a shortcut's folder in a drive's root, which the installer logs as an empty path; and
// the installation folder, with its trailing backslash, as the last entry and only there.
enum LogEntryShape {
    LOG_SHAPE_SOUND,
    LOG_SHAPE_NOT_ABSOLUTE,
    LOG_SHAPE_MISPLACED_ROOT,  // a root entry before the last, or a last entry that is none
};
LogEntryShape log_entry_shape(const LogFileEntry& entry, bool is_last);

// "file", "directory", "root" or "link-folder"; null for a byte that is no kind.
const char* log_kind_name(int kind);

// The log that the uninstaller acts on where an installation left a journal (UNINSTALL_JOURNAL_NAME):
// the journal's entries but its first, newest first, then the entries of the log but its last
// when there is a log and it is whole (an earlier version's, which an upgrade killed early may
// not have copied into the journal yet), then the journal's first entry, the installation
// folder. A last journal entry cut short by the kill is left out. A heap block of `size` bytes;
// null without memory.
unsigned char* log_with_journal(const unsigned char* journal, size_t journal_size, const unsigned char* log,
                                size_t log_size, size_t& size);
