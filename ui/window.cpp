#include "ui/window.h"

#include "install/installation.h"
#include "install/installer_state.h"
#include "install/installer_ui.h"
#include "ui/fatal_report.h"
#include "ui/progress.h"

namespace {

constexpr char CLASS_NAME[] = "MainWin";
constexpr int WINDOW_WIDTH = 300;
constexpr int WINDOW_HEIGHT = 140;
constexpr int BUTTON_WIDTH = 120;
constexpr int BUTTON_HEIGHT = 25;
constexpr char PROMPT[] = "Press install to continue";

void paint(HWND window) {
    HDC context = GetDC(window);
    RECT client;
    GetClientRect(window, &client);
    SetBkMode(context, TRANSPARENT);
    const char* heading = installer.header.product_name;
    TextOutA(context, 10, 10, heading, lstrlenA(heading));
    MoveToEx(context, 8, 30, nullptr);
    LineTo(context, client.right - 8, 30);
    if (installer.progress_total == 0) TextOutA(context, 68, 48, PROMPT, sizeof PROMPT - 1);
    ReleaseDC(window, context);
    if (installer.progress_total != 0) redraw_progress();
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

void create_main_window() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_OWNDC;
    window_class.lpfnWndProc = main_window_proc;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = CLASS_NAME;
    if (!RegisterClassExA(&window_class)) fatal_report("The installer window cannot be created");

    HWND window = CreateWindowExA(WS_EX_APPWINDOW, CLASS_NAME, "Tarrowmere Caskerel",
                                  WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT, CW_USEDEFAULT,
                                  WINDOW_WIDTH, WINDOW_HEIGHT, nullptr, nullptr, instance, nullptr);
    if (!window) fatal_report("The installer window cannot be created");
    installer.main_window = window;

    // Each half is truncated on its own, from the screen origin.
    RECT outer, desktop;
    GetWindowRect(window, &outer);
    GetWindowRect(GetDesktopWindow(), &desktop);
    int width = outer.right - outer.left, height = outer.bottom - outer.top;
    int desktop_width = desktop.right - desktop.left, desktop_height = desktop.bottom - desktop.top;
    MoveWindow(window, desktop_width / 2 - width / 2, desktop_height / 2 - height / 2, width, height, TRUE);

    RECT client;
    GetClientRect(window, &client);
    ShowWindow(window, SW_SHOW);
    installer.install_button =
        CreateWindowExA(0, "BUTTON", "Install", WS_CHILD | WS_VISIBLE, client.right / 2 - BUTTON_WIDTH / 2,
                        client.bottom - 35, BUTTON_WIDTH, BUTTON_HEIGHT, window, nullptr, instance, nullptr);
    if (!installer.install_button) fatal_report("The installer window cannot be created");
}

void run_message_loop() {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}
