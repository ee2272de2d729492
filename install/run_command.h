// The command that the closing message offers to start once the product is installed. Its
// program is looked for where the product lies and in the system's folders only: Windows' own
// search would look first in the installer's folder, a Downloads folder with anyone's files in
// it, and in the current directory of whoever started the installer.
#pragma once

#include <cstddef>

struct ResolvedCommand {
    char* program;       // the program's absolute path, a heap block the caller frees
    char* command_line;  // the program quoted, then run_command's arguments; a heap block
};

// Finds the program of `run_command`, its first word as Windows splits a command line (up to
// the closing quote when it begins with one, else up to the first space or tab): an absolute
// path as it is; a relative one with folders in `install_root` (the folder with its trailing
// backslash), whose names must each be an entry of their own; a plain name in `install_root`,
// then in the system folder, then in the Windows folder. A name without an extension is
// looked for with ".exe", as Windows looks for it. False when no such file exists, or memory
// runs out.
bool resolve_run_command(const char* run_command, const char* install_root, ResolvedCommand& resolved);

void free_resolved_command(ResolvedCommand& resolved);
