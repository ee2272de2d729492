#pragma once

#include <cstddef>

// A record name must be one that Windows resolves to an entry of exactly that name inside the
// current directory. Anything else could put a file outside the place the records describe,
// or nowhere at all.
enum RecordNameProblem {
    NAME_IS_PLAIN,
    NAME_IS_EMPTY,
    NAME_HAS_SEPARATOR,          // '\', '/' or a drive's ':'
    NAME_HAS_CONTROL_CHARACTER,  // below 0x20, or DEL
    // Windows drops trailing dots and spaces: "a." is "a", and "...", ".. " and ". ." name the
    // current directory or its parent.
    NAME_ENDS_WITH_DOT_OR_SPACE,
    // CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$, in any case and with any extension:
    // "nul.txt" opens the null device, not a file.
    NAME_IS_DEVICE,
};

RecordNameProblem record_name_problem(const char* name);

inline bool is_plain_record_name(const char* name) { return record_name_problem(name) == NAME_IS_PLAIN; }

// The length of the name of `length` bytes as Windows keeps it: without its trailing dots and
// spaces.
size_t trimmed_name_length(const char* name, size_t length);

// Whether Windows takes `name` for one entry of the current directory, which it names by `name`
// without its trailing dots and spaces: what is left must be plain. "Acme Inc." is the folder
// "Acme Inc"; "...", ". ." and ".." are no entry of their own, and "CON." is the console.
bool names_an_entry(const char* name);
