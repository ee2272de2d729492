/*
 * Gives tests the stub's start-up and teardown over the one global installer record.
 * open_installer opens the package file and then reads its head into that record. reset_installer
 * closes the package and frees what the record owns before resetting it.
 */
#include "tests/support/stub_state.h"

#include <cstdlib>

#include "install/installer_state.h"

PackageOpenResult open_installer(const char* path, uint32_t offset) {
    PackageOpenResult result = open_package_file(installer.package, path, offset, installer.package_total);
    // The head is read only after the file opened; a failed open's result is passed back
    // unchanged.
    if (result != PACKAGE_OPENED) return result;
    return read_package_head(installer.package, installer.header, installer.shortcut_count, installer.shortcut_table);
}

void reset_installer() {
    close_package(installer.package);
    free_package_head(installer.header, installer.shortcut_table);
    for (UninstallLogEntry* entry = installer.uninstall_log; entry;) {
        UninstallLogEntry* next = entry->next;
        free(entry->path);
        free(entry);
        entry = next;
    }
    // Only the first named_failure_count entries hold paths to free.
    for (uint32_t i = 0; i < installer.outcome.named_failure_count; ++i) free(installer.outcome.named_failures[i].path);
    installer = InstallerState{};
}
