// The progress bar of Caskerel's windows: an outline and seven rows of fill, drawn with plain
// lines straight onto the window, so that it shows while the work keeps the thread busy.
#pragma once

#include <windows.h>

#include <cstdint>

// Draws the bar for `done` of `total` below the window's heading when its filled width differs
// from the one drawn last: the same width again would change no pixel, so a bar of a few
// hundred pixels is drawn a few hundred times, not once for every step of a long task. Nothing
// without a 100 % mark, when `total` is 0.
void draw_progress_bar(HWND window, uint32_t done, uint32_t total);
// Draws the whole bar, whatever was drawn before: for a window painted afresh.
void redraw_progress_bar(HWND window, uint32_t done, uint32_t total);
