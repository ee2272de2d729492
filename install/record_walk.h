// The record walk: the package's directories and files unpacked below the installation folder,
// each journaled before it is made and logged once it is.
#pragma once

// Unpacks the records below the installation folder, where the process stands, until the
// stream ends, the data cannot be trusted any further, or the user cancels. What went wrong is
// in installer.outcome.
void walk_records();
