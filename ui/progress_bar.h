// The progress bar of Caskerel's windows: an outline and seven rows of fill, drawn with plain
// lines straight onto the window, so that it shows while the work keeps the thread busy.
#pragma once

#include <windows.h>

#include <cstdint>

// Draws the bar for `done` of `total` below the window's heading; nothing without a 100 % mark,
// when `total` is 0.
void draw_progress_bar(HWND window, uint32_t done, uint32_t total);
