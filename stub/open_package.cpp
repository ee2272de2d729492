// Opens the package that follows the running stub in its own executable file, and reads its
// header and shortcut table into the installer state. A failure is reported in a message box
// and ends the process.
#include "stub/open_package.h"

#include <windows.h>

#include "install/installer_state.h"
#include "package/package_offset.h"
#include "package/reader.h"
#include "stub/fatal_report.h"

extern const volatile uint32_t PACKAGE_OFFSET __attribute__((section(PACKAGE_OFFSET_SECTION), used)) = 0;

namespace {

constexpr DWORD MODULE_PATH_BUFFER_SIZE = 4096;

}  // namespace

void open_package() {
    char own_path[MODULE_PATH_BUFFER_SIZE];
    DWORD length = GetModuleFileNameA(GetModuleHandleA(nullptr), own_path, MODULE_PATH_BUFFER_SIZE);
    // A path that did not fit is cut short and names no file.
    if (length == 0 || length >= MODULE_PATH_BUFFER_SIZE) fatal_report("Package error");

    switch (open_package_file(installer.package, own_path, PACKAGE_OFFSET, installer.package_total)) {
    case PACKAGE_OPENED: break;
    case PACKAGE_NOT_READABLE: fatal_report("Package error");
    case PACKAGE_MISSING: fatal_report("Missing data");
    case PACKAGE_DAMAGED: fatal_report("Data error");
    }
    if (read_package_head(installer.package, installer.head) !=
        PACKAGE_OPENED)
        fatal_report("Data error");
}
