#include <windows.h>

#include "package/package_offset.h"
#include "package/reader.h"

namespace {

int installer_main() {
    CoInitialize(nullptr);
    open_package();
    close_package();
    CoUninitialize();
    return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return installer_main(); }
