/*
 * Encodes and parses uninstall log entries, and merges the journal an interrupted installation
 * left with the existing log. read_log_entry is the only parser, and every walk goes through it.
 * It checks the kind byte before the length, so an unknown kind is reported even when fewer than
 * three bytes remain. log_with_journal counts the whole entries of each input, then copies byte
 * ranges in an order that turns the oldest-first journal into newest-first.
 */
#include "package/uninstall_log_format.h"

#include <cstdlib>
#include <cstring>

#include "package/little_endian.h"

void store_log_entry_head(int kind, size_t length, unsigned char head[LOG_ENTRY_HEAD_SIZE]) {
    head[0] = static_cast<unsigned char>(kind);
    // Only the low 16 bits of the length are stored, so callers keep it within
    // MAX_LOG_PATH_LENGTH.
    store_little_endian(uint32_t(length), head + 1, 2);
}

LogEntryRead read_log_entry(const unsigned char* bytes, size_t size, size_t& position, LogFileEntry& entry) {
    if (position >= size) return LOG_ENDED;
    size_t left = size - position;
    if (!log_kind_name(bytes[position])) return LOG_KIND_UNKNOWN;
    if (left < LOG_ENTRY_HEAD_SIZE) return LOG_ENTRY_CUT;
    size_t length = load_little_endian(bytes + position + 1, 2);
    // Comparing after subtracting the head size cannot overflow, since `left` is at least that
    // size here.
    if (left - LOG_ENTRY_HEAD_SIZE < length) return LOG_ENTRY_CUT;
    // The path points into `bytes` and is valid only while they are.
    entry = {bytes[position], reinterpret_cast<const char*>(bytes + position + LOG_ENTRY_HEAD_SIZE), length};
    position += LOG_ENTRY_HEAD_SIZE + length;
    return LOG_ENTRY_READ;
}

LogEntryShape log_entry_shape(const LogFileEntry& entry, bool is_last) {
    const char* path = entry.path;
    bool begins_with_drive = entry.length >= 3 &&
                             ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                             path[1] == ':' && path[2] == '\\';
    bool drive_root_link_folder = entry.kind == LOG_LINK_FOLDER && entry.length == 0;
    if (!drive_root_link_folder && !begins_with_drive) return LOG_SHAPE_NOT_ABSOLUTE;
    // An install-root kind must be exactly the last entry, and the last entry must be a root.
    if ((entry.kind == LOG_INSTALL_ROOT) != is_last) return LOG_SHAPE_MISPLACED_ROOT;
    // Here the entry is a root, which the drive check forced to be at least three bytes long, so
    // the index is in range.
    if (is_last && path[entry.length - 1] != '\\') return LOG_SHAPE_MISPLACED_ROOT;
    return LOG_SHAPE_SOUND;
}

const char* log_kind_name(int kind) {
    switch (kind) {
    case LOG_FILE: return "file";
    case LOG_DIRECTORY: return "directory";
    case LOG_INSTALL_ROOT: return "root";
    case LOG_LINK_FOLDER: return "link-folder";
    default: return nullptr;
    }
}

namespace {

// The entries wholly in the bytes, up to the first that is not.
size_t whole_entries(const unsigned char* bytes, size_t size, size_t& end) {
    size_t count = 0;
    LogFileEntry entry;
    // The walk stops at the first entry that is cut or of unknown kind, and `end` is left at its
    // start.
    for (end = 0; read_log_entry(bytes, size, end, entry) == LOG_ENTRY_READ;) ++count;
    return count;
}

}  // namespace

unsigned char* log_with_journal(const unsigned char* journal, size_t journal_size, const unsigned char* log,
                                size_t log_size, size_t& size) {
    size_t journal_end, log_end;
    size_t journal_count = whole_entries(journal, journal_size, journal_end);
    whole_entries(log, log_size, log_end);
    // An empty log, or one with a cut or unknown entry anywhere, is left out entirely.
    bool log_whole = log_size > 0 && log_end == log_size;
    // The extra byte keeps the allocation non-zero when both parts are empty.
    auto* combined = static_cast<unsigned char*>(malloc(journal_end + (log_whole ? log_size : 0) + 1));
    if (!combined) return nullptr;
    // The journal's entries in turn, each with its offset, to write them from the newest.
    auto* offsets = static_cast<size_t*>(malloc((journal_count + 1) * sizeof(size_t)));
    if (!offsets) {
        free(combined);
        return nullptr;
    }
    LogFileEntry entry;
    size_t position = 0;
    for (size_t i = 0; i < journal_count; ++i) {
        offsets[i] = position;
        read_log_entry(journal, journal_size, position, entry);
    }
    offsets[journal_count] = journal_end;
    size = 0;
    // Copies from the newest entry down to index 1. For a journal [R, F1, F2] and a whole log [X,
    // Y, old root], the result is F2 F1 X Y R.
    for (size_t i = journal_count; i-- > 1;) {
        memcpy(combined + size, journal + offsets[i], offsets[i + 1] - offsets[i]);
        size += offsets[i + 1] - offsets[i];
    }
    if (log_whole && log_size > 0) {
        // Without its last entry, the installation folder, which the journal's first names.
        size_t last = 0;
        // Finds where the log's last entry starts, so only the entries before it are copied.
        for (position = 0; position < log_size;) {
            last = position;
            read_log_entry(log, log_size, position, entry);
        }
        memcpy(combined + size, log, last);
        size += last;
    }
    if (journal_count > 0) {
        // offsets[1] is the end of the journal's first entry, the installation folder.
        memcpy(combined + size, journal, offsets[1]);
        size += offsets[1];
    }
    free(offsets);
    return combined;
}
