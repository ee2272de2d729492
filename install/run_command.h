// The command that the closing message offers to start once the product is installed. It is
// handed to its program exactly as it is written; the program itself the installer finds, in
// folders only administrators can change. Windows' own search would look in the installer's
// folder (a Downloads folder with anyone's files in it), in the current directory of whoever
// started the installer and on the user's PATH, and would take an unquoted
// "C:\Program Files\Orbit\orbit.exe" for C:\Program.exe wherever someone left one.
#pragma once

#include <cstddef>

// The system's folder paths fit in MAX_PATH; room to spare for an unusual Windows.
constexpr size_t SYSTEM_FOLDER_BUFFER_SIZE = 1024;

enum SystemProgramFolder {
    FOLDER_SYSTEM,             // C:\Windows\System32
    FOLDER_WINDOWS,            // C:\Windows
    FOLDER_PROGRAM_FILES,      // C:\Program Files
    FOLDER_PROGRAM_FILES_X86,  // C:\Program Files (x86)
    SYSTEM_PROGRAM_FOLDER_COUNT,
};

// Where run_command's program may be found: anywhere in the installation folder, which the
// installer made or judged safe; directly in the system's two folders (not in the folders below
// them, some of which every user may write, as C:\Windows\Temp); anywhere below the two folders
// of installed programs, and there only by an absolute path.
struct ProgramFolders {
    const char* install_root;  // with its trailing backslash
    // Without a trailing backslash; empty where the system names none.
    char system_folders[SYSTEM_PROGRAM_FOLDER_COUNT][SYSTEM_FOLDER_BUFFER_SIZE];
};

void read_program_folders(const char* install_root, ProgramFolders& folders);

// Whether run_command names its program by an absolute path, "C:\..." or "\"C:\...\"": the folders
// of installed programs are then looked in too.
bool names_program_by_absolute_path(const char* run_command);

// The absolute path of run_command's program as a heap string, or null when there is none in
// the folders above. The program is run_command's first word as Windows splits a command line
// when it begins with a quote (up to the closing one); otherwise the words up to some blank,
// tried the longest first, since publishers write "C:\Program Files\Orbit\orbit.exe -x" without
// quotes. An absolute path is taken as Windows resolves it ("." and ".." included), and only in
// those folders; a relative one is looked for in the installation folder, where each of its
// names must be an entry of its own, and a plain name then in the system folder and the Windows
// folder. A name without an extension is looked for with ".exe", as Windows looks for it.
char* find_run_command_program(const char* run_command, const ProgramFolders& folders);
