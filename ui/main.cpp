// The installer stub's entry: it takes no arguments and has no settings; everything it
// installs and says comes from the package behind it.
#include <windows.h>

#include <cstdlib>

#include "install/installer_state.h"
#include "package/package_offset.h"
#include "package/reader.h"
#include "ui/closing_message.h"
#include "ui/window.h"

namespace {

int installer_main() {
    // The shell's link object needs the component runtime for the whole installation.
    CoInitialize(nullptr);
    open_package();
    create_main_window();
    run_message_loop();
    close_package();
    int status = installer.install_finished ? show_closing_message() : 0;
    DestroyWindow(installer.main_window);
    CoUninitialize();
    return status;
}

}  // namespace

// The process starts here rather than in the C runtime's start-up code, which would do nothing
// for the stub: it takes no arguments and has no static constructors or destructors, and
// msvcrt.dll sets itself up when it is loaded. exit() ends as a return from main would.
extern "C" void stub_entry() { exit(installer_main()); }
