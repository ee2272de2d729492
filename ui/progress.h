// The progress bar: an outline and seven rows of fill, drawn with plain lines straight onto
// the installer window, so that it shows while the installation keeps the thread busy.
#pragma once

#include <windows.h>

// Draws the bar for bytes_done of progress_total into main_window (declared with the
// installation engine, which calls it after every chunk); only when the filled width has
// changed since the bar was last drawn.
void draw_progress();
// Draws the whole bar, whatever was drawn before: for a window that is painted afresh.
void redraw_progress();

// The closed outline of a rectangle.
void draw_outline(HDC context, int left, int top, int right, int bottom);
// One horizontal line per row from top to bottom inclusive; none when top > bottom.
void draw_fill_lines(HDC context, int left, int top, int right, int bottom);
