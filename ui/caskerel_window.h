// The window of Caskerel's Windows programs, the installer's and the uninstaller's: class
// "MainWin", titled "Tarrowmere Caskerel", 300 x 140, centred on the screen, with a heading
// and a rule under it.
#pragma once

#include <windows.h>

// Registers the class with `procedure`, then creates, centres and shows the window with its
// one button, labelled `button_text`, at the bottom. Null when either cannot be made.
HWND create_caskerel_window(WNDPROC procedure, const char* button_text, HWND& button);

// The heading's first bytes: more than the window shows in any script (256 bytes are at least
// 64 characters, wider than its 300 pixels), so a character cut at the end is never seen.
constexpr int HEADING_BYTES = 256;

// The heading at the top of the client area and the rule under it. Inline: the stub draws it
// in one place, and a call would cost it more than the drawing.
inline void draw_heading(HDC context, const RECT& client, const char* heading) {
    SetBkMode(context, TRANSPARENT);
    // GDI's ANSI calls read text in the system's code page even where the manifest's
    // activeCodePage gives the program UTF-8; MultiByteToWideChar follows the program's.
    WCHAR wide[HEADING_BYTES];
    int bytes = lstrlenA(heading);
    int length = MultiByteToWideChar(CP_ACP, 0, heading, bytes < HEADING_BYTES ? bytes : HEADING_BYTES, wide,
                                     HEADING_BYTES);
    TextOutW(context, 10, 10, wide, length);
    MoveToEx(context, 8, 30, nullptr);
    LineTo(context, client.right - 8, 30);
}
