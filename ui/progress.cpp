#include "ui/progress.h"

#include "install/installation.h"
#include "install/installer_state.h"

void draw_outline(HDC context, int left, int top, int right, int bottom) {
    // LineTo leaves out its end point, which the next segment starts from.
    MoveToEx(context, left, top, nullptr);
    LineTo(context, right, top);
    LineTo(context, right, bottom);
    LineTo(context, left, bottom);
    LineTo(context, left, top);
}

void draw_fill_lines(HDC context, int left, int top, int right, int bottom) {
    for (int y = top; y <= bottom; ++y) {
        MoveToEx(context, left, y, nullptr);
        LineTo(context, right, y);
    }
}

namespace {

// The filled width on the screen; -1 when the bar must be drawn whole.
int64_t shown_fill_width = -1;

}  // namespace

void draw_progress() {
    HWND window = installer.main_window;
    RECT client;
    GetClientRect(window, &client);
    // 64 bits: a package of nearly 4 GiB times a bar of a few hundred pixels needs about 40.
    // An inconsistent package can leave progress_total at 0: then only the outline shows.
    uint32_t fill_width = 0;
    if (installer.progress_total != 0)
        fill_width = uint32_t(uint64_t(uint32_t(client.right - 63)) * installer.bytes_done / installer.progress_total);
    // The same width again would change no pixel: a bar of a few hundred pixels is drawn a few
    // hundred times, not once for every chunk of a large installation.
    if (fill_width == shown_fill_width) return;
    shown_fill_width = fill_width;
    HDC context = GetDC(window);
    draw_outline(context, 30, 50, client.right - 30, 60);
    draw_fill_lines(context, 32, 52, 32 + int(fill_width), 58);
    ReleaseDC(window, context);
}

void redraw_progress() {
    shown_fill_width = -1;
    draw_progress();
}
