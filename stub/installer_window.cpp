#include "stub/installer_window.h"

#include <cstdlib>

#include "install/installation.h"
#include "install/installer_state.h"
#include "install/installer_ui.h"
#include "stub/fatal_report.h"
#include "ui/caskerel_window.h"
#include "ui/heap_text.h"
#include "ui/progress_bar.h"

namespace {

constexpr char PROMPT[] = "Press install to continue";
// How often the installation lets the window answer: often enough that the system never finds
// it hung (Windows marks a window "Not Responding" after 5 seconds without an answer), seldom
// enough that looking for messages costs the installation nothing worth measuring.
constexpr DWORD ANSWER_INTERVAL_MS = 50;

HWND main_window, install_button;

struct Installing {
    bool running;        // run_installation is under way, inside the command's handling
    bool asking;         // the question whether to cancel is on the screen
    bool cancelled;      // the user answered it with Yes
    DWORD last_answer;   // when the window last answered, in GetTickCount's milliseconds
};
Installing installing;

void paint(HWND window) {
    HDC context = GetDC(window);
    RECT client;
    GetClientRect(window, &client);
    draw_heading(context, client, installer.head.header.product_name);
    if (installer.progress_total == 0) TextOutA(context, 68, 48, PROMPT, sizeof PROMPT - 1);
    ReleaseDC(window, context);
    redraw_progress_bar(window, installer.bytes_done, installer.progress_total);
}

// The first press: the prompt makes way for the bar, and the installation runs to its end,
// letting the window answer between its steps. A cancelled installation ends the message loop.
void start_installation(HWND window) {
    HDC context = GetDC(window);
    RECT client;
    GetClientRect(window, &client);
    installer.progress_total = installer.package_total;
    FillRect(context, &client, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    ReleaseDC(window, context);
    main_window_proc(window, WM_PAINT, 0, 0);
    EnableWindow(install_button, FALSE);
    SetWindowTextA(install_button, "Installing...");
    installing.running = true;
    installing.last_answer = GetTickCount();
    run_installation();
    installing.running = false;
    if (installer.outcome.cancelled) PostQuitMessage(0);
}

// The close box while the installation runs: whether to cancel it.
void ask_to_cancel(HWND window) {
    if (installing.asking || installing.cancelled) return;
    installing.asking = true;
    HeapText text{};
    append(text, "Do you want to cancel the installation of `");
    append(text, installer.head.header.product_name);
    append(text, "'?");
    installing.cancelled = !text.failed && MessageBoxA(window, text.data, "Notice", MB_ICONQUESTION | MB_YESNO) == IDYES;
    free(text.data);
    installing.asking = false;
}

}  // namespace

LRESULT CALLBACK main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CLOSE:
        if (installing.running) {
            ask_to_cancel(window);
            return 0;
        }
        // The default processing destroys the window before the loop sees the quit message.
        PostQuitMessage(0);
        break;
    case WM_PAINT:
        paint(window);
        break;
    case WM_COMMAND:
        // The button is the window's only source of commands; disabled while the installation
        // runs, it sends none then.
        if (installing.running) return 0;
        if (installer.install_finished) {
            PostQuitMessage(0);
            return 0;
        }
        start_installation(window);
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// Everything the window is sent or posted is handled, the close box and the system's questions
// among them; the button is disabled and the commands are ignored, so no input starts anything.
bool cancel_requested() {
    DWORD now = GetTickCount();
    if (now - installing.last_answer < ANSWER_INTERVAL_MS) return installing.cancelled;
    installing.last_answer = now;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(int(message.wParam));  // for the message loop, once the installation ends
            break;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return installing.cancelled;
}

void enable_completed_button() {
    EnableWindow(install_button, TRUE);
    SetWindowTextA(install_button, "Completed");
}

// An inconsistent package can leave progress_total at 0 while it holds file data: then there is
// no bar, and the prompt stays as after an empty package.
void draw_progress() { draw_progress_bar(main_window, installer.bytes_done, installer.progress_total); }

void create_main_window() {
    main_window = create_caskerel_window(main_window_proc, "Install", install_button);
    if (!main_window) fatal_report("The installer window cannot be created");
}

void run_message_loop() {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

HWND installer_window() { return main_window; }
