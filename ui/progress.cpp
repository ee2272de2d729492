// The progress bar: an outline and seven rows of fill, drawn with plain lines straight onto
// the installer window, so that it shows while the installation keeps the thread busy.
#include "ui/progress.h"

#include <windows.h>

#include "install/installer_state.h"
#include "install/installer_ui.h"

namespace {

// The closed outline of a rectangle.
void draw_outline(HDC context, int left, int top, int right, int bottom) {
    // LineTo leaves out its end point, which the next segment starts from.
    MoveToEx(context, left, top, nullptr);
    LineTo(context, right, top);
    LineTo(context, right, bottom);
    LineTo(context, left, bottom);
    LineTo(context, left, top);
}

// One horizontal line per row from top to bottom inclusive; none when top > bottom.
void draw_fill_lines(HDC context, int left, int top, int right, int bottom) {
    for (int y = top; y <= bottom; ++y) {
        MoveToEx(context, left, y, nullptr);
        LineTo(context, right, y);
    }
}

// The filled width on the screen; -1 when the bar must be drawn whole.
int64_t shown_fill_width = -1;

}  // namespace

void draw_progress() {
    // An inconsistent package can leave progress_total at 0 while it holds file data: without a
    // 100 % mark there is no bar, and the prompt stays as after an empty package.
    if (installer.progress_total == 0) return;
    HWND window = installer.main_window;
    RECT client;
    GetClientRect(window, &client);
    // 64 bits: a package of nearly 4 GiB times a bar of a few hundred pixels needs about 40.
    // More data than progress_total promised runs the fill past the outline, up to the
    // window's edge and no further.
    uint64_t fill_width = uint64_t(uint32_t(client.right - 63)) * installer.bytes_done / installer.progress_total;
    uint64_t widest = client.right > 32 ? uint64_t(client.right - 32) : 0;
    if (fill_width > widest) fill_width = widest;
    // The same width again would change no pixel: a bar of a few hundred pixels is drawn a few
    // hundred times, not once for every chunk of a large installation.
    if (int64_t(fill_width) == shown_fill_width) return;
    shown_fill_width = int64_t(fill_width);
    HDC context = GetDC(window);
    draw_outline(context, 30, 50, client.right - 30, 60);
    draw_fill_lines(context, 32, 52, 32 + int(fill_width), 58);
    ReleaseDC(window, context);
}

void redraw_progress() {
    shown_fill_width = -1;
    draw_progress();
}
