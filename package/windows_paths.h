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

// As read_as_windows, and then as Windows makes a full path of it: a name "." goes, and a name
// ".." takes the name before it away (at the drive's root it stays there). False when another
// name is left with nothing ("...", ". "), or the path is not absolute.
bool resolve_as_windows(char* path, size_t& length);

// Whether `path` lies in `folder` (both read as Windows reads them, the folder without a trailing
// backslash), compared as the file system compares names: anywhere below it, or `directly` in it.
bool lies_in_folder(const char* path, size_t path_length, const char* folder, size_t folder_length, bool directly);

// `folder`, which ends in a separator, followed by `name`, as a new heap string; null without
// memory. Release it with free().
char* path_in_folder(const char* folder, const char* name);
