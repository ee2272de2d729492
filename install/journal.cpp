#include "install/journal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "package/uninstall_log_format.h"
#include "package/windows_paths.h"
#include "platform/platform.h"

namespace {

FILE* journal;

}  // namespace

bool open_journal() {
    journal = open_for_writing(UNINSTALL_JOURNAL_NAME);
    return journal != nullptr;
}

void journal_add(int kind, const char* prefix, const char* name) {
    if (!journal) return;
    size_t prefix_length = strlen(prefix), name_length = strlen(name);
    // As the log keeps a path over 65535 bytes: the low 16 bits of its length, that many bytes.
    size_t kept = (prefix_length + name_length) & MAX_LOG_PATH_LENGTH;
    unsigned char head[LOG_ENTRY_HEAD_SIZE];
    store_log_entry_head(kind, kept, head);
    size_t from_prefix = kept < prefix_length ? kept : prefix_length;
    fwrite(head, 1, sizeof head, journal);
    fwrite(prefix, 1, from_prefix, journal);
    fwrite(name, 1, kept - from_prefix, journal);
    // To the system now: what the program holds in its own buffer dies with it.
    fflush(journal);
}

void close_journal(const char* folder, bool remove) {
    if (journal) fclose(journal);
    journal = nullptr;
    if (!remove) return;
    char* path = path_in_folder(folder, UNINSTALL_JOURNAL_NAME);
    if (!path) return;
    delete_file(path);
    free(path);
}
