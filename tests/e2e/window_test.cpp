// The installer as a user meets it: the window, the button, the progress bar, the closing
// message, and the program that it offers to start.
#include <algorithm>
#include <filesystem>
#include <functional>

#include "tests/e2e/installer_test.h"

namespace {

constexpr char TITLE[] = "Tarrowmere Caskerel";

int dark_pixels(const Pixels& pixels, LONG left, LONG top, LONG right, LONG bottom) {
    int count = 0;
    for (LONG y = top; y < bottom; ++y)
        for (LONG x = left; x < right; ++x) count += is_dark(pixels.at(x, y));
    return count;
}

// The length of the filled part of the bar: dark pixels along row 55 from column 32.
LONG fill_width(const Pixels& pixels) {
    LONG x = 32;
    while (x < pixels.width && is_dark(pixels.at(x, 55))) ++x;
    return x - 32;
}

// Whether the window shows `text` at (x, y) exactly as the same text in the same font (the
// window's default, the system font) comes out when this test draws it on the window's
// background: a typo or another string changes the pixels.
bool shows_text(const Pixels& pixels, const std::string& text, int x, int y) {
    SIZE extent{};
    Pixels drawn = draw_pixels(pixels.width, pixels.height, [&](HDC memory) {
        HGDIOBJ previous_font = SelectObject(memory, GetStockObject(SYSTEM_FONT));
        RECT all{0, 0, pixels.width, pixels.height};
        FillRect(memory, &all, GetSysColorBrush(COLOR_BTNFACE));
        SetBkMode(memory, TRANSPARENT);
        TextOutA(memory, x, y, text.c_str(), int(text.size()));
        GetTextExtentPoint32A(memory, text.c_str(), int(text.size()), &extent);
        SelectObject(memory, previous_font);
    });
    // The text's own box, cut by the window's edge as the window cuts it.
    for (LONG row = y; row < y + extent.cy && row < pixels.height; ++row)
        for (LONG column = x; column < x + extent.cx && column < pixels.width; ++column)
            if (pixels.at(column, row) != drawn.at(column, row)) return false;
    return true;
}

bool heading_and_rule_drawn(const Pixels& pixels, const std::string& heading = "Orbit") {
    const LONG right = pixels.width;
    return shows_text(pixels, heading, 10, 10) && dark_pixels(pixels, 8, 30, right - 8, 31) == right - 16 &&
           !is_dark(pixels.at(7, 30)) && !is_dark(pixels.at(right - 8, 30));
}

bool prompt_drawn(const Pixels& pixels) { return shows_text(pixels, "Press install to continue", 68, 48); }

bool bar_outline_drawn(const Pixels& pixels) {
    const LONG right = pixels.width - 30;
    return dark_pixels(pixels, 30, 50, 31, 61) == 11 && dark_pixels(pixels, right, 50, right + 1, 61) == 11 &&
           dark_pixels(pixels, 30, 50, right + 1, 51) == right - 29 &&
           dark_pixels(pixels, 30, 60, right + 1, 61) == right - 29;
}

// Nothing at column 30 where the outline would stand.
bool no_bar(const Pixels& pixels) { return dark_pixels(pixels, 30, 50, 31, 61) == 0; }

class WindowTest : public InstallerTest {
protected:
    void SetUp() override {
        InstallerTest::SetUp();
        install_dir = scratch + "\\Orbit";
    }

    void TearDown() override {
        if (program.process) wait_for_exit(program, 0);
    }

    PackageContent orbit(const std::string& run_command = "") const {
        return package({"Orbit", install_dir, run_command, "", ""}, {}, [](PackageWriter& w) {
            w.file("orbit.txt", "orbit");
            w.directory("docs");
            w.file("guide.txt", "guide");
            w.parent();
        });
    }

    // Starts the installer and waits for its window and button, which comes a moment later.
    void start(const std::string& setup, const std::string& arguments = "") {
        program = start_program(setup, arguments, scratch);
        window = wait_for_window(program.id, "MainWin", TITLE);
        ASSERT_NE(window, nullptr) << "no installer window";
        wait_until([&] { return (button = FindWindowExA(window, nullptr, "Button", "Install")) != nullptr; }, 5000);
        ASSERT_NE(button, nullptr) << "no Install button";
    }

    bool wait_for_button(const std::string& text, DWORD timeout_ms = 30000) const {
        return wait_until([&] { return window_text(button) == text; }, timeout_ms);
    }

    // The installer's client area once it shows what `settled` looks for, or as it stands
    // after some seconds: drawing reaches the screen a moment after it is made.
    Pixels client_once(const std::function<bool(const Pixels&)>& settled) const {
        Pixels pixels;
        wait_until([&] { return settled(pixels = capture_client(window)); }, 5000);
        return pixels;
    }

    Pixels client_with_prompt() const {
        return client_once([](const Pixels& p) { return heading_and_rule_drawn(p) && prompt_drawn(p); });
    }

    HWND wait_for_notice() const { return wait_for_window(program.id, "#32770", "Notice"); }

    // Presses "Install", waits for "Completed" and presses it.
    void install_and_complete() {
        click(button);
        ASSERT_TRUE(wait_for_button("Completed"));
        click(button);
    }

    std::string started_marker() const { return install_dir + "\\started.txt"; }

    // A command that proves it ran, once per run, in its working directory.
    std::string marker_command() const { return "cmd.exe /c cd >> started.txt"; }

    std::string wait_for_marker() const {
        if (!wait_until([&] { return std::filesystem::exists(started_marker()); }, 15000)) return "(never started)";
        Sleep(200);  // for cmd to finish its line
        return read_file(started_marker());
    }

    std::string install_dir;
    Program program;
    HWND window = nullptr;
    HWND button = nullptr;
};

TEST_F(WindowTest, WaitsCentredWithHeadingRulePromptAndButton) {
    ASSERT_NO_FATAL_FAILURE(start(make_installer(orbit())));

    RECT outer, desktop;
    GetWindowRect(window, &outer);
    GetWindowRect(GetDesktopWindow(), &desktop);
    EXPECT_EQ(outer.right - outer.left, 300);
    EXPECT_EQ(outer.bottom - outer.top, 140);
    EXPECT_EQ(outer.left, desktop.right / 2 - 150);
    EXPECT_EQ(outer.top, desktop.bottom / 2 - 70);
    // A title bar with a system menu, a minimise box and a close box; no sizing border, no
    // maximise box: the user cannot resize it.
    LONG style = GetWindowLongA(window, GWL_STYLE);
    EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    EXPECT_EQ(style & (WS_THICKFRAME | WS_MAXIMIZEBOX), 0);
    EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_APPWINDOW);

    RECT client, button_area;
    GetClientRect(window, &client);
    GetWindowRect(button, &button_area);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&button_area), 2);
    EXPECT_EQ(button_area.left, client.right / 2 - 60);
    EXPECT_EQ(button_area.top, client.bottom - 35);
    EXPECT_EQ(button_area.right - button_area.left, 120);
    EXPECT_EQ(button_area.bottom - button_area.top, 25);
    EXPECT_EQ(window_text(button), "Install");
    EXPECT_TRUE(IsWindowEnabled(button));

    Pixels pixels = client_with_prompt();
    EXPECT_TRUE(heading_and_rule_drawn(pixels));
    EXPECT_TRUE(prompt_drawn(pixels));
    EXPECT_TRUE(no_bar(pixels));

    // Restored from the taskbar, it is painted the same way.
    PostMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(wait_until([&] { return IsIconic(window) != FALSE; }, 5000));
    PostMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    pixels = client_with_prompt();
    EXPECT_TRUE(heading_and_rule_drawn(pixels));
    EXPECT_TRUE(prompt_drawn(pixels));
    EXPECT_TRUE(no_bar(pixels));
}

TEST_F(WindowTest, ClosingBeforeInstallingLeavesNothing) {
    std::string setup = make_installer(orbit(marker_command()));
    ASSERT_NO_FATAL_FAILURE(start(setup, "/S /D=C:\\Elsewhere"));
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    // A message box would hold the process until someone answered it.
    EXPECT_EQ(wait_for_exit(program, 5000), 0u);
    EXPECT_FALSE(std::filesystem::exists(install_dir));
    EXPECT_FALSE(std::filesystem::exists("C:\\Elsewhere"));
    // The package file was closed: it can go at once.
    EXPECT_TRUE(std::filesystem::remove(setup));
}

TEST_F(WindowTest, ProgressBarGrowsToItsEndWhileTheButtonWaits) {
    const uint32_t size = 24 << 20;
    ASSERT_NO_FATAL_FAILURE(start(make_installer(package(orbit_header(install_dir), {},
                                 [&](PackageWriter& w) { w.file("big.bin", incompressible_bytes(size)); }),
                         size)));
    click(button);
    ASSERT_TRUE(wait_for_button("Installing..."));

    // Drawing reaches the screen a moment after it is made, so the first frames may still
    // show the prompt; once the outline is there it stays, and the fill only grows.
    std::vector<LONG> fills;
    std::vector<bool> enabled_while_installing;
    while (window_text(button) == "Installing...") {
        enabled_while_installing.push_back(IsWindowEnabled(button));
        Pixels pixels = capture_client(window);
        if (window_text(button) != "Installing...") break;
        if (bar_outline_drawn(pixels)) {
            EXPECT_EQ(dark_pixels(pixels, 31, 51, pixels.width - 30, 52), 0) << "the prompt was not wiped";
            fills.push_back(fill_width(pixels));
        } else {
            EXPECT_TRUE(fills.empty()) << "the outline went away";
        }
        Sleep(50);
    }
    EXPECT_EQ(window_text(button), "Completed");
    // The finish enables the button just before it relabels it, so the last look may have
    // fallen between the two.
    if (!enabled_while_installing.empty()) enabled_while_installing.pop_back();
    EXPECT_TRUE(std::none_of(enabled_while_installing.begin(), enabled_while_installing.end(), [](bool e) { return e; }));
    ASSERT_GE(fills.size(), 3u) << "the installation was too short to watch";
    EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end()));
    RECT client;
    GetClientRect(window, &client);
    const LONG full = client.right - 63;
    EXPECT_TRUE(std::any_of(fills.begin(), fills.end(), [&](LONG fill) { return fill > 0 && fill < full; }))
        << "no partly filled bar was seen";

    EXPECT_TRUE(IsWindowEnabled(button));
    Pixels done = capture_client(window);
    const LONG client_width = done.width;
    EXPECT_TRUE(bar_outline_drawn(done));
    EXPECT_EQ(fill_width(done), client_width - 63);
    EXPECT_EQ(dark_pixels(done, 32, 52, client_width - 31, 59), 7 * (client_width - 63));
    EXPECT_EQ(dark_pixels(done, 31, 51, client_width - 30, 52), 0);  // the one-pixel gap above
    EXPECT_EQ(dark_pixels(done, 31, 59, client_width - 30, 60), 0);  // and below
    EXPECT_FALSE(is_dark(done.at(31, 55)));
    EXPECT_FALSE(is_dark(done.at(client_width - 31, 55)));

    click(button);
    HWND box = wait_for_notice();
    ASSERT_NE(box, nullptr);
    press_button(box, IDOK);
    EXPECT_EQ(wait_for_exit(program), 0u);
    EXPECT_EQ(std::filesystem::file_size(install_dir + "\\big.bin"), size);
}

TEST_F(WindowTest, RestoredAfterTheInstallationItShowsTheFullBar) {
    const std::string data(100000, 'd');
    ASSERT_NO_FATAL_FAILURE(start(make_installer(
        package(orbit_header(install_dir), {}, [&](PackageWriter& w) { w.file("data.bin", data); }),
        uint32_t(data.size()))));
    click(button);
    ASSERT_TRUE(wait_for_button("Completed"));
    PostMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(wait_until([&] { return IsIconic(window) != FALSE; }, 5000));
    PostMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    Pixels pixels = client_once([](const Pixels& p) { return bar_outline_drawn(p) && fill_width(p) == p.width - 63; });
    EXPECT_TRUE(heading_and_rule_drawn(pixels));
    EXPECT_TRUE(bar_outline_drawn(pixels));
    EXPECT_EQ(fill_width(pixels), pixels.width - 63);
}

TEST_F(WindowTest, InstallerFileIsHeldOpenUntilTheLoopEnds) {
    // While the package is open the file cannot be renamed (it is open without sharing
    // deletion); once it is closed, before the closing message, it can.
    std::string setup = make_installer(orbit());
    std::string moved = scratch + "\\moved.exe";
    ASSERT_NO_FATAL_FAILURE(start(setup));
    EXPECT_FALSE(MoveFileA(setup.c_str(), moved.c_str()));
    click(button);
    ASSERT_TRUE(wait_for_button("Completed"));
    EXPECT_FALSE(MoveFileA(setup.c_str(), moved.c_str()));
    click(button);
    HWND box = wait_for_notice();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(MoveFileA(setup.c_str(), moved.c_str()));
    press_button(box, IDOK);
    EXPECT_EQ(wait_for_exit(program), 0u);
}

TEST_F(WindowTest, StatementWhenThereIsNothingToRun) {
    for (const std::string& given_dir : {install_dir, install_dir + "\\"}) {
        SCOPED_TRACE(given_dir);
        std::filesystem::remove_all(install_dir);
        ASSERT_NO_FATAL_FAILURE(start(make_installer(package(orbit_header(given_dir), {}, [](PackageWriter& w) { w.file("a", "a"); }))));
        ASSERT_NO_FATAL_FAILURE(install_and_complete());
        HWND box = wait_for_notice();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(message_box_text(box), "`Orbit' has been installed at `" + install_dir + "'");
        EXPECT_EQ(message_box_icon(box), ICON_INFORMATION);
        EXPECT_TRUE(has_button(box, IDOK));
        EXPECT_FALSE(has_button(box, IDNO));
        EXPECT_EQ(GetWindow(box, GW_OWNER), window);
        EXPECT_TRUE(IsWindow(window));
        press_button(box, IDOK);
        EXPECT_EQ(wait_for_exit(program), 0u);
        EXPECT_EQ(read_file(install_dir + "\\a"), "a");
    }
}

TEST_F(WindowTest, QuestionAnsweredYesStartsTheCommandOnceInInstallDir) {
    // Arguments on the installer's command line change nothing.
    ASSERT_NO_FATAL_FAILURE(start(make_installer(orbit(marker_command())), "/S /D=C:\\Elsewhere"));
    ASSERT_NO_FATAL_FAILURE(install_and_complete());
    HWND box = wait_for_notice();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(message_box_text(box),
              "`Orbit' has been installed at `" + install_dir + "'. Do you want to run it now?");
    EXPECT_EQ(message_box_icon(box), ICON_QUESTION);
    EXPECT_TRUE(has_button(box, IDYES));
    EXPECT_TRUE(has_button(box, IDNO));
    press_button(box, IDYES);
    EXPECT_EQ(wait_for_exit(program), 0u);
    EXPECT_EQ(wait_for_marker(), install_dir + "\r\n");
    EXPECT_FALSE(std::filesystem::exists("C:\\Elsewhere"));
}

// A Downloads folder holds other people's files: a program there named like the one that
// run_command names must not run, with the installer's rights or any.
TEST_F(WindowTest, TheCommandsProgramIsNeverTakenFromBesideTheInstaller) {
    for (const char* name : {"cmd.exe", "orbit-tool.exe"})
        CopyFileA(planted_program_path().c_str(), (scratch + "\\" + name).c_str(), FALSE);

    ASSERT_NO_FATAL_FAILURE(start(make_installer(orbit(marker_command()))));
    ASSERT_NO_FATAL_FAILURE(install_and_complete());
    HWND box = wait_for_notice();
    ASSERT_NE(box, nullptr);
    press_button(box, IDYES);
    EXPECT_EQ(wait_for_exit(program), 0u);
    EXPECT_EQ(wait_for_marker(), install_dir + "\r\n");  // the system's cmd.exe, in install_dir
    EXPECT_FALSE(std::filesystem::exists(scratch + "\\cmd.exe.ran"));

    // Found nowhere but beside the installer: nothing starts, and the user is told.
    ASSERT_NO_FATAL_FAILURE(start(make_installer(orbit("orbit-tool.exe --check"))));
    ASSERT_NO_FATAL_FAILURE(install_and_complete());
    ASSERT_NE(box = wait_for_notice(), nullptr);
    press_button(box, IDYES);
    HWND error = wait_for_window(program.id, "#32770", "Setup");
    ASSERT_NE(error, nullptr);
    char system[MAX_PATH], windows[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    GetSystemWindowsDirectoryA(windows, MAX_PATH);
    EXPECT_EQ(message_box_text(error), "`orbit-tool.exe --check' was not started: its program is not in `" + install_dir +
                                           "', `" + system + "' or `" + windows + "'.");
    press_button(error, IDOK);
    EXPECT_EQ(wait_for_exit(program), 0u);
    EXPECT_FALSE(std::filesystem::exists(scratch + "\\orbit-tool.exe.ran"));

    // Named there by its absolute path: a folder anyone may write gives no program.
    const std::string planted = scratch + "\\orbit-tool.exe";
    ASSERT_NO_FATAL_FAILURE(start(make_installer(orbit(planted))));
    ASSERT_NO_FATAL_FAILURE(install_and_complete());
    ASSERT_NE(box = wait_for_notice(), nullptr);
    press_button(box, IDYES);
    ASSERT_NE(error = wait_for_window(program.id, "#32770", "Setup"), nullptr);
    EXPECT_EQ(message_box_text(error), "`" + planted + "' was not started: a program is started only from `" +
                                           install_dir + "', `" + system + "', `" + windows +
                                           "', `C:\\Program Files' or `C:\\Program Files (x86)', which only "
                                           "administrators can change, and it names none there.");
    press_button(error, IDOK);
    EXPECT_EQ(wait_for_exit(program), 0u);
    EXPECT_FALSE(std::filesystem::exists(planted + ".ran"));
}

// Publishers write "C:\Program Files\Orb\orb.exe hello" without quotes, where Windows' own search
// would first start C:\Program.exe, which anyone may have left in the drive's root. The product's
// own program starts, and is handed the command line as it is written.
TEST_F(WindowTest, AnUnquotedCommandStartsTheProductsProgramAndNeverOneInTheDrivesRoot) {
    const std::string folder = "C:\\Program Files\\caskerel-e2e Orb";
    const std::string planted = "C:\\Program.exe";
    struct Cleanup {
        std::string folder, planted;
        ~Cleanup() {
            DeleteFileA(planted.c_str());
            DeleteFileA((planted + ".ran").c_str());
            std::filesystem::remove_all(folder);
        }
    } cleanup{folder, planted};
    ASSERT_TRUE(CopyFileA(planted_program_path().c_str(), planted.c_str(), FALSE));
    const std::string run_command = folder + "\\marker.exe hello";
    const std::string marker_program = read_file(planted_program_path());
    ASSERT_NO_FATAL_FAILURE(start(make_installer(package(
        {"Orbit", folder, run_command, "", ""}, {}, [&](PackageWriter& w) { w.file("marker.exe", marker_program); }))));
    ASSERT_NO_FATAL_FAILURE(install_and_complete());
    HWND box = wait_for_notice();
    ASSERT_NE(box, nullptr);
    press_button(box, IDYES);
    EXPECT_EQ(wait_for_exit(program), 0u);
    const std::string ran = folder + "\\marker.exe.ran";
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(ran); }, 15000)) << "the product's program never ran";
    Sleep(200);  // for it to write its command line
    EXPECT_EQ(read_file(ran), run_command);
    EXPECT_FALSE(std::filesystem::exists(planted + ".ran"));
}

TEST_F(WindowTest, QuestionAnsweredNoStartsNothing) {
    ASSERT_NO_FATAL_FAILURE(start(make_installer(orbit(marker_command()))));
    ASSERT_NO_FATAL_FAILURE(install_and_complete());
    HWND box = wait_for_notice();
    ASSERT_NE(box, nullptr);
    press_button(box, IDNO);
    EXPECT_EQ(wait_for_exit(program), 0u);
    Sleep(1000);
    EXPECT_FALSE(std::filesystem::exists(started_marker()));
    EXPECT_TRUE(std::filesystem::exists(install_dir + "\\docs\\guide.txt"));
}

TEST_F(WindowTest, LongProductNameIsShownInFull) {
    const std::string name(10000, 'N');
    ASSERT_NO_FATAL_FAILURE(start(make_installer(package({name, install_dir, "", "", ""}))));
    ASSERT_NO_FATAL_FAILURE(install_and_complete());
    HWND box = wait_for_notice();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(message_box_text(box), "`" + name + "' has been installed at `" + install_dir + "'");
    press_button(box, IDOK);
    EXPECT_EQ(wait_for_exit(program), 0u);
}

TEST_F(WindowTest, InstallDirTooLongForTheWalkIsAFolderThatCannotBeMade) {
    for (size_t length : {18000, 65000}) {
        SCOPED_TRACE(length);
        std::string long_dir = scratch;
        while (long_dir.size() < length) long_dir += "\\.";
        long_dir += "\\Orbit";
        ASSERT_NO_FATAL_FAILURE(start(make_installer(package(orbit_header(long_dir), {}, [](PackageWriter& w) {
            w.file("orbit.txt", "orbit");
        }))));
        ASSERT_NO_FATAL_FAILURE(install_and_complete());
        HWND box = wait_for_window(program.id, "#32770", "Setup");
        ASSERT_NE(box, nullptr);
        // Wine cannot hand another process a text as long as the second one.
        if (length < 20000)
            EXPECT_EQ(message_box_text(box),
                      "`Orbit' could not be installed: the folder `" + long_dir + "' cannot be created or opened.");
        press_button(box, IDOK);
        EXPECT_EQ(wait_for_exit(program), 1u);
        EXPECT_FALSE(std::filesystem::exists(scratch + "\\Orbit"));
    }
}

TEST_F(WindowTest, PackageWithoutFileDataNeverDrawsABar) {
    ASSERT_NO_FATAL_FAILURE(start(make_installer(package(orbit_header(install_dir), {}, [](PackageWriter& w) {
        w.directory("empty");
        w.file("empty.txt", "");
        w.parent();
    }))));
    click(button);
    ASSERT_TRUE(wait_for_button("Completed"));
    Pixels pixels = client_with_prompt();
    EXPECT_TRUE(heading_and_rule_drawn(pixels));
    EXPECT_TRUE(prompt_drawn(pixels));
    EXPECT_TRUE(no_bar(pixels));
}

TEST_F(WindowTest, FileDataBeyondAZeroTotalDrawsNoBar) {
    // An inconsistent package: the bar has no 100 % mark, so the prompt stays, as for a
    // package without file data.
    ASSERT_NO_FATAL_FAILURE(start(make_installer(package(orbit_header(install_dir), {}, [](PackageWriter& w) {
        w.file("data.bin", std::string(100000, 'd'));
    }), 0)));
    click(button);
    ASSERT_TRUE(wait_for_button("Completed"));
    Pixels pixels = client_with_prompt();
    EXPECT_TRUE(prompt_drawn(pixels));
    EXPECT_TRUE(no_bar(pixels));
}

TEST_F(WindowTest, FileDataBeyondTheTotalFillsToTheWindowsEdgeAndNoFurther) {
    // 10 MB against a package_total of 1: the fill would be tens of thousands of pixels long.
    ASSERT_NO_FATAL_FAILURE(start(make_installer(package(orbit_header(install_dir), {}, [](PackageWriter& w) {
        w.file("data.bin", std::string(10 << 20, 'd'));
    }), 1)));
    click(button);
    ASSERT_TRUE(wait_for_button("Completed"));
    Pixels pixels = client_once([](const Pixels& p) { return fill_width(p) == p.width - 32; });
    EXPECT_EQ(fill_width(pixels), pixels.width - 32);
    EXPECT_EQ(dark_pixels(pixels, 0, 52, 30, 59), 0);  // nothing wrapped round to the left
}

TEST_F(WindowTest, AnyCommandIsAPressAndAfterCompletionEndsTheLoop) {
    ASSERT_NO_FATAL_FAILURE(start(make_installer(orbit())));
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(1234, 7), 0);
    ASSERT_TRUE(wait_for_button("Completed"));
    EXPECT_TRUE(std::filesystem::exists(install_dir + "\\orbit.txt"));
    std::filesystem::remove(install_dir + "\\orbit.txt");

    PostMessageA(window, WM_COMMAND, MAKEWPARAM(99, BN_CLICKED), 0);
    HWND box = wait_for_notice();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(IsWindow(window));  // kept for the closing message, which it owns
    EXPECT_EQ(GetWindow(box, GW_OWNER), window);
    press_button(box, IDOK);
    EXPECT_EQ(wait_for_exit(program), 0u);
    EXPECT_FALSE(std::filesystem::exists(install_dir + "\\orbit.txt")) << "installed a second time";
}

TEST_F(WindowTest, CloseBoxAfterInstallingStillAsksWithoutAnOwner) {
    ASSERT_NO_FATAL_FAILURE(start(make_installer(orbit(marker_command()))));
    click(button);
    ASSERT_TRUE(wait_for_button("Completed"));
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    HWND box = wait_for_notice();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    press_button(box, IDYES);
    EXPECT_EQ(wait_for_exit(program), 0u);
    EXPECT_EQ(wait_for_marker(), install_dir + "\r\n");
}

struct FailedInstallation {
    const char* name;
    std::function<std::string(const std::string& install_dir)> setup_bytes;
    const char* problem;
};

constexpr char DAMAGED[] = "' was not installed completely at `%'\n\nThe installer file is damaged. Please download it again.";

// A directory whose name Windows folds onto the current one: entering it does not move, so
// the parent record after it would climb out of install_dir.
std::function<std::string(const std::string&)> folding_directory(const std::string& name) {
    return [=](const std::string& install_dir) {
        return installer_bytes({stub_bytes()}, package(orbit_header(install_dir), {}, [&](PackageWriter& w) {
            w.directory(name);
            w.parent();
            w.file("escaped.txt", "outside");
            w.file("__uninst.exe", "MZ");
            w.file("after.txt", "never");
        }));
    };
}

const FailedInstallation FAILED_INSTALLATIONS[] = {
    {"Damaged",
     [](const std::string& install_dir) {
         std::string bytes = installer_bytes({stub_bytes()}, package({"Orbit", install_dir, "cmd.exe /c exit", "", ""}, {},
                                                                     [](PackageWriter& w) {
             w.file("big.bin", incompressible_bytes(3 << 20));
             w.file("after.txt", "never");
         }));
         return bytes.substr(0, bytes.size() * 2 / 3);
     },
     DAMAGED},
    {"UnsafeName",
     [](const std::string& install_dir) {
         return installer_bytes({stub_bytes()}, package(orbit_header(install_dir), {}, [](PackageWriter& w) {
             w.file("..\\escaped.txt", "outside");
             w.file("after.txt", "never");
         }));
     },
     DAMAGED},
    {"DirectoryOfDots", folding_directory("..."), DAMAGED},
    {"DirectoryOfDotsAndSpace", folding_directory(".. "), DAMAGED},
    {"DirectoryOfDotSpaceDot", folding_directory(". ."), DAMAGED},
    {"DeviceName",
     [](const std::string& install_dir) {
         return installer_bytes({stub_bytes()}, package(orbit_header(install_dir), {}, [](PackageWriter& w) {
             w.file("NUL", "into the null device, not a file");
             w.file("after.txt", "never");
         }));
     },
     DAMAGED},
    {"ItemsNotCreated",
     [](const std::string& install_dir) {
         return installer_bytes({stub_bytes()},
                                package(orbit_header(install_dir),
                                        {{"$X\\Orbit.lnk", install_dir + "\\orbit.txt", "", "", ""},  // a macro of no folder
                                         {"Q:\\Menu\\Orbit.lnk", install_dir + "\\orbit.txt", "", "", ""}},
                                        [](PackageWriter& w) {
             w.file("what?.txt", "Windows takes no question mark in a name");
             w.file("orbit.txt", "orbit");
         }));
     },
     "' was not installed completely at `%'\n\n1 file and 2 shortcuts could not be created:\n%\\what?.txt (refused by "
     "the system)\n\\Orbit.lnk (refused by the system)\nQ:\\Menu\\Orbit.lnk (refused by the system)"},
    {"UnreachableFolder",
     [](const std::string&) {
         return installer_bytes({stub_bytes()},
                                package(orbit_header("Q:\\Orbit"), {}, [](PackageWriter& w) { w.file("after.txt", "never"); }));
     },
     "' could not be installed: the folder `Q:\\Orbit' cannot be created or opened."},
};

class FailedInstallationTest : public WindowTest, public testing::WithParamInterface<FailedInstallation> {};

TEST_P(FailedInstallationTest, IsReportedAsAFailureWithStatusOne) {
    std::string setup = scratch + "\\setup.exe";
    write_file(setup, GetParam().setup_bytes(install_dir));
    ASSERT_NO_FATAL_FAILURE(start(setup));
    ASSERT_NO_FATAL_FAILURE(install_and_complete());
    HWND box = wait_for_window(program.id, "#32770", "Setup");
    ASSERT_NE(box, nullptr);
    std::string expected = std::string("`Orbit") + GetParam().problem;
    for (size_t place; (place = expected.find('%')) != std::string::npos;) expected.replace(place, 1, install_dir);
    EXPECT_EQ(message_box_text(box), expected);
    EXPECT_EQ(message_box_icon(box), ICON_ERROR);
    EXPECT_FALSE(has_button(box, IDYES));
    press_button(box, IDOK);
    EXPECT_EQ(wait_for_exit(program), 1u);
    EXPECT_FALSE(std::filesystem::exists(install_dir + "\\after.txt"));
    for (const char* outside : {"escaped.txt", "__uninst.exe", "__uninst.dat"})
        EXPECT_FALSE(std::filesystem::exists(scratch + "\\" + outside)) << outside;
    EXPECT_FALSE(std::filesystem::exists("C:\\Orbit.lnk"));
}

INSTANTIATE_TEST_SUITE_P(Installers, FailedInstallationTest, testing::ValuesIn(FAILED_INSTALLATIONS),
                         [](const testing::TestParamInfo<FailedInstallation>& info) { return info.param.name; });

}  // namespace
