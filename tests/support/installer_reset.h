#pragma once

// Closes the package and releases every string and log entry, so that the next test starts
// from a process-fresh installer state.
void reset_installer();
