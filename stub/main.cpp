// The installer stub's entry: it takes no arguments and has no settings; everything it
// installs and says comes from the package behind it.
#include <windows.h>

#include <cstdlib>

#include "install/installer_state.h"
#include "package/reader.h"
#include "stub/closing_message.h"
#include "stub/code_page_check.h"
#include "stub/installer_window.h"
#include "stub/open_package.h"

namespace {

int installer_main() {
    // The shell's link object needs the component runtime for the whole installation.
    CoInitialize(nullptr);
    open_package();
    require_package_code_page();
    create_main_window();
    run_message_loop();
    close_package(installer.package);
    int status = installer.install_finished ? show_closing_message() : 0;
    DestroyWindow(installer_window());
    CoUninitialize();
    return status;
}

}  // namespace

// The process starts here rather than in the C runtime's start-up code, which would do nothing
// for the stub: it takes no arguments and has no static constructors or destructors, and
// msvcrt.dll sets itself up when it is loaded. exit() ends as a return from main would.
extern "C" void stub_entry() {
    // setup.exe is started from a Downloads folder that holds other people's files; a DLL there
    // named like one Windows loads on demand (uxtheme.dll, version.dll, ...) would run inside
    // the installer. From here on DLLs come from system32 only, whoever asks for them: the
    // window, the shell's link object, the component runtime. What the loader resolved before
    // this line, the stub's imports, must all be known DLLs, which Windows never searches for
    // (README, "Safe from planted DLLs"). The call is imported, not looked up: a Windows 7
    // without update KB2533623 lacks it and refuses to start the stub rather than run it open.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    exit(installer_main());
}
