// How Windows reads a whole path: either slash separates, a run of separators is one, and a
// name loses its trailing dots and spaces. The installer and the uninstaller judge a path that a
// package or a log spells by this reading.
#pragma once

#include <cstddef>

// Rewrites `path` (of `length` bytes, followed by a terminator) in place as Windows reads it
// when it is absolute ("X:\" or "X:/"): after "X:", each run of slashes and backslashes becomes
// one backslash and each name loses its trailing dots and spaces; a trailing separator stays,
// as one backslash. Other paths stay as they are. False when a name is left with nothing
// (".", "..", "...", ". "): such a path does not lead where it is spelt.
bool read_as_windows(char* path, size_t& length);

// `folder`, which ends in a separator, followed by `name`, as a new heap string; null without
// memory. Release it with free().
char* path_in_folder(const char* folder, const char* name);
