// The journal beside the uninstall log (UNINSTALL_JOURNAL_NAME): while an installation runs,
// every folder, file and shortcut is appended to it before it is made, and handed to the system
// at once, so that an installation killed at any moment (as Windows' "End task" kills a program)
// leaves the list of what it may have made, which the uninstaller removes. The system keeps what
// it has been handed when the program dies; only a power cut could lose the last entries.
#pragma once

// Creates the journal, truncating an earlier one, in the current directory. False when it
// cannot be created.
bool open_journal();

// Appends the entry `prefix` followed by `name`, before its item is made. A write that fails
// is not repeated; the log written at the finish still names the item.
void journal_add(int kind, const char* prefix, const char* name);

// Closes the journal, and removes it once the log holds all that it holds. `folder` is the
// installation folder, with its trailing backslash, where the journal lies.
void close_journal(const char* folder, bool remove);
