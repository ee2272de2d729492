// What a user does with the installer, done by a test program: start it, find its windows,
// read them, press their buttons, wait for its exit.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

struct Program {
    HANDLE process = nullptr;
    DWORD id = 0;
};

// Starts `path` with `arguments` in `working_dir`; throws when it cannot be started.
Program start_program(const std::string& path, const std::string& arguments, const std::string& working_dir);
// Starts `path` with `command_line` as the whole of its command line, its first word included.
Program start_program_as(const std::string& path, const std::string& command_line, const std::string& working_dir);
// The exit status, or STILL_ACTIVE after the timeout (the program is then ended).
DWORD wait_for_exit(Program& program, DWORD timeout_ms = 30000);

// Asks `done` every `poll_ms` milliseconds until it says yes or the time is up; its last answer.
bool wait_until(const std::function<bool()>& done, DWORD timeout_ms, DWORD poll_ms = 20);

// A visible top-level window of the process with this class and title (any title when it is
// null); null after the timeout. ANY_PROCESS finds a window of a program's descendants too.
constexpr DWORD ANY_PROCESS = 0;
HWND wait_for_window(DWORD process_id, const char* class_name, const char* title, DWORD timeout_ms = 15000);
// A button of `window` labelled `text`; null after the timeout.
HWND wait_for_button(HWND window, const char* text, DWORD timeout_ms);

// A message box's parts: its text, its icon (told apart by comparing what the screen shows
// with the system's own icons drawn here) and its buttons.
enum MessageIcon { ICON_NONE, ICON_ERROR, ICON_QUESTION, ICON_INFORMATION, ICON_WARNING };
std::string message_box_text(HWND box);
MessageIcon message_box_icon(HWND box);
bool has_button(HWND box, int id);
void press_button(HWND dialog, int id);

std::string window_text(HWND window);

// A shortcut file's fields, loaded by the shell's own link object; target_path reads
// "(unreadable)" when the file is no shortcut.
struct LinkFields {
    std::string target_path, working_dir, arguments, description;
    bool operator==(const LinkFields&) const = default;
};
LinkFields read_shell_link(const std::string& path);
std::ostream& operator<<(std::ostream& out, const LinkFields& fields);

// Screen pixels as 0xRRGGBB, row by row from the top.
struct Pixels {
    LONG width = 0, height = 0;
    std::vector<uint32_t> rgb;
    // Outside the picture (a window still minimised has none) everything reads as white.
    uint32_t at(LONG x, LONG y) const {
        return x >= 0 && y >= 0 && x < width && y < height ? rgb[size_t(y) * width + x] : 0xFFFFFF;
    }
};
Pixels capture_screen(const RECT& area);
// Pixels of that size as `paint` draws them into a bitmap like the screen's.
Pixels draw_pixels(LONG width, LONG height, const std::function<void(HDC)>& paint);
// The client area of a window as it stands on the screen.
Pixels capture_client(HWND window);
// Dark enough to be drawn by a Caskerel window: each colour below 0x40.
bool is_dark(uint32_t rgb);
// Whether the picture of a Caskerel window shows the progress bar's outline (its left side at
// column 30).
bool shows_progress_bar(const Pixels& pixels);
// Writes pixels as a PNG file (uncompressed); throws when it cannot.
void save_png(const Pixels& pixels, const std::string& path);

// A click on a push button: the button's own press and release, then its notification.
void click(HWND button);

// The Windows path of a Unix path, through Wine's drive Z:.
std::string windows_path_of_unix(const std::string& unix_path);
