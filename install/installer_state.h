// The installer's one process-wide state record.
#pragma once

#include <cstdint>

#include "install/failures.h"
#include "install/uninstall_log.h"
#include "package/format.h"
#include "package/reader.h"

// Why install_dir was not used; nothing is made then.
enum InstallDirProblem {
    INSTALL_DIR_USED,          // made or entered, and trusted
    INSTALL_DIR_UNREACHABLE,   // it, or a folder on its way, could not be created or entered
    INSTALL_DIR_THROUGH_LINK,  // a junction or symbolic link on its way could lead anywhere
    INSTALL_DIR_OF_ANOTHER,    // it exists and belongs to another user, who could change it
    INSTALL_DIR_TOO_SMALL,     // its drive has less room than the package's files take
};

// What went wrong during an installation. An installation runs to its end whatever happens;
// this record lets the closing message tell the user instead of claiming success.
struct InstallOutcome {
    InstallDirProblem install_dir_problem;
    uint64_t space_needed, space_free;  // bytes, for INSTALL_DIR_TOO_SMALL
    bool install_dir_made;         // install_dir was not there before
    bool cancelled;                // the user cancelled; what was made is gone again
    bool package_damaged;          // the data ended or broke early, or a record name was unsafe
    uint32_t files_failed;         // not created, not written in full, or skipped
    uint32_t directories_failed;   // not created or entered; their contents are skipped
    uint32_t shortcuts_failed;     // not made, or made in an unknown place
    bool uninstaller_extracted;    // "__uninst.exe" was written whole at the top of install_dir
    bool uninstaller_made;         // ... and was not there before
    bool log_unwritten;            // "__uninst.dat" could not be written; the journal stays
    bool registration_failed;      // the list of installed programs could not take the entry
    NamedFailure named_failures[MAX_FAILURES_NAMED];  // the first failures counted, note_failure's
    uint32_t named_failure_count;
};

struct InstallerState {
    PackageHead head;
    PackageStream package;
    uint32_t package_total;   // the 100 % mark of the progress bar; nothing checks it
    uint32_t progress_total;  // 0 until the installation starts
    uint32_t bytes_done;
    bool install_finished;
    UninstallLogEntry* uninstall_log;  // newest first
    InstallOutcome outcome;
};

extern InstallerState installer;
