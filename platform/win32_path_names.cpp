// Path names compared as Windows compares them. Apart from platform/win32.cpp, so that a
// program that does not compare paths, the installer stub, does not carry it: the linker takes
// whole object files from the library.
#include <stdlib.h>
#include <windows.h>

#include "platform/platform.h"

bool same_path_without_case(const char* a, size_t a_length, const char* b, size_t b_length) {
    if (a_length == 0 || b_length == 0) return a_length == b_length;
    // In UTF-16, as the ANSI file functions hand names to the file system.
    int a_wide = MultiByteToWideChar(CP_ACP, 0, a, int(a_length), nullptr, 0);
    int b_wide = MultiByteToWideChar(CP_ACP, 0, b, int(b_length), nullptr, 0);
    auto* wide = static_cast<WCHAR*>(malloc((size_t(a_wide) + size_t(b_wide)) * sizeof(WCHAR)));
    bool same = wide && a_wide > 0 && b_wide > 0 && MultiByteToWideChar(CP_ACP, 0, a, int(a_length), wide, a_wide) &&
                MultiByteToWideChar(CP_ACP, 0, b, int(b_length), wide + a_wide, b_wide) &&
                CompareStringOrdinal(wide, a_wide, wide + a_wide, b_wide, TRUE) == CSTR_EQUAL;
    free(wide);
    return same;
}
