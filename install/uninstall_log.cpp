#include "install/uninstall_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "install/installer_state.h"
#include "platform/platform.h"

void log_add(int kind, const char* prefix, const char* name, bool made_now) {
    size_t prefix_length = strlen(prefix);
    size_t name_length = strlen(name);
    auto* entry = static_cast<UninstallLogEntry*>(malloc(sizeof(UninstallLogEntry)));
    char* path = static_cast<char*>(malloc(prefix_length + name_length + 1));
    // Out of memory the entry is lost, not the installation; the log can only be incomplete.
    if (!entry || !path) {
        free(entry);
        free(path);
        return;
    }
    memcpy(path, prefix, prefix_length);
    memcpy(path + prefix_length, name, name_length + 1);
    *entry = {kind, path, made_now, installer.uninstall_log};
    installer.uninstall_log = entry;
}

bool write_uninstall_log(const char* file_name) {
    FILE* file = open_for_writing(file_name);
    if (!file) return false;
    for (const UninstallLogEntry* entry = installer.uninstall_log; entry; entry = entry->next) {
        // A path over 65535 bytes keeps the low 16 bits of its length and that many bytes,
        // so the file stays readable entry by entry.
        size_t length = strlen(entry->path) & MAX_LOG_PATH_LENGTH;
        unsigned char head[LOG_ENTRY_HEAD_SIZE];
        store_log_entry_head(entry->kind, length, head);
        fwrite(head, 1, sizeof head, file);
        fwrite(entry->path, 1, length, file);
    }
    bool written = !ferror(file);
    return fclose(file) == 0 && written;
}
