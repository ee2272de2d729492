/*
 * Packs and unpacks each uninstall log entry's three-byte head, a kind byte and a 16-bit
 * little-endian path length. It also names the four known kinds, so that a reader stops at the
 * first entry it cannot trust.
 */
#include "install/uninstall_log_format.h"

#include "package/little_endian.h"

void store_log_entry_head(int kind, size_t length, unsigned char head[LOG_ENTRY_HEAD_SIZE]) {
    head[0] = static_cast<unsigned char>(kind);
    store_little_endian(uint32_t(length), head + 1, 2);
}

LogEntryRead read_log_entry(const unsigned char* bytes, size_t size, size_t& position, LogFileEntry& entry) {
    if (position >= size) return LOG_ENDED;
    size_t left = size - position;
    // The kind is checked before the length, so a stray unknown byte at the end reads as an
    // unknown kind, not a cut entry.
    if (!log_kind_name(bytes[position])) return LOG_KIND_UNKNOWN;
    if (left < LOG_ENTRY_HEAD_SIZE) return LOG_ENTRY_CUT;
    size_t length = load_little_endian(bytes + position + 1, 2);
    // Safe from wrapping because left is at least the head size here. Example: with 5 bytes left
    // and a stated length of 4, only 2 path bytes remain, so the entry is cut.
    if (left - LOG_ENTRY_HEAD_SIZE < length) return LOG_ENTRY_CUT;
    entry = {bytes[position], reinterpret_cast<const char*>(bytes + position + LOG_ENTRY_HEAD_SIZE), length};
    position += LOG_ENTRY_HEAD_SIZE + length;
    return LOG_ENTRY_READ;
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
