/*
 * Builds the window shared by Caskerel's programs. It registers a class around the caller's
 * procedure, creates a fixed-size window, centres it on the desktop, shows it and adds one child
 * button, which is handed back through the reference. What the button does is left to the caller's
 * procedure.
 */
#include "ui/caskerel_window.h"

namespace {

constexpr char CLASS_NAME[] = "MainWin";
constexpr int WINDOW_WIDTH = 300;
constexpr int WINDOW_HEIGHT = 140;
constexpr int BUTTON_WIDTH = 120;
constexpr int BUTTON_HEIGHT = 25;

}  // namespace

// button is written only once the window exists. Registering the same class name a second time in
// one process fails, and the function then returns null.
HWND create_caskerel_window(WNDPROC procedure, const char* button_text, HWND& button) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_OWNDC;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = instance;
    window_class.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = CLASS_NAME;
    if (!RegisterClassExA(&window_class)) return nullptr;

    HWND window = CreateWindowExA(WS_EX_APPWINDOW, CLASS_NAME, "Tarrowmere Caskerel",
                                  WS_BORDER | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT, CW_USEDEFAULT,
                                  WINDOW_WIDTH, WINDOW_HEIGHT, nullptr, nullptr, instance, nullptr);
    if (!window) return nullptr;

    // Each half is truncated on its own, from the screen origin.
    RECT outer, desktop;
    GetWindowRect(window, &outer);
    GetWindowRect(GetDesktopWindow(), &desktop);
    // These are outer sizes, including the frame, so the button is placed from GetClientRect
    // instead.
    int width = outer.right - outer.left, height = outer.bottom - outer.top;
    int desktop_width = desktop.right - desktop.left, desktop_height = desktop.bottom - desktop.top;
    // For example, a 1920-pixel desktop and a 300-pixel window give x = 960 - 150 = 810.
    MoveWindow(window, desktop_width / 2 - width / 2, desktop_height / 2 - height / 2, width, height, TRUE);

    RECT client;
    GetClientRect(window, &client);
    ShowWindow(window, SW_SHOW);
    // The button is 25 pixels tall and its top sits 35 above the client bottom, which leaves 10
    // pixels below it.
    button = CreateWindowExA(0, "BUTTON", button_text, WS_CHILD | WS_VISIBLE, client.right / 2 - BUTTON_WIDTH / 2,
                             client.bottom - 35, BUTTON_WIDTH, BUTTON_HEIGHT, window, nullptr, instance, nullptr);
    return button ? window : nullptr;
}
