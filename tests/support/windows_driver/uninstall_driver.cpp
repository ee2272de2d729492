/*
 * Runs an uninstaller and plays the user. It answers each message box once and watches for the
 * installer-style window with its progress bar. It keeps polling until the started process has
 * exited, no staged copy is running and no message box is left. Boxes and the window are searched
 * in every process, not only the started one.
 */
#include "tests/support/windows_driver/uninstall_driver.h"

#include <tlhelp32.h>

#include <set>
#include <stdexcept>

#include "uninstaller/self_removal.h"

namespace {

constexpr DWORD TIMEOUT_MS = 120000;

bool stage_is_running() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 process{};
    process.dwSize = sizeof process;
    bool running = false;
    // Matches each process's executable name against STAGE_COPY_PREFIX, ignoring case; the scan
    // stops at the first match.
    for (BOOL more = Process32First(snapshot, &process); more && !running; more = Process32Next(snapshot, &process))
        running = _strnicmp(process.szExeFile, STAGE_COPY_PREFIX, sizeof STAGE_COPY_PREFIX - 1) == 0;
    CloseHandle(snapshot);
    return running;
}

HWND find_message_box() {
    // A single look, which prefers a Notice box over a Setup box.
    HWND box = wait_for_window(ANY_PROCESS, "#32770", "Notice", 0);
    return box ? box : wait_for_window(ANY_PROCESS, "#32770", "Setup", 0);
}

}  // namespace

UninstallRun run_uninstaller(const std::string& program, const std::string& arguments, bool yes,
                             const std::string& picture) {
    // Not in the installation folder: a current directory there would keep the folder.
    return watch_uninstallation(start_program(program, arguments, "C:\\"), yes, picture);
}

UninstallRun watch_uninstallation(Program started, bool yes, const std::string& picture) {
    UninstallRun run;
    std::set<HWND> answered;
    DWORD status = STILL_ACTIVE;
    for (DWORD start = GetTickCount();; Sleep(2)) {
        if (GetTickCount() - start > TIMEOUT_MS) {
            // A zero wait ends the process and closes its handle before the exception.
            wait_for_exit(started, 0);
            throw std::runtime_error("the uninstallation did not end");
        }
        HWND box = find_message_box();
        // A box stays on screen until the posted press is handled, so the set keeps it from being
        // recorded and answered twice.
        if (box && answered.insert(box).second) {
            run.messages.push_back({window_text(box), message_box_text(box)});
            // A box without a Yes button is acknowledged with OK; otherwise yes picks Yes or No.
            press_button(box, !has_button(box, IDYES) ? IDOK : yes ? IDYES : IDNO);
        }
        if (!run.window_seen) {
            HWND window = wait_for_window(ANY_PROCESS, "MainWin", "Tarrowmere Caskerel", 0);
            Pixels pixels;
            // The first capture that shows the bar is saved, and the window is not looked for
            // again.
            if (window && shows_progress_bar(pixels = capture_client(window))) {
                if (!picture.empty()) save_png(pixels, picture);
                run.window_seen = true;
            }
        }
        if (status == STILL_ACTIVE && WaitForSingleObject(started.process, 0) == WAIT_OBJECT_0)
            GetExitCodeProcess(started.process, &status);
        // All three conditions must hold at once, so a box or staged copy left after exit keeps
        // the loop going.
        if (status != STILL_ACTIVE && !stage_is_running() && !find_message_box()) break;
    }
    CloseHandle(started.process);
    run.status = status;
    return run;
}
