/*
 * Defines the single process-wide installer state that every installation step reads and updates.
 */
#include "install/installer_state.h"

InstallerState installer;
