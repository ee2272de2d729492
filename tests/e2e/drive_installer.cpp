// drive-installer SETUP SCREENSHOT: installs SETUP as a user would (Install, Completed, and
// No to the offer to start the product), saves a picture of the window taken during the
// installation, and prints what was installed: the tree, the shortcuts and the uninstall log.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "install/uninstall_log_format.h"
#include "package/reader.h"
#include "package/stub_image.h"
#include "tests/e2e/driver.h"
#include "tests/support/installer_file.h"

namespace {

namespace fs = std::filesystem;

// The bound for every wait below: the window, each button, the screenshot loop, the closing box
// and the exit. At 120000 ms that is two minutes each.
constexpr DWORD TIMEOUT_MS = 120000;

// Finds the package the way the stub does, from the offset in the stub image, and takes the
// install folder from its header. It returns false when the file cannot be opened, holds no stub
// image, or its package or head cannot be read; install_dir is set only when all of these succeed.
// One trailing backslash is dropped, so "T:\Orbit\" becomes "T:\Orbit", and the log path built
// later gets a single separator.
bool read_install_dir(const std::string& setup, std::string& install_dir) {
    FILE* file = fopen(setup.c_str(), "rb");
    if (!file) return false;
    std::optional<StubImage> image = read_stub_image(file);
    fclose(file);
    PackageStream stream;
    uint32_t package_total;
    PackageHeader header{};
    int32_t shortcut_count;
    // Static, so the table of MAX_SHORTCUTS entries does not sit on the stack.
    static ShortcutEntry shortcut_table[MAX_SHORTCUTS];
    // Short-circuit order: the package is opened only when the image was read, and its head is
    // read only when the package opened.
    bool opened = image && open_package_file(stream, setup.c_str(), image->package_offset, package_total) ==
                               PACKAGE_OPENED &&
                  read_package_head(stream, header, shortcut_count, shortcut_table) == PACKAGE_OPENED;
    if (opened) install_dir = header.install_dir;
    close_package(stream);
    if (!install_dir.empty() && install_dir.back() == '\\') install_dir.pop_back();
    return opened;
}

// Polls for a child button whose caption is exactly `text`; the installer's one button reads
// "Install", "Installing..." and "Completed" in turn. The result is null when the timeout passes.
HWND wait_for_button(HWND window, const char* text) {
    HWND button = nullptr;
    wait_until([&] { return (button = FindWindowExA(window, nullptr, "Button", text)) != nullptr; }, TIMEOUT_MS);
    return button;
}

// Whether it shows the button too (its dark lower edge).
bool shows_button(const Pixels& pixels) { return is_dark(pixels.at(pixels.width / 2, pixels.height - 11)); }

// Catches the installation in the act. What the installer draws reaches the screen a moment
// later, so its thread runs in short steps and is held for each look; the best picture is
// one with the bar and the button, the next best one with the bar alone.
bool screenshot_during_installation(HWND window, HWND button, const std::string& path) {
    // The handle is opened with suspend and resume rights only, for the thread that owns the
    // installer window.
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(window, nullptr));
    bool caught = false, complete = false;
    // The loop ends when a picture shows both the bar and the button, when the button reads
    // "Completed", or when the timeout passes.
    for (DWORD start = GetTickCount(); !complete && GetTickCount() - start < TIMEOUT_MS;) {
        // The installer stays held while its caption is read and its client area is captured, so
        // both describe the same moment.
        SuspendThread(thread);
        std::string text = window_text(button);
        // Pictures are taken only while the installation runs. Each one that shows the bar
        // overwrites the file, so the last such picture is what remains.
        if (text == "Installing...") {
            Pixels pixels = capture_client(window);
            if (shows_progress_bar(pixels)) {
                save_png(pixels, path);
                caught = true;
                complete = shows_button(pixels);
            }
        }
        ResumeThread(thread);
        // Checked after the thread resumes: reaching "Completed" ends the loop even when no
        // picture was caught.
        complete |= text == "Completed";
        // Lets the installer run a short step before the next look.
        Sleep(1);
    }
    CloseHandle(thread);
    return caught;
}

// Depth 0 is indented two spaces and each level adds two more. Folders end in a backslash, and
// files give their size after a 32-character name column.
void print_tree(const fs::path& top) {
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
        std::string indent(size_t(2 * (it.depth() + 1)), ' ');
        if (it->is_directory())
            printf("%s%s\\\n", indent.c_str(), it->path().filename().string().c_str());
        else
            printf("%s%-32s %10llu bytes\n", indent.c_str(), it->path().filename().string().c_str(),
                   static_cast<unsigned long long>(it->file_size()));
    }
}

void print_link(const std::string& path) {
    LinkFields link = read_shell_link(path);
    printf("  %s\n    -> %s %s\n    in %s: \"%s\"\n", path.c_str(), link.target_path.c_str(), link.arguments.c_str(),
           link.working_dir.c_str(), link.description.c_str());
}

// read_log_entry advances `at` past each entry, and the walk stops at the first result other than
// LOG_ENTRY_READ. Entries print in file order, and the header calls that order newest first. Only
// .lnk paths logged as LOG_FILE are kept, to be read as shortcuts after the log.
void print_log(const std::string& log_path) {
    std::string log = read_file(log_path);
    std::vector<std::string> links;
    printf("\nUninstall log %s, newest first:\n", log_path.c_str());
    LogFileEntry entry;
    for (size_t at = 0; read_log_entry(reinterpret_cast<const unsigned char*>(log.data()), log.size(), at, entry) ==
                        LOG_ENTRY_READ;) {
        std::string path(entry.path, entry.length);
        printf("  %-12s %s\n", log_kind_name(entry.kind), path.c_str());
        if (entry.kind == LOG_FILE && path.ends_with(".lnk")) links.push_back(path);
    }
    printf("\nShortcuts:\n");
    for (const std::string& link : links) print_link(link);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: drive-installer SETUP SCREENSHOT\n");
        return 1;
    }
    const std::string setup = argv[1], screenshot = argv[2];
    std::string install_dir;
    // A file that is not an installer is refused before any process is started.
    if (!read_install_dir(setup, install_dir)) {
        fprintf(stderr, "drive-installer: %s: not an installer\n", setup.c_str());
        return 1;
    }
    CoInitialize(nullptr);
    try {
        // The installer starts with no arguments, in its own folder as working directory.
        Program program = start_program(setup, "", fs::path(setup).parent_path().string());
        HWND window = wait_for_window(program.id, "MainWin", "Tarrowmere Caskerel", TIMEOUT_MS);
        HWND button = window ? wait_for_button(window, "Install") : nullptr;
        if (!button) throw std::runtime_error("the installer window did not appear");
        printf("Pressing \"Install\"\n");
        // The measured time runs from the click to "Completed", so it includes the screenshot
        // loop.
        DWORD pressed = GetTickCount();
        click(button);
        bool caught = screenshot_during_installation(window, button, screenshot);
        if (!wait_for_button(window, "Completed")) throw std::runtime_error("the installation did not complete");
        printf("Installation took %lu ms\n", GetTickCount() - pressed);
        // Without a caught picture, the finished window stands in for it, and the summary below
        // says so.
        if (!caught) save_png(capture_client(window), screenshot);
        printf("Pressing \"Completed\"\n");
        // The second press on the same button ends the installer's message loop; a closing message
        // follows.
        click(button);
        HWND box = nullptr;
        // The closing box is a dialog (#32770) titled either "Notice" or "Setup". Each lookup uses
        // timeout 0, so the outer wait_until does the polling.
        wait_until(
            [&] {
                box = wait_for_window(program.id, "#32770", "Notice", 0);
                return box || (box = wait_for_window(program.id, "#32770", "Setup", 0));
            },
            TIMEOUT_MS);
        if (!box) throw std::runtime_error("no closing message");
        printf("%s box: %s\n", window_text(box).c_str(), message_box_text(box).c_str());
        // No declines when the box offers a choice; a box with only OK is dismissed with OK.
        press_button(box, has_button(box, IDNO) ? IDNO : IDOK);
        // On timeout the process is killed and the status printed is STILL_ACTIVE.
        printf("Installer exit status: %lu\n", wait_for_exit(program, TIMEOUT_MS));
        printf("Window during the installation: %s%s\n", screenshot.c_str(),
               caught ? "" : " (the installation was too quick to catch; this is the finished window)");

        printf("\nInstalled in %s:\n", install_dir.c_str());
        print_tree(install_dir);
        print_log(install_dir + "\\__uninst.dat");
    } catch (const std::exception& error) {
        fprintf(stderr, "drive-installer: %s\n", error.what());
        return 1;
    }
    CoUninitialize();
    return 0;
}
