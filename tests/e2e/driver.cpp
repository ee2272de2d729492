/*
 * Drives another process's windows from outside: it starts the program, finds its windows and
 * buttons, reads their text, and posts clicks and commands. It also captures screen pixels and
 * recognises a message box's icon by redrawing each system icon over the same background. The
 * polling waits are built on wait_until, which checks every 20 ms until its condition holds or the
 * time runs out. Reading a message box relies on the control identifiers Wine gives its parts.
 * Shell links are read through the shell's link object, so the caller must have initialised COM.
 */
#include "tests/e2e/driver.h"

#include <shlobj.h>

#include <stdexcept>
#include <vector>

namespace {

// Wine's message box puts its text into a static control with this identifier, its icon into
// one with the other.
constexpr int MESSAGE_BOX_TEXT_ID = 0xFFFF;
constexpr int MESSAGE_BOX_ICON_ID = 0x0440;
constexpr DWORD POLL_MS = 20;

// Carried through EnumWindows's LPARAM. A null title matches any title, and found stays null until
// a window matches.
struct WindowQuery {
    DWORD process_id;
    const char* class_name;
    const char* title;
    HWND found;
};

// Skips windows of other processes, hidden windows and those whose class cannot be read. Returning
// FALSE stops the enumeration, so the first match in EnumWindows order wins.
BOOL CALLBACK match_window(HWND window, LPARAM parameter) {
    auto* query = reinterpret_cast<WindowQuery*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char class_name[256];
    if (owner != query->process_id || !IsWindowVisible(window) || !GetClassNameA(window, class_name, sizeof class_name))
        return TRUE;
    if (lstrcmpA(class_name, query->class_name) != 0 || (query->title && window_text(window) != query->title))
        return TRUE;
    query->found = window;
    return FALSE;
}

}  // namespace

// The path is quoted as the command line's first word, so spaces in it cannot split it. Arguments
// follow a space only when there are any. CreateProcessA may write into the command line, hence
// data() on a non-const string.
Program start_program(const std::string& path, const std::string& arguments, const std::string& working_dir) {
    std::string command_line = "\"" + path + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(path.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        working_dir.c_str(), &startup, &info))
        throw std::runtime_error("cannot start " + path + ": error " + std::to_string(GetLastError()));
    // Only the process handle is kept, for wait_for_exit.
    CloseHandle(info.hThread);
    return {info.hProcess, info.dwProcessId};
}

// After the timeout the process is terminated with code 99 and STILL_ACTIVE is returned. Either
// way the handle is closed and nulled.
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

// The condition is checked before the clock, and the unsigned subtraction survives tick
// wraparound. With timeout 0 the sequence is one check, a 20 ms sleep, a second check, then false.
bool wait_until(const std::function<bool()>& done, DWORD timeout_ms) {
    for (DWORD start = GetTickCount(); !done(); Sleep(POLL_MS))
        if (GetTickCount() - start > timeout_ms) return false;
    return true;
}

// Returns the first visible matching top-level window of the process, or null after the timeout.
HWND wait_for_window(DWORD process_id, const char* class_name, const char* title, DWORD timeout_ms) {
    WindowQuery query{process_id, class_name, title, nullptr};
    wait_until(
        [&] {
            EnumWindows(match_window, reinterpret_cast<LPARAM>(&query));
            return query.found != nullptr;
        },
        timeout_ms);
    return query.found;
}

HWND wait_for_button(HWND window, const char* text, DWORD timeout_ms) {
    HWND button = nullptr;
    wait_until([&] { return (button = FindWindowExA(window, nullptr, "Button", text)) != nullptr; }, timeout_ms);
    return button;
}

// One more byte than the length, for the terminating NUL.
std::string window_text(HWND window) {
    // Wine answers for another process's window from its server-side copy of the text, which
    // also works while that process is too busy to handle messages.
    int length = GetWindowTextLengthA(window);
    std::vector<char> text(length + 1);
    GetWindowTextA(window, text.data(), length + 1);
    return text.data();
}

// When the link object cannot be made or the file cannot be loaded, the target reads
// "(unreadable)" and the other fields are empty. Each field is read into a MAX_PATH buffer.
// SLGP_RAWPATH returns the target as stored, without expanding environment strings.
LinkFields read_shell_link(const std::string& path) {
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
    LinkFields fields{"(unreadable)"};
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return fields;
    WCHAR wide_path[MAX_PATH];
    // IPersistFile::Load takes a wide path, so the ANSI path is converted with the ANSI code page.
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide_path, MAX_PATH);
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(wide_path, STGM_READ))) {
        char text[MAX_PATH];
        link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
        fields.target_path = text;
        link->GetWorkingDirectory(text, MAX_PATH);
        fields.working_dir = text;
        link->GetArguments(text, MAX_PATH);
        fields.arguments = text;
        link->GetDescription(text, MAX_PATH);
        fields.description = text;
    }
    if (file) file->Release();
    link->Release();
    return fields;
}

// Lets a failed comparison of LinkFields in a test print all four fields.
std::ostream& operator<<(std::ostream& out, const LinkFields& f) {
    return out << "{" << f.target_path << ", " << f.working_dir << ", " << f.arguments << ", " << f.description << "}";
}

std::string message_box_text(HWND box) { return window_text(GetDlgItem(box, MESSAGE_BOX_TEXT_ID)); }

// Copies the screen area into a top-down 32-bit bitmap (negative height), stored row by row, width
// × height pixels. The top byte is cleared afterwards, so each pixel compares as 0xRRGGBB.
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
    // The bitmap is deselected before GetDIBits reads it.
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

// MapWindowPoints treats the rectangle as two points and moves both corners to screen coordinates.
Pixels capture_client(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return capture_screen(client);
}

void click(HWND button) {
    // Posted, because the installer handles the press for as long as its installation runs.
    PostMessageA(button, BM_CLICK, 0, 0);
}

namespace {

// The system icon `name` as it looks drawn over `background` at the size of `area`.
Pixels drawn_icon(const char* name, const RECT& area, uint32_t background) {
    // Fills the area with `background`, here the capture's top-left pixel, and draws the icon at
    // 0,0. The result equals a capture only when both the background and the icon match.
    Pixels pixels;
    pixels.width = area.right - area.left;
    pixels.height = area.bottom - area.top;
    pixels.rgb.resize(size_t(pixels.width) * pixels.height);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, pixels.width, pixels.height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    // Splits 0xRRGGBB into RGB's red, green and blue bytes.
    HBRUSH brush = CreateSolidBrush(RGB(background >> 16, background >> 8 & 0xFF, background & 0xFF));
    RECT all{0, 0, pixels.width, pixels.height};
    FillRect(memory, &all, brush);
    DrawIcon(memory, 0, 0, LoadIconA(nullptr, name));
    SelectObject(memory, previous);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), pixels.width, -pixels.height, 1, 32, BI_RGB};
    GetDIBits(memory, bitmap, 0, UINT(pixels.height), pixels.rgb.data(), &info, DIB_RGB_COLORS);
    for (uint32_t& pixel : pixels.rgb) pixel &= 0xFFFFFF;
    DeleteObject(brush);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

}  // namespace

// Captures the icon control's screen area and compares it with each system icon drawn on that
// area's background. The result is ICON_NONE when nothing matches within 2000 ms; when several
// match, the last one in the table wins.
MessageIcon message_box_icon(HWND box) {
    RECT area;
    GetWindowRect(GetDlgItem(box, MESSAGE_BOX_ICON_ID), &area);
    const struct {
        const char* name;
        MessageIcon icon;
    } icons[] = {{IDI_HAND, ICON_ERROR}, {IDI_QUESTION, ICON_QUESTION}, {IDI_ASTERISK, ICON_INFORMATION},
                 {IDI_EXCLAMATION, ICON_WARNING}};
    // The box may be on the screen a moment before its icon is painted.
    MessageIcon shown = ICON_NONE;
    wait_until(
        [&] {
            Pixels screen = capture_screen(area);
            for (const auto& candidate : icons)
                if (screen.rgb == drawn_icon(candidate.name, area, screen.at(0, 0)).rgb) shown = candidate.icon;
            return shown != ICON_NONE;
        },
        2000);
    return shown;
}

// False when the dialog has no control with that identifier, or when the control is hidden.
bool has_button(HWND box, int id) {
    HWND button = GetDlgItem(box, id);
    return button && IsWindowVisible(button);
}

// Posts the notification a click on the button would send, with the button's handle, so the caller
// does not wait for the box to handle it.
void press_button(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Maps a Unix path onto Wine's Z: drive: "/tmp/a" becomes "Z:\tmp\a".
std::string windows_path_of_unix(const std::string& unix_path) {
    std::string path = "Z:" + unix_path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}
