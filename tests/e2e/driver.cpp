#include "tests/e2e/driver.h"

#include <stdexcept>
#include <vector>

namespace {

// Wine's message box puts its text into a static control with this identifier, its icon into
// one with the other.
constexpr int MESSAGE_BOX_TEXT_ID = 0xFFFF;
constexpr int MESSAGE_BOX_ICON_ID = 0x0440;
constexpr DWORD POLL_MS = 20;

struct WindowQuery {
    DWORD process_id;
    const char* class_name;
    const char* title;
    HWND found;
};

BOOL CALLBACK match_window(HWND window, LPARAM parameter) {
    auto* query = reinterpret_cast<WindowQuery*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char class_name[256];
    if (owner != query->process_id || !IsWindowVisible(window) || !GetClassNameA(window, class_name, sizeof class_name))
        return TRUE;
    if (lstrcmpA(class_name, query->class_name) != 0 || window_text(window) != query->title) return TRUE;
    query->found = window;
    return FALSE;
}

}  // namespace

Program start_program(const std::string& path, const std::string& arguments, const std::string& working_dir) {
    std::string command_line = "\"" + path + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(path.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        working_dir.c_str(), &startup, &info))
        throw std::runtime_error("cannot start " + path + ": error " + std::to_string(GetLastError()));
    CloseHandle(info.hThread);
    return {info.hProcess, info.dwProcessId};
}

DWORD wait_for_exit(Program& program, DWORD timeout_ms) {
    DWORD status = STILL_ACTIVE;
    if (WaitForSingleObject(program.process, timeout_ms) == WAIT_OBJECT_0)
        GetExitCodeProcess(program.process, &status);
    else
        TerminateProcess(program.process, 99);
    CloseHandle(program.process);
    program.process = nullptr;
    return status;
}

HWND wait_for_window(DWORD process_id, const char* class_name, const char* title, DWORD timeout_ms) {
    for (DWORD waited = 0; waited <= timeout_ms; waited += POLL_MS) {
        WindowQuery query{process_id, class_name, title, nullptr};
        EnumWindows(match_window, reinterpret_cast<LPARAM>(&query));
        if (query.found) return query.found;
        Sleep(POLL_MS);
    }
    return nullptr;
}

std::string window_text(HWND window) {
    // Wine answers for another process's window from its server-side copy of the text, which
    // also works while that process is too busy to handle messages.
    int length = GetWindowTextLengthA(window);
    std::vector<char> text(length + 1);
    GetWindowTextA(window, text.data(), length + 1);
    return text.data();
}

std::string message_box_text(HWND box) { return window_text(GetDlgItem(box, MESSAGE_BOX_TEXT_ID)); }

Pixels capture_screen(const RECT& area) {
    Pixels pixels;
    pixels.width = area.right - area.left;
    pixels.height = area.bottom - area.top;
    pixels.rgb.resize(size_t(pixels.width) * pixels.height);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, pixels.width, pixels.height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, pixels.width, pixels.height, screen, area.left, area.top, SRCCOPY);
    SelectObject(memory, previous);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), pixels.width, -pixels.height, 1, 32, BI_RGB};
    GetDIBits(memory, bitmap, 0, UINT(pixels.height), pixels.rgb.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    for (uint32_t& pixel : pixels.rgb) pixel &= 0xFFFFFF;
    return pixels;
}

IconColour message_box_icon_colour(HWND box) {
    RECT area;
    GetWindowRect(GetDlgItem(box, MESSAGE_BOX_ICON_ID), &area);
    // The box may be on the screen a moment before its icon is painted.
    for (DWORD waited = 0; waited <= 2000; waited += POLL_MS) {
        Pixels icon = capture_screen(area);
        int red = 0, blue = 0;
        for (uint32_t pixel : icon.rgb) {
            int r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
            red += r > 150 && g < 100 && b < 100;
            blue += b > 150 && r < 100;
        }
        if (red > 50 && red > blue) return ICON_RED;
        if (blue > 50) return ICON_BLUE;
        Sleep(POLL_MS);
    }
    return ICON_NONE;
}

bool has_button(HWND box, int id) {
    HWND button = GetDlgItem(box, id);
    return button && IsWindowVisible(button);
}

void press_button(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::string windows_path_of_unix(const std::string& unix_path) {
    std::string path = "Z:" + unix_path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}
