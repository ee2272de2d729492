// The uninstaller, "__uninst.exe" in an installation folder: it takes the installation back as
// its uninstall log "__uninst.dat" describes it, and then itself.
#include <windows.h>

#include <cstdlib>

#include "uninstaller/self_removal.h"

// As in the installer stub (stub/main.cpp), the process starts here rather than in the C
// runtime's start-up code, which would do nothing for it: its stage comes from the command line
// as Windows holds it.
extern "C" void uninstaller_entry() {
    // As in the stub: DLLs from system32 only, from here on. Its second and third stages run
    // from the Windows Temp folder, where every user may leave files.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    exit(run_stage(GetCommandLineA()));
}
