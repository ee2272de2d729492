/*
 * Shows the text in an ownerless "Setup" error box, then exits with status 1.
 */
#include "stub/fatal_report.h"

#include <windows.h>

#include <cstdlib>

void fatal_report(const char* text) {
    MessageBoxA(nullptr, text, "Setup", MB_ICONERROR);
    exit(1);
}
