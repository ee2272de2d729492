// An earlier installation into the same folder (an earlier version, as a rule): its uninstall
// log's entries are kept, so that one uninstallation removes what every version installed. The
// earlier log is read as the uninstaller reads a log, a list of wishes: taken only whole and
// ending with this folder, and carried as it is spelt, for the uninstaller to judge.
#pragma once

// Reads the uninstall log in the installation folder, where the process stands, before anything
// is made there, and journals its entries but the last (the folder) at once: the journal must be
// open. Nothing when there is none, or it is no whole log of this folder.
void read_earlier_log();

// Adds the earlier log's entries that are still there and that this installation did not log
// again to the uninstall log, as its newest entries in their own order: removed first, they
// empty the folders that both installations logged.
void carry_earlier_entries();
