#include "ui/progress_bar.h"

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

}  // namespace

void draw_progress_bar(HWND window, uint32_t done, uint32_t total) {
    if (total == 0) return;
    HDC context = GetDC(window);
    RECT client;
    GetClientRect(window, &client);
    // 64 bits: nearly 4 GiB times a bar of a few hundred pixels needs about 40. More done than
    // total promised runs the fill past the outline, up to the window's edge and no further.
    uint64_t fill_width = uint64_t(uint32_t(client.right - 63)) * done / total;
    uint64_t widest = client.right > 32 ? uint64_t(client.right - 32) : 0;
    draw_outline(context, 30, 50, client.right - 30, 60);
    draw_fill_lines(context, 32, 52, 32 + int(fill_width < widest ? fill_width : widest), 58);
    ReleaseDC(window, context);
}
