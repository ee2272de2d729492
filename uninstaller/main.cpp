// The uninstaller, "__uninst.exe" in an installation folder: it takes the installation back as
// its uninstall log "__uninst.dat" describes it, and then itself.
#include <windows.h>

#include "uninstaller/self_removal.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // As in the installer stub (ui/main.cpp): DLLs from system32 only, from here on. Its second
    // and third stages run from the Windows Temp folder, where every user may leave files.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    return run_stage(GetCommandLineA());
}
