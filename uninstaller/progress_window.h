// The uninstaller's window, in the installer's design: the product's name, a rule, the
// progress bar and the button, disabled, reading "Removing...". It is worth drawing only for a long log; a short one is done before a window
// would have shown.
#pragma once

#include <cstddef>

// Logs with fewer entries are removed without a window.
constexpr size_t PROGRESS_WINDOW_ENTRIES = 256;

// Opens the window for `total` entries, headed by `product`; without a window (it cannot be
// made) the removal goes on all the same.
void open_progress_window(const char* product, size_t total);
// Draws the bar for `done` entries and handles the window's messages, which wait while the
// removal keeps the thread busy. Nothing without a window.
void show_progress(size_t done);
void close_progress_window();
