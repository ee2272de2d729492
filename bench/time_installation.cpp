// time-installation KIND SETUP: installs SETUP as a user would and prints, on one line, the
// milliseconds from the press of its install button to the moment the window says it has
// finished, and the installer's peak working set and private bytes (committed memory of its
// own) at that moment.
// KIND is `caskerel` (the button reads "Completed") or `nsis` (a directory page, then the
// install page, whose status line reads "Completed").
//
// While it installs, the installer is only watched: its window texts are read from Wine's
// server-side copy, so its own thread never waits for us. Its memory is read once it has
// finished.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/milliseconds.h"
#include "tests/support/windows_driver/driver.h"

namespace {

constexpr DWORD WINDOW_TIMEOUT_MS = 30000;
constexpr DWORD INSTALLATION_TIMEOUT_MS = 600000;
// Fine enough for installations of a second or more, rare enough to cost the machine nothing.
constexpr DWORD POLL_MS = 2;

struct Measurement {
    double milliseconds;
    SIZE_T peak_working_set, private_bytes;
};

// The memory committed for the process alone. GetProcessMemoryInfo's PrivateUsage would say
// this on Windows, but Wine fills it with the swap space in use.
SIZE_T private_bytes(HANDLE process) {
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION region;
    for (const char* at = nullptr; VirtualQueryEx(process, at, &region, sizeof region) == sizeof region;
         at = static_cast<const char*>(region.BaseAddress) + region.RegionSize)
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
    return total;
}

// Presses `button` and waits, polling, until `finished` says yes; then reads the memory.
template <typename Finished>
Measurement time_from_press(const Program& program, HWND button, Finished finished) {
    double pressed = now_ms();
    click(button);
    if (!wait_until(finished, INSTALLATION_TIMEOUT_MS, POLL_MS))
        throw std::runtime_error("the installation did not finish");
    double elapsed = now_ms() - pressed;
    PROCESS_MEMORY_COUNTERS memory{};
    if (!GetProcessMemoryInfo(program.process, &memory, sizeof memory))
        throw std::runtime_error("no memory counters for the installer");
    return {elapsed, memory.PeakWorkingSetSize, private_bytes(program.process)};
}

Measurement time_caskerel(Program& program) {
    HWND window = wait_for_window(program.id, "MainWin", "Tarrowmere Caskerel", WINDOW_TIMEOUT_MS);
    if (!window) throw std::runtime_error("no installer window");
    HWND button = wait_for_button(window, "Install", WINDOW_TIMEOUT_MS);
    if (!button) throw std::runtime_error("no Install button");
    Measurement measured = time_from_press(program, button, [&] { return window_text(button) == "Completed"; });
    click(button);
    HWND box = nullptr;
    wait_until([&] { return (box = wait_for_window(program.id, "#32770", "Notice", 0)) != nullptr; },
               WINDOW_TIMEOUT_MS);
    if (!box) throw std::runtime_error("no closing message");
    press_button(box, IDOK);
    return measured;
}

// NSIS's window: an outer dialog with the buttons and, inside it, one dialog per page.
constexpr int NSIS_NEXT_BUTTON = IDOK;
constexpr int NSIS_PROGRESS_BAR = 1004;  // only on the install page
constexpr int NSIS_STATUS_TEXT = 1006;

// The child dialog of `outer` that holds a control with identifier `id`.
HWND page_with(HWND outer, int id) {
    for (HWND page = FindWindowExA(outer, nullptr, "#32770", nullptr); page;
         page = FindWindowExA(outer, page, "#32770", nullptr))
        if (GetDlgItem(page, id) && IsWindowVisible(page)) return page;
    return nullptr;
}

Measurement time_nsis(Program& program) {
    // Its title names the page.
    HWND outer = wait_for_window(program.id, "#32770", nullptr, WINDOW_TIMEOUT_MS);
    if (!outer) throw std::runtime_error("no installer window");
    HWND next = GetDlgItem(outer, NSIS_NEXT_BUTTON);
    if (!wait_until([&] { return window_text(next) == "&Install"; }, WINDOW_TIMEOUT_MS))
        throw std::runtime_error("no Install button");
    HWND status = nullptr;
    Measurement measured = time_from_press(program, next, [&] {
        if (!status) {
            HWND page = page_with(outer, NSIS_PROGRESS_BAR);
            if (!page) return false;
            status = GetDlgItem(page, NSIS_STATUS_TEXT);
        }
        return window_text(status) == "Completed";
    });
    // The last page's button reads "Close" once it may be pressed.
    wait_until([&] { return IsWindowEnabled(next) != FALSE; }, WINDOW_TIMEOUT_MS);
    click(next);
    return measured;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string kind = argc == 3 ? argv[1] : "";
    if (kind != "caskerel" && kind != "nsis") {
        fprintf(stderr, "usage: time-installation caskerel|nsis SETUP\n");
        return 1;
    }
    const std::string setup = argv[2];
    try {
        Program program = start_program(setup, "", std::filesystem::path(setup).parent_path().string());
        Measurement measured = kind == "caskerel" ? time_caskerel(program) : time_nsis(program);
        DWORD status = wait_for_exit(program, WINDOW_TIMEOUT_MS);
        if (status != 0) throw std::runtime_error("the installer ended with status " + std::to_string(status));
        printf("%.1f %llu %llu\n", measured.milliseconds, static_cast<unsigned long long>(measured.peak_working_set),
               static_cast<unsigned long long>(measured.private_bytes));
    } catch (const std::exception& error) {
        fprintf(stderr, "time-installation: %s\n", error.what());
        return 1;
    }
    return 0;
}
