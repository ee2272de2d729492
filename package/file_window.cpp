/*
 * Refills a fixed buffer from a FILE, moving the bytes still needed from `first` on to the front
 * before each fread, so held bytes are never read twice.
 */
#include "package/file_window.h"

#include <cstring>

void start_file_window(FileWindow& window, FILE* file) {
    window.file = file;
    window.start = 0;
    window.filled = 0;
    window.file_ended = false;
}

bool hold_bytes(FileWindow& window, uint64_t first, uint64_t end) {
    while (window.start + window.filled < end) {
        if (window.file_ended) return false;
        uint64_t window_end = window.start + window.filled;
        // With bytes 0 to 65535 held and first at 65530, 6 bytes are kept and start becomes 65530.
        size_t keep = first < window_end ? size_t(window_end - first) : 0;
        memmove(window.bytes, window.bytes + window.filled - keep, keep);
        window.start = window_end - keep;
        size_t wanted = FILE_WINDOW_SIZE - keep;
        size_t got = fread(window.bytes + keep, 1, wanted, window.file);
        window.filled = keep + got;
        if (got < wanted) window.file_ended = true;
    }
    return true;
}
