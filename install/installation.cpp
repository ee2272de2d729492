#include "install/installation.h"

#include <cstdlib>
#include <cstring>

#include "install/earlier_log.h"
#include "install/failures.h"
#include "install/install_folder.h"
#include "install/installer_state.h"
#include "install/installer_ui.h"
#include "install/journal.h"
#include "install/record_walk.h"
#include "install/registration.h"
#include "install/shortcuts.h"
#include "package/windows_paths.h"
#include "platform/platform.h"

namespace {

void make_shortcuts() {
    for (int32_t i = 0; i < installer.head.shortcut_count && !installer.outcome.cancelled; ++i) {
        const ShortcutEntry& entry = installer.head.shortcut_table[i];
        const char* link;
        switch (expand_link_path(entry.link_path, link)) {
        case LINK_EXPANDED:
            if (!create_shortcut(entry.target_path, link, entry.working_dir, entry.arguments, entry.description))
                note_failure(FAILED_SHORTCUT, "", link, CAUSE_REFUSED);
            break;
        case LINK_FOLDER_MISSING: note_failure(FAILED_SHORTCUT, "", entry.link_path, CAUSE_SHELL_FOLDER_MISSING); break;
        case LINK_FOLDER_REFUSED: note_failure(FAILED_SHORTCUT, "", entry.link_path, CAUSE_SHELL_FOLDER_REFUSED); break;
        case LINK_PATH_TOO_LONG: note_failure(FAILED_SHORTCUT, "", entry.link_path, CAUSE_REFUSED); break;
        }
        installer.outcome.cancelled = cancel_requested();
    }
}

void register_installation() {
    const PackageHeader& header = installer.head.header;
    char* uninstaller_path = path_in_folder(installed_folder(), UNINSTALLER_NAME);
    uint32_t size_kb = uint32_t((uint64_t(installer.package_total) + 1023) / 1024);
    installer.outcome.registration_failed =
        !uninstaller_path || !register_uninstall({header.product_name, uninstaller_path, installed_folder(),
                                                  header.web_address, header.publisher, size_kb});
    free(uninstaller_path);
}

// Removes what this installation made and nothing that was there before, newest first, so that
// files go before their folders, and folders only when empty; then the journal, the uninstaller
// and the folder itself. An earlier installation's log, its files and its entry in the list
// stay as they were.
void undo_installation() {
    // Out of the folders, which the current directory would keep.
    change_directory(installed_folder());
    change_directory("..");
    for (const UninstallLogEntry* entry = installer.uninstall_log; entry; entry = entry->next) {
        if (!entry->made_now || entry->kind == LOG_INSTALL_ROOT) continue;
        if (entry->kind == LOG_FILE) delete_file(entry->path);
        else remove_empty_directory(entry->path);
        cancel_requested();  // the window goes on answering
    }
    close_journal(installed_folder(), true);
    if (installer.outcome.uninstaller_made) {
        char* uninstaller_path = path_in_folder(installed_folder(), UNINSTALLER_NAME);
        if (uninstaller_path) delete_file(uninstaller_path);
        free(uninstaller_path);
    }
    if (installer.outcome.install_dir_made) remove_empty_directory(installed_folder());
}

// Writes the log into the installation folder, where the process stands, and only then lets
// the journal go and enters the installation in the list: a registered product that no
// uninstaller can remove would stay in the list for ever.
void finish(bool in_install_dir) {
    InstallOutcome& outcome = installer.outcome;
    carry_earlier_entries();
    // Written nowhere but in install_dir: elsewhere it would name a stranger's files.
    outcome.log_unwritten = !(in_install_dir && write_uninstall_log(UNINSTALL_LOG_NAME));
    close_journal(installed_folder(), !outcome.log_unwritten);
    if (!outcome.log_unwritten && outcome.uninstaller_extracted) register_installation();
}

}  // namespace

void run_installation() {
    InstallOutcome& outcome = installer.outcome;
    outcome.install_dir_problem = prepare_install_dir();
    if (outcome.install_dir_problem == INSTALL_DIR_USED && !open_journal())
        outcome.install_dir_problem = INSTALL_DIR_UNREACHABLE;
    if (outcome.install_dir_problem == INSTALL_DIR_USED) {
        journal_add(LOG_INSTALL_ROOT, "", root_entry());
        read_earlier_log();
        log_add(LOG_INSTALL_ROOT, "", root_entry(), outcome.install_dir_made);
        walk_records();
        make_shortcuts();
        if (outcome.cancelled) {
            undo_installation();
        } else {
            // Back by the absolute path, not by climbing: where the walk ended is not trusted.
            finish(change_directory(installed_folder()) && stands_in("", 0));
        }
    }

    char* install_dir = installer.head.header.install_dir;
    size_t length = strlen(install_dir);
    if (length > 0 && install_dir[length - 1] == '\\') install_dir[length - 1] = '\0';
    if (!outcome.cancelled) enable_completed_button();
    installer.install_finished = true;
}
