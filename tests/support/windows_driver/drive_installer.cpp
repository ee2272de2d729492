// drive-installer SETUP [PICTURES]: installs SETUP as a user would (Install, Completed, and No
// to the offer to start the product) and prints what was installed: the tree, the shortcuts and
// the uninstall log; or, when the installer refuses to start with a "Setup" message, that
// message and its exit status. With PICTURES, a folder, it asks for pictures of the window as the screen
// shows it before, during and after the installation (see request_picture).
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "package/reader.h"
#include "package/stub_image.h"
#include "package/uninstall_log_format.h"
#include "tests/support/windows_driver/driver.h"
#include "tests/support/installer_file.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD TIMEOUT_MS = 120000;

bool read_install_dir(const std::string& setup, std::string& install_dir) {
    FILE* file = fopen(setup.c_str(), "rb");
    if (!file) return false;
    std::optional<StubImage> image = read_stub_image(file);
    fclose(file);
    PackageStream stream;
    uint32_t package_total;
    static PackageHead head;
    bool opened = image && open_package_file(stream, setup.c_str(), image->package_offset, package_total) ==
                               PACKAGE_OPENED &&
                  read_package_head(stream, head) == PACKAGE_OPENED;
    if (opened) install_dir = head.header.install_dir;
    close_package(stream);
    if (!install_dir.empty() && install_dir.back() == '\\') install_dir.pop_back();
    return opened;
}

// Whether the client area shows the progress bar with the fill a third of the way along row 55
// or more, but not all of it. The button was greyed and relabelled before the bar was first
// drawn, so it shows "Installing..." by then.
bool shows_bar_part_filled(const Pixels& pixels) {
    return shows_progress_bar(pixels) && is_dark(pixels.at(32 + (pixels.width - 63) / 3, 55)) &&
           !is_dark(pixels.at(pixels.width - 32, 55));
}

// Whether the window stands still on the screen: drawing reaches it a moment after it is made.
bool settled(HWND window) {
    Pixels before = capture_client(window);
    Sleep(200);
    return capture_client(window).rgb == before.rgb;
}

// Asks whoever started us for a picture of the screen: writes PICTURES\NAME.request with the
// window's place on the screen (left, top, width, height) and waits until that file is gone.
// The picture is the screen's, taken from outside Wine, so it is what a user sees.
void request_picture(const std::string& pictures, const char* name, HWND window) {
    RECT area;
    GetWindowRect(window, &area);
    std::string request = pictures + "\\" + name + ".request", unfinished = request + ".new";
    write_file(unfinished, std::to_string(area.left) + " " + std::to_string(area.top) + " " +
                               std::to_string(area.right - area.left) + " " + std::to_string(area.bottom - area.top) +
                               "\n");
    MoveFileExA(unfinished.c_str(), request.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!wait_until([&] { return GetFileAttributesA(request.c_str()) == INVALID_FILE_ATTRIBUTES; }, TIMEOUT_MS))
        throw std::runtime_error(std::string("nobody took the picture ") + name);
}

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
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: drive-installer SETUP [PICTURES]\n");
        return 1;
    }
    const std::string setup = argv[1], pictures = argc == 3 ? argv[2] : "";
    std::string install_dir;
    if (!read_install_dir(setup, install_dir)) {
        fprintf(stderr, "drive-installer: %s: not an installer\n", setup.c_str());
        return 1;
    }
    CoInitialize(nullptr);
    try {
        Program program = start_program(setup, "", fs::path(setup).parent_path().string());
        HWND window = nullptr, refusal = nullptr;
        wait_until(
            [&] {
                window = wait_for_window(program.id, "MainWin", "Tarrowmere Caskerel", 0);
                return window || (refusal = wait_for_window(program.id, "#32770", "Setup", 0));
            },
            TIMEOUT_MS);
        if (refusal) {  // the installer refuses before its window opens
            printf("%s box: %s\n", window_text(refusal).c_str(), message_box_text(refusal).c_str());
            press_button(refusal, IDOK);
            printf("Installer exit status: %lu\n", wait_for_exit(program, TIMEOUT_MS));
            CoUninitialize();
            return 0;
        }
        HWND button = window ? wait_for_button(window, "Install", TIMEOUT_MS) : nullptr;
        if (!button) throw std::runtime_error("the installer window did not appear");
        if (!pictures.empty()) {
            wait_until([&] { return settled(window); }, TIMEOUT_MS);
            request_picture(pictures, "before", window);
        }
        printf("Pressing \"Install\"\n");
        click(button);
        if (!pictures.empty()) {
            // Only watched from here: the installer runs at its own pace.
            bool caught = false;
            wait_until(
                [&] {
                    std::string text = window_text(button);
                    Pixels pixels = capture_client(window);
                    caught = text == "Installing..." && shows_bar_part_filled(pixels);
                    return caught || text == "Completed";
                },
                TIMEOUT_MS);
            if (caught)
                request_picture(pictures, "during", window);
            else
                printf("The installation was too quick for a picture during it\n");
        }
        if (!wait_for_button(window, "Completed", TIMEOUT_MS))
            throw std::runtime_error("the installation did not complete");
        if (!pictures.empty()) {
            wait_until([&] { return settled(window); }, TIMEOUT_MS);
            request_picture(pictures, "after", window);
        }
        printf("Pressing \"Completed\"\n");
        click(button);
        HWND box = nullptr;
        wait_until(
            [&] {
                box = wait_for_window(program.id, "#32770", "Notice", 0);
                return box || (box = wait_for_window(program.id, "#32770", "Setup", 0));
            },
            TIMEOUT_MS);
        if (!box) throw std::runtime_error("no closing message");
        printf("%s box: %s\n", window_text(box).c_str(), message_box_text(box).c_str());
        press_button(box, has_button(box, IDNO) ? IDNO : IDOK);
        printf("Installer exit status: %lu\n", wait_for_exit(program, TIMEOUT_MS));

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
