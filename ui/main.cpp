// The installer stub's entry: it takes no arguments and has no settings; everything it
// installs and says comes from the package behind it.
#include <windows.h>

#include "install/installer_state.h"
#include "package/reader.h"
#include "ui/closing_message.h"
#include "ui/open_package.h"
#include "ui/window.h"

namespace {

int installer_main() {
    // The shell's link object needs the component runtime for the whole installation.
    CoInitialize(nullptr);
    open_package();
    create_main_window();
    run_message_loop();
    close_package(installer.package);
    int status = installer.install_finished ? show_closing_message() : 0;
    DestroyWindow(installer.main_window);
    CoUninitialize();
    return status;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return installer_main(); }
