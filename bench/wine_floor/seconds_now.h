#pragma once

// The performance counter as seconds: the clock both measurements of the
// saver's own work under Wine time their ticks and cycles with.

#include <windows.h>

inline double secondsNow() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}
