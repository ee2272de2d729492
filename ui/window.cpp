#include "ui/window.h"

#include "install/installation.h"
#include "install/installer_state.h"
#include "install/installer_ui.h"
#include "ui/caskerel_window.h"
#include "ui/fatal_report.h"
#include "ui/progress_bar.h"

namespace {

constexpr char PROMPT[] = "Press install to continue";

void paint(HWND window) {
    HDC context = GetDC(window);
    RECT client;
    GetClientRect(window, &client);
    draw_heading(context, client, installer.header.product_name);
    if (installer.progress_total == 0) TextOutA(context, 68, 48, PROMPT, sizeof PROMPT - 1);
    ReleaseDC(window, context);
    if (installer.progress_total != 0) draw_progress();
}

// The first press: the prompt makes way for the bar, and the installation runs to its end
// before the window sees another message.
void start_installation(HWND window) {
    HDC context = GetDC(window);
    RECT client;
    GetClientRect(window, &client);
    installer.progress_total = installer.package_total;
    FillRect(context, &client, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    ReleaseDC(window, context);
    main_window_proc(window, WM_PAINT, 0, 0);
    EnableWindow(installer.install_button, FALSE);
    SetWindowTextA(installer.install_button, "Installing...");
    run_installation();
}

}  // namespace

LRESULT CALLBACK main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CLOSE:
        // The default processing destroys the window before the loop sees the quit message.
        PostQuitMessage(0);
        break;
    case WM_PAINT:
        paint(window);
        break;
    case WM_COMMAND:
        // The button is the window's only source of commands.
        if (installer.install_finished) {
            PostQuitMessage(0);
            return 0;
        }
        start_installation(window);
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

void enable_completed_button() {
    EnableWindow(installer.install_button, TRUE);
    SetWindowTextA(installer.install_button, "Completed");
}

// An inconsistent package can leave progress_total at 0 while it holds file data: then there is
// no bar, and the prompt stays as after an empty package.
void draw_progress() { draw_progress_bar(installer.main_window, installer.bytes_done, installer.progress_total); }

void create_main_window() {
    installer.main_window = create_caskerel_window(main_window_proc, "Install", installer.install_button);
    if (!installer.main_window) fatal_report("The installer window cannot be created");
}

void run_message_loop() {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}
