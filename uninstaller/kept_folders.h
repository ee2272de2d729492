// The folders that stay whatever an uninstall log says: the Windows folder, and the shell
// folders (desktop, Start menu, documents, ...) of the user and of all users.
#pragma once

#include "uninstaller/removal_plan.h"

// Fills the Windows folder and the shell folders of `rules` with heap strings that live until
// the process ends. False when the Windows folder cannot be read or memory runs out.
bool read_kept_folders(FolderRules& rules);
