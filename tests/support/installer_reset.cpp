/*
 * Frees everything the global installer state owns: it closes the package, then frees the header
 * strings, each shortcut's strings and the uninstall log list, and finally replaces the whole
 * state with a default-built one.
 */
#include "tests/support/installer_reset.h"

#include <cstdlib>
#include <initializer_list>

#include "install/installer_state.h"

void reset_installer() {
    close_package();
    PackageHeader& header = installer.header;
    for (char* text : {header.product_name, header.install_dir, header.run_command, header.web_address,
                       header.publisher})
        free(text);
    for (const ShortcutEntry& entry : installer.shortcut_table)
        for (char* text : {entry.link_path, entry.target_path, entry.working_dir, entry.arguments, entry.description})
            free(text);
    // Each entry's next pointer is saved before the entry is freed.
    for (UninstallLogEntry* entry = installer.uninstall_log; entry;) {
        UninstallLogEntry* next = entry->next;
        free(entry->path);
        free(entry);
        entry = next;
    }
    installer = InstallerState{};
}
