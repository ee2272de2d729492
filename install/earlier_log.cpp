#include "install/earlier_log.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "install/install_folder.h"
#include "install/installation.h"
#include "install/installer_state.h"
#include "install/journal.h"
#include "install/uninstall_log.h"
#include "package/windows_paths.h"
#include "platform/platform.h"

namespace {

// A log of some million entries; one larger is not taken, and its installation's files stay
// the earlier uninstaller's business.
constexpr uint64_t MAX_EARLIER_LOG_SIZE = 256u << 20;

struct EarlierEntry {
    int kind;
    char* path;
};

EarlierEntry* earlier;
size_t earlier_count;

// A copy of `path` as Windows reads it, a heap string; null without memory.
char* windows_reading(const char* path, size_t& length) {
    length = strlen(path);
    char* reading = static_cast<char*>(malloc(length + 1));
    if (!reading) return nullptr;
    memcpy(reading, path, length + 1);
    read_as_windows(reading, length);
    return reading;
}

struct Reading {
    char* path;
    size_t length;
};

int compare_readings(const void* a, const void* b) {
    const Reading& x = *static_cast<const Reading*>(a);
    const Reading& y = *static_cast<const Reading*>(b);
    return compare_paths_without_case(x.path, x.length, y.path, y.length);
}

// The whole file in the current directory as a heap block; null when it is no file, cannot be
// read, or is larger than MAX_EARLIER_LOG_SIZE.
unsigned char* read_whole_file(const char* name, size_t& size) {
    FILE* file = is_file(name) ? open_for_reading(name) : nullptr;
    if (!file) return nullptr;
    unsigned char* bytes = nullptr;
    long end;
    if (fseek(file, 0, SEEK_END) == 0 && (end = ftell(file)) >= 0 && uint64_t(end) <= MAX_EARLIER_LOG_SIZE) {
        size = size_t(end);
        bytes = static_cast<unsigned char*>(malloc(size + 1));
        if (bytes && (fseek(file, 0, SEEK_SET) != 0 || fread(bytes, 1, size, file) != size)) {
            free(bytes);
            bytes = nullptr;
        }
    }
    fclose(file);
    return bytes;
}

// Whether the log's bytes are whole and end with the installation folder, as the system names it.
bool is_log_of_this_folder(const unsigned char* bytes, size_t size, size_t& count) {
    LogFileEntry entry{};
    size_t position = 0;
    count = 0;
    for (LogEntryRead read; (read = read_log_entry(bytes, size, position, entry)) != LOG_ENDED; ++count)
        if (read != LOG_ENTRY_READ) return false;
    if (count == 0 || entry.kind != LOG_INSTALL_ROOT) return false;
    char root[CURRENT_PATH_BUFFER_SIZE];
    size_t length = entry.length;
    if (length >= sizeof root) return false;
    memcpy(root, entry.path, length);
    root[length] = '\0';
    const char* folder = installed_folder();
    return read_as_windows(root, length) && same_path_without_case(root, length, folder, strlen(folder));
}

}  // namespace

void read_earlier_log() {
    for (size_t i = 0; i < earlier_count; ++i) free(earlier[i].path);
    free(earlier);
    earlier = nullptr;
    earlier_count = 0;
    size_t size = 0, count = 0;
    unsigned char* bytes = read_whole_file(UNINSTALL_LOG_NAME, size);
    if (bytes && is_log_of_this_folder(bytes, size, count))
        earlier = static_cast<EarlierEntry*>(malloc(count * sizeof(EarlierEntry)));
    if (earlier) {
        LogFileEntry entry;
        size_t position = 0;
        for (size_t i = 0; i + 1 < count; ++i) {
            read_log_entry(bytes, size, position, entry);
            char* path = static_cast<char*>(malloc(entry.length + 1));
            if (!path) break;
            memcpy(path, entry.path, entry.length);
            path[entry.length] = '\0';
            earlier[earlier_count++] = {entry.kind, path};
            journal_add(entry.kind, "", path);
        }
    }
    free(bytes);
}

void carry_earlier_entries() {
    if (earlier_count == 0) return;
    size_t logged = 0;
    for (const UninstallLogEntry* entry = installer.uninstall_log; entry; entry = entry->next) ++logged;
    auto* readings = static_cast<Reading*>(malloc((logged > 0 ? logged : 1) * sizeof(Reading)));
    if (!readings) return;
    size_t count = 0;
    for (const UninstallLogEntry* entry = installer.uninstall_log; entry; entry = entry->next) {
        Reading& reading = readings[count];
        if ((reading.path = windows_reading(entry->path, reading.length))) ++count;
    }
    qsort(readings, count, sizeof(Reading), compare_readings);
    // From the oldest: each goes to the head of the log, so that the newest ends first.
    for (size_t i = earlier_count; i-- > 0;) {
        Reading wanted;
        if (!(wanted.path = windows_reading(earlier[i].path, wanted.length))) continue;
        bool logged_again = bsearch(&wanted, readings, count, sizeof(Reading), compare_readings) != nullptr;
        free(wanted.path);
        // An empty link folder stands for a drive's root, which is there.
        bool there = earlier[i].path[0] == '\0' || entry_exists(earlier[i].path);
        if (!logged_again && there) log_add(earlier[i].kind, "", earlier[i].path, false);
    }
    for (size_t i = 0; i < count; ++i) free(readings[i].path);
    free(readings);
}
