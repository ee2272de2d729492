/*
 * Drives Windows programs from a test process: it starts and ends processes, polls for windows and
 * buttons, reads window text, message boxes and shortcut files, captures screen pixels and writes
 * them as uncompressed PNG files. Most queries poll through wait_until, so a zero timeout gives a
 * quick check. Pixel checks compare screen captures with pictures drawn by draw_pixels into a
 * bitmap like the screen's, so both have one colour format with the top byte cleared. Presses are
 * posted, so the driver never waits on the program's handlers.
 */
#include "tests/support/windows_driver/driver.h"

#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

// Wine's message box puts its text into a static control with this identifier, its icon into
// one with the other.
constexpr int MESSAGE_BOX_TEXT_ID = 0xFFFF;
constexpr int MESSAGE_BOX_ICON_ID = 0x0440;

// One window search: match_window fills found with the first match and leaves it untouched
// otherwise.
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
    // Skipped windows return TRUE so enumeration goes on; ANY_PROCESS skips the owner check, and
    // hidden windows never match.
    if ((query->process_id != ANY_PROCESS && owner != query->process_id) || !IsWindowVisible(window) ||
        !GetClassNameA(window, class_name, sizeof class_name))
        return TRUE;
    if (lstrcmpA(class_name, query->class_name) != 0 || (query->title && window_text(window) != query->title))
        return TRUE;
    query->found = window;
    // Returning FALSE stops EnumWindows at this first match.
    return FALSE;
}

}  // namespace

Program start_program(const std::string& path, const std::string& arguments, const std::string& working_dir) {
    // The path is quoted as the first word, so a path with spaces stays one argument.
    return start_program_as(path, "\"" + path + "\"" + (arguments.empty() ? "" : " " + arguments), working_dir);
}

Program start_program_as(const std::string& path, const std::string& command_line, const std::string& working_dir) {
    // CreateProcessA takes a writable command-line buffer, so the const string is copied first.
    std::string line = command_line;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        working_dir.c_str(), &startup, &info))
        throw std::runtime_error("cannot start " + path + ": error " + std::to_string(GetLastError()));
    // Only the process handle is kept; the caller owns it until wait_for_exit closes it.
    CloseHandle(info.hThread);
    return {info.hProcess, info.dwProcessId};
}

DWORD wait_for_exit(Program& program, DWORD timeout_ms) {
    DWORD status = STILL_ACTIVE;
    // On timeout the process is ended with code 99, but status stays STILL_ACTIVE, and that is
    // what is returned.
    if (WaitForSingleObject(program.process, timeout_ms) == WAIT_OBJECT_0)
        GetExitCodeProcess(program.process, &status);
    else
        TerminateProcess(program.process, 99);
    CloseHandle(program.process);
    program.process = nullptr;
    return status;
}

bool wait_until(const std::function<bool()>& done, DWORD timeout_ms, DWORD poll_ms) {
    // done is asked before any time check, so even a zero timeout asks at least once; unsigned
    // subtraction keeps the elapsed time right across a tick-count wrap.
    for (DWORD start = GetTickCount(); !done(); Sleep(poll_ms))
        if (GetTickCount() - start > timeout_ms) return false;
    return true;
}

HWND wait_for_window(DWORD process_id, const char* class_name, const char* title, DWORD timeout_ms) {
    WindowQuery query{process_id, class_name, title, nullptr};
    wait_until(
        [&] {
            // Every poll enumerates all top-level windows again, so a window that appears late is
            // still found.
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

std::string window_text(HWND window) {
    // Wine answers for another process's window from its server-side copy of the text, which
    // also works while that process is too busy to handle messages.
    int length = GetWindowTextLengthA(window);
    // One extra char holds the terminating null; building the string from data() stops at the
    // first null.
    std::vector<char> text(length + 1);
    GetWindowTextA(window, text.data(), length + 1);
    return text.data();
}

LinkFields read_shell_link(const std::string& path) {
    IShellLinkA* link = nullptr;
    IPersistFile* file = nullptr;
    // Only target_path starts as "(unreadable)". It keeps that, with the other fields empty, when
    // the link object cannot be made or the file cannot be loaded.
    LinkFields fields{"(unreadable)"};
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return fields;
    WCHAR wide_path[MAX_PATH];
    // IPersistFile::Load takes a wide path, converted here from the ANSI code page into at most
    // MAX_PATH characters.
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide_path, MAX_PATH);
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
        SUCCEEDED(file->Load(wide_path, STGM_READ))) {
        char text[MAX_PATH];
        // SLGP_RAWPATH returns the stored path without expanding environment variables; the one
        // buffer is reused for each field in turn.
        link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
        fields.target_path = text;
        link->GetWorkingDirectory(text, MAX_PATH);
        fields.working_dir = text;
        link->GetArguments(text, MAX_PATH);
        fields.arguments = text;
        link->GetDescription(text, MAX_PATH);
        fields.description = text;
    }
    // file stays null when QueryInterface failed, so only link is sure to need releasing.
    if (file) file->Release();
    link->Release();
    return fields;
}

std::ostream& operator<<(std::ostream& out, const LinkFields& f) {
    return out << "{" << f.target_path << ", " << f.working_dir << ", " << f.arguments << ", " << f.description << "}";
}

std::string message_box_text(HWND box) { return window_text(GetDlgItem(box, MESSAGE_BOX_TEXT_ID)); }

Pixels draw_pixels(LONG width, LONG height, const std::function<void(HDC)>& paint) {
    Pixels pixels{width, height, std::vector<uint32_t>(size_t(width) * height)};
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    paint(memory);
    // The bitmap is taken out of the memory DC before GetDIBits, which must not read a bitmap
    // selected into a DC.
    SelectObject(memory, previous);
    BITMAPINFO info{};
    // A negative height gives a top-down picture at 32 bits per pixel, matching the row order of
    // Pixels.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
    GetDIBits(memory, bitmap, 0, UINT(height), pixels.rgb.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // The top byte of a 32-bit pixel carries no colour, so it is cleared to let captures and drawn
    // icons compare equal.
    for (uint32_t& pixel : pixels.rgb) pixel &= 0xFFFFFF;
    return pixels;
}

Pixels capture_screen(const RECT& area) {
    return draw_pixels(area.right - area.left, area.bottom - area.top, [&](HDC memory) {
        HDC screen = GetDC(nullptr);
        BitBlt(memory, 0, 0, area.right - area.left, area.bottom - area.top, screen, area.left, area.top, SRCCOPY);
        ReleaseDC(nullptr, screen);
    });
}

// Keeps the top two bits of each channel: 0x3F3F3F is dark, while 0x404040 is not.
bool is_dark(uint32_t rgb) { return (rgb & 0xC0C0C0) == 0; }

bool shows_progress_bar(const Pixels& pixels) {
    // All eleven pixels of column 30, rows 50 to 60, must be dark; a picture too small reads white
    // there and fails.
    for (LONG y = 50; y <= 60; ++y)
        if (!is_dark(pixels.at(30, y))) return false;
    return true;
}

Pixels capture_client(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    // A RECT is two POINTs, so both client corners are mapped to screen coordinates at once.
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return capture_screen(client);
}

namespace {

// A bitwise, reflected CRC over the bytes from begin to the end of the string, as PNG chunks need.
uint32_t crc32(const std::string& bytes, size_t begin) {
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = begin; i < bytes.size(); ++i) {
        crc ^= static_cast<unsigned char>(bytes[i]);
        for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

void append_big_endian(std::string& out, uint32_t value) {
    // Most significant byte first: 13 becomes 00 00 00 0D.
    for (int shift = 24; shift >= 0; shift -= 8) out += char(value >> shift & 0xFF);
}

void append_chunk(std::string& out, const char* type, const std::string& data) {
    append_big_endian(out, uint32_t(data.size()));
    // The CRC covers the type and data but not the length, so it starts after the length bytes.
    size_t begin = out.size();
    out += type;
    out += data;
    append_big_endian(out, crc32(out, begin));
}

}  // namespace

void save_png(const Pixels& pixels, const std::string& path) {
    std::string raw;  // filter byte 0, then RGB, per row
    for (LONG y = 0; y < pixels.height; ++y) {
        raw += '\0';
        // Each pixel gives red, green, then blue from its 0xRRGGBB bits, so a row is 1 + 3 × width
        // bytes.
        for (LONG x = 0; x < pixels.width; ++x)
            for (int shift = 16; shift >= 0; shift -= 8) raw += char(pixels.at(x, y) >> shift & 0xFF);
    }
    // zlib without compression: stored blocks of at most 65535 bytes and an Adler-32 check.
    std::string zlib = "\x78\x01";
    // The offset == 0 case writes one empty final block when raw is empty. For example, 100000
    // bytes give blocks of 65535 and 34465.
    for (size_t offset = 0; offset < raw.size() || offset == 0; offset += 65535) {
        size_t length = std::min<size_t>(65535, raw.size() - offset);
        // This byte is 1 only for the block that reaches the end of raw, which marks it final.
        zlib += char(offset + length == raw.size());
        // The length is written in little-endian order, then its ones' complement, as stored
        // blocks require.
        zlib += char(length & 0xFF);
        zlib += char(length >> 8);
        zlib += char(~length & 0xFF);
        zlib += char(~length >> 8 & 0xFF);
        zlib.append(raw, offset, length);
    }
    // Adler-32 starts with a at 1 and b at 0, both taken modulo 65521, and is stored as b then a,
    // big-endian.
    uint32_t a = 1, b = 0;
    for (char c : raw) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    append_big_endian(zlib, b << 16 | a);

    std::string header;
    append_big_endian(header, uint32_t(pixels.width));
    append_big_endian(header, uint32_t(pixels.height));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits per channel, RGB
    std::string png = "\x89PNG\r\n\x1a\n";
    append_chunk(png, "IHDR", header);
    append_chunk(png, "IDAT", zlib);
    append_chunk(png, "IEND", "");

    FILE* out = fopen(path.c_str(), "wb");
    // fclose is checked too, since buffered data can fail to reach the file only at close.
    bool written = out && fwrite(png.data(), 1, png.size(), out) == png.size();
    if (out) written = fclose(out) == 0 && written;
    if (!written) throw std::runtime_error("cannot write " + path);
}

void click(HWND button) {
    // Posted, because the installer handles the press for as long as its installation runs.
    PostMessageA(button, BM_CLICK, 0, 0);
}

namespace {

// The system icon `name` as it looks drawn over `background` at the size of `area`.
Pixels drawn_icon(const char* name, const RECT& area, uint32_t background) {
    // Filling with the background first makes the icon's transparent parts match the box, so a
    // comparison can be exact.
    return draw_pixels(area.right - area.left, area.bottom - area.top, [&](HDC memory) {
        HBRUSH brush = CreateSolidBrush(RGB(background >> 16, background >> 8 & 0xFF, background & 0xFF));
        RECT all{0, 0, area.right - area.left, area.bottom - area.top};
        FillRect(memory, &all, brush);
        DrawIcon(memory, 0, 0, LoadIconA(nullptr, name));
        DeleteObject(brush);
    });
}

}  // namespace

MessageIcon message_box_icon(HWND box) {
    RECT area;
    // The icon control's place on the screen; the captures below cover it.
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
    // ICON_NONE when no candidate matched within two seconds.
    return shown;
}

bool has_button(HWND box, int id) {
    HWND button = GetDlgItem(box, id);
    // A button that exists but is hidden counts as absent.
    return button && IsWindowVisible(button);
}

void press_button(HWND dialog, int id) {
    // Posts the dialog the command a clicked button would send, naming the control's handle, so
    // the driver need not wait for the box.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::string windows_path_of_unix(const std::string& unix_path) {
    // Prefixes the drive and turns the slashes around: /tmp/a becomes Z:\tmp\a.
    std::string path = "Z:" + unix_path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}
