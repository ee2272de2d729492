// The installation folder: room for the package on its drive, made or entered component by
// component as only administrators may change it, checked against links and strangers' folders,
// and named twice: as the system names it, and as the uninstall log spells it.
#pragma once

#include <cstddef>

#include "install/installer_state.h"

// Gives install_dir its trailing backslash, checks the room on its drive, creates and enters the
// directory chain, and reads the folder back from the system. A problem when the drive has too
// little room for package_total, the folder cannot be made or entered, lies behind a link,
// exists but belongs to another user, or is too long for the current path
// (CURRENT_PATH_BUFFER_SIZE with its backslash and terminator); nothing is made then but the
// folders on its way.
InstallDirProblem prepare_install_dir();

// The folder as the system names it once entered, with its trailing backslash: where the walk
// starts and the finish returns, what the registration names. Empty until it is prepared.
const char* installed_folder();

// The folder as the log's root entry spells it, with its trailing backslash: install_dir as the
// package gives it when it is absolute and, read as Windows reads a whole path, names the folder
// reached; else installed_folder() (a relative folder names nothing an uninstaller could find,
// and "C:\Programs\/Orbit" went to C:\Orbit, which its letters do not name).
const char* root_entry();

// Whether the process stands in the installation folder followed by `below`, the names the
// records entered (each with its backslash), compared as Windows compares names.
bool stands_in(const char* below, size_t below_length);
