/*
 * Builds and shows the message box that ends an installation, from installer.outcome and
 * installer.head.header, and starts the product when the user answers yes. show_closing_message
 * picks one of four cases in order: cancelled, failed as installation_failed judges it, installed
 * with a run command, or installed without one. append_failure either explains why install_dir was
 * not used or counts and lists what could not be created. Every text is collected in a HeapText,
 * and once its failed flag is set an empty message is shown instead. start_product reads the
 * program folders of installed_folder() before find_run_command_program searches them.
 */
#include "stub/closing_message.h"

#include <windows.h>

#include <cstdlib>

#include "install/install_folder.h"
#include "install/installation.h"
#include "install/installer_state.h"
#include "install/run_command.h"
#include "platform/platform.h"
#include "stub/installer_window.h"
#include "ui/heap_text.h"

namespace {

// "`name' <middle> `dir'" with a grave accent opening and an apostrophe closing each name.
void append_product_and_place(HeapText& text, const char* middle) {
    // `middle` must close the product name and open the folder name, as "' has been installed at
    // `" does; the closing apostrophe comes last.
    append(text, "`");
    append(text, installer.head.header.product_name);
    append(text, middle);
    append(text, installer.head.header.install_dir);
    append(text, "'");
}

// "`A', `B' or `C'": install_dir and the system's folders where run_command's program was looked
// for, those of installed programs too when it names its program by an absolute path.
void append_searched_folders(HeapText& text, const ProgramFolders& folders, bool absolute) {
    // Slot 0 always holds install_dir and at most SYSTEM_PROGRAM_FOLDER_COUNT folders follow, so
    // `count` stays within the array.
    const char* searched[1 + SYSTEM_PROGRAM_FOLDER_COUNT] = {installer.head.header.install_dir};
    size_t count = 1;
    // Without an absolute path only the folders before FOLDER_PROGRAM_FILES are listed; a folder
    // whose string is empty is skipped.
    for (int folder = 0; folder < (absolute ? SYSTEM_PROGRAM_FOLDER_COUNT : FOLDER_PROGRAM_FILES); ++folder)
        if (*folders.system_folders[folder]) searched[count++] = folders.system_folders[folder];
    for (size_t i = 0; i < count; ++i) {
        // With three names: i=0 gives "`", i=1 gives "', `" since 2 < 3, and i=2 gives "' or `",
        // so the result is "`A', `B' or `C'". One name gives just "`A'".
        append(text, i == 0 ? "`" : i + 1 < count ? "', `" : "' or `");
        append(text, searched[i]);
    }
    append(text, "'");
}

// Starts run_command's program where find_run_command_program finds it, handing it the command
// as written, in the installation folder; tells the user when it cannot.
void start_product() {
    const char* run_command = installer.head.header.run_command;
    ProgramFolders folders;
    // The same folders serve the search and, on failure, the message naming where it looked.
    read_program_folders(installed_folder(), folders);
    char* program = find_run_command_program(run_command, folders);
    bool found = program != nullptr;
    // The command line is handed over whole, as written, and the process starts in
    // installed_folder().
    bool started = found && start_program(program, run_command, installed_folder());
    free(program);
    // On success nothing more is shown; otherwise one of three texts says whether the program was
    // found but would not start, or where it was looked for.
    if (started) return;
    HeapText text{};
    append(text, "`");
    append(text, run_command);
    if (found) {
        append(text, "' could not be started.");
    } else if (names_program_by_absolute_path(run_command)) {
        append(text, "' was not started: a program is started only from ");
        append_searched_folders(text, folders, true);
        append(text, ", which only administrators can change, and it names none there.");
    } else {
        append(text, "' was not started: its program is not in ");
        append_searched_folders(text, folders, false);
        append(text, ".");
    }
    // No owner window: the closing box has already been answered.
    MessageBoxA(nullptr, text.failed ? "" : text.data, "Setup", MB_ICONERROR);
    free(text.data);
}

// Why install_dir was not used, after its name.
const char* install_dir_problem_text(InstallDirProblem problem) {
    switch (problem) {
    case INSTALL_DIR_THROUGH_LINK:
        return " is reached through a link (a junction or symbolic link), which could lead anywhere.";
    case INSTALL_DIR_OF_ANOTHER:
        return " exists already and belongs to another user, who could change what is installed in it.";
    case INSTALL_DIR_TOO_SMALL: return " needs more room than its drive has free.";
    default: return " cannot be created or opened.";
    }
}

// Any one of these counts as a failure; cancellation is tested before this in
// show_closing_message.
bool installation_failed() {
    const InstallOutcome& outcome = installer.outcome;
    return outcome.install_dir_problem != INSTALL_DIR_USED || outcome.package_damaged || outcome.files_failed > 0 ||
           outcome.directories_failed > 0 || outcome.shortcuts_failed > 0 || outcome.log_unwritten ||
           outcome.registration_failed;
}

// "63.1 MB": bytes in the binary megabytes that Windows' own dialogs show, to a tenth below.
void append_megabytes(HeapText& text, uint64_t bytes) {
    constexpr uint64_t MEGABYTE = 1 << 20;
    // The whole megabytes and the remainder are scaled apart, so bytes * 10 is never formed. For
    // 66,165,964 bytes: 63 megabytes with 105,676 left over, which gives 1 tenth, so "63.1 MB".
    // The tenth is rounded down.
    uint64_t tenths = bytes / MEGABYTE * 10 + bytes % MEGABYTE * 10 / MEGABYTE;
    append_number(text, tenths / 10);
    append(text, ".");
    append_number(text, tenths % 10);
    append(text, " MB");
}

const char* failure_cause_text(FailureCause cause) {
    switch (cause) {
    case CAUSE_IN_USE: return "in use";
    case CAUSE_ACCESS_DENIED: return "access denied";
    case CAUSE_DISK_FULL: return "the disk is full";
    case CAUSE_SHELL_FOLDER_MISSING: return "the folder of its link path is not known";
    case CAUSE_SHELL_FOLDER_REFUSED: return "the folder of its link path lies in the Windows folder or off this computer";
    case CAUSE_REFUSED: break;
    }
    // CAUSE_REFUSED, and any value outside the enum, fall through to this text.
    return "refused by the system";
}

// One line for each failure named, with its cause; the rest counted.
void append_named_failures(HeapText& text) {
    const InstallOutcome& outcome = installer.outcome;
    for (uint32_t i = 0; i < outcome.named_failure_count; ++i) {
        append(text, "\n");
        append(text, outcome.named_failures[i].path);
        append(text, " (");
        append(text, failure_cause_text(outcome.named_failures[i].cause));
        append(text, ")");
    }
    // The three counts include the named failures, so the difference is the number not listed;
    // when it is 0 no "and N more" line is written.
    uint32_t more = outcome.files_failed + outcome.directories_failed + outcome.shortcuts_failed - outcome.named_failure_count;
    if (more > 0) {
        append(text, "\nand ");
        append_number(text, more);
        append(text, " more");
    }
}

// What went wrong, in plain words.
void append_failure(HeapText& text) {
    const InstallOutcome& outcome = installer.outcome;
    // When install_dir was not used, the message ends after its problem and, for too little room,
    // the two sizes.
    if (outcome.install_dir_problem != INSTALL_DIR_USED) {
        append_product_and_place(text, "' could not be installed: the folder `");
        append(text, install_dir_problem_text(outcome.install_dir_problem));
        if (outcome.install_dir_problem == INSTALL_DIR_TOO_SMALL) {
            append(text, "\n\nIt needs ");
            append_megabytes(text, outcome.space_needed);
            append(text, "; ");
            append_megabytes(text, outcome.space_free);
            append(text, " are free.");
        }
        return;
    }
    append_product_and_place(text, "' was not installed completely at `");
    if (outcome.package_damaged) append(text, "\n\nThe installer file is damaged. Please download it again.");
    const struct {
        uint32_t count;
        const char *singular, *plural;
    } failures[] = {
        {outcome.files_failed, " file", " files"},
        {outcome.directories_failed, " folder", " folders"},
        {outcome.shortcuts_failed, " shortcut", " shortcuts"},
    };
    if (outcome.log_unwritten)
        append(text, "\n\nIts uninstall log could not be written, so it was not entered in the list of installed "
                     "programs. Its uninstaller can still remove it.");
    if (outcome.registration_failed) append(text, "\n\nIt could not be entered in the list of installed programs.");
    int remaining = 0;
    // `remaining` counts the kinds with a nonzero count; it decides the separators below.
    for (const auto& failure : failures) remaining += failure.count > 0;
    if (remaining == 0) return;
    // "3 files, 1 folder and 2 shortcuts could not be created."
    const char* separator = "\n\n";
    for (const auto& failure : failures) {
        if (failure.count == 0) continue;
        append(text, separator);
        append_number(text, failure.count);
        append(text, failure.count == 1 ? failure.singular : failure.plural);
        // With three kinds, `remaining` drops to 2 after the first, giving ", ", then to 1, giving
        // " and ". With two kinds it drops straight to 1, giving "A and B".
        separator = --remaining == 1 ? " and " : ", ";
    }
    append(text, " could not be created:");
    append_named_failures(text);
}

}  // namespace

// Returns 1 when the installation was cancelled or failed, and 0 when it completed, whatever the
// user answers.
int show_closing_message() {
    // After the close box the window is gone; the message then stands on its own.
    HWND owner = IsWindow(installer_window()) ? installer_window() : nullptr;
    const char* run_command = installer.head.header.run_command;
    HeapText message{};
    const char* title = "Notice";
    UINT style;
    int status = 0;
    if (installer.outcome.cancelled) {
        append(message, "`");
        append(message, installer.head.header.product_name);
        append(message, "' was not installed");
        style = MB_ICONINFORMATION;
        status = 1;
    } else if (installation_failed()) {
        append_failure(message);
        title = "Setup";
        style = MB_ICONERROR;
        status = 1;
    } else if (run_command[0] != '\0') {
        append_product_and_place(message, "' has been installed at `");
        append(message, ". Do you want to run it now?");
        style = MB_ICONQUESTION | MB_YESNO;
    } else {
        append_product_and_place(message, "' has been installed at `");
        style = MB_ICONINFORMATION;
    }

    // Without memory for the text the title and icon still tell; nothing is offered to run.
    int answer = MessageBoxA(owner, message.failed ? "" : message.data, title, message.failed ? MB_ICONERROR : style);
    // IDYES can come only from the question box, and a failed text shows no question, so the
    // product starts only when the user truly chose it.
    if (answer == IDYES && !message.failed) start_product();
    free(message.data);
    return status;
}
