/*
 * Shows the uninstaller's progress in a Caskerel window whose state lives in one file-level
 * ProgressWindow. open_progress_window creates the window with its button disabled. show_progress
 * records each new count, redraws the bar and drains pending messages. close_progress_window
 * destroys the window and clears the state. When no window could be made, show_progress does
 * nothing and the removal goes on unseen.
 */
#include "uninstaller/progress_window.h"

#include <windows.h>

#include <cstdint>

#include "ui/caskerel_window.h"
#include "ui/progress_bar.h"

namespace {

struct ProgressWindow {
    HWND window;
    const char* heading;
    uint32_t done, total;  // entries; a log of more than 2^32 entries does not fit in memory
};
ProgressWindow progress;

// Draws from the stored state, so a window uncovered mid-removal shows the latest count.
void paint(HWND window) {
    HDC context = GetDC(window);
    RECT client;
    GetClientRect(window, &client);
    draw_heading(context, client, progress.heading);
    ReleaseDC(window, context);
    draw_progress_bar(window, progress.done, progress.total);
}

LRESULT CALLBACK progress_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CLOSE:
        return 0;  // a removal halfway done would leave the product broken and still listed
    case WM_PAINT:
        paint(window);
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

void open_progress_window(const char* product, size_t total) {
    // total is cut to 32 bits, as the field's comment allows.
    progress = {nullptr, product, 0, uint32_t(total)};
    HWND button;
    progress.window = create_caskerel_window(progress_window_proc, "Removing...", button);
    if (!progress.window) return;
    EnableWindow(button, FALSE);
    UpdateWindow(progress.window);
}

void show_progress(size_t done) {
    if (!progress.window) return;
    progress.done = uint32_t(done);
    draw_progress_bar(progress.window, progress.done, progress.total);
    MSG message;
    // Pumping here keeps the window repainting during a removal loop that holds the same thread;
    // WM_CLOSE is swallowed, so the user cannot close the window.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void close_progress_window() {
    if (progress.window) DestroyWindow(progress.window);
    // Clearing the state makes window null, so later show_progress calls do nothing.
    progress = {};
}
