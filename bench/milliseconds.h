// The benchmark programs' clock under Wine: the performance counter, in milliseconds.
#pragma once

#include <windows.h>

inline double now_ms() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * double(count.QuadPart) / double(frequency.QuadPart);
}
