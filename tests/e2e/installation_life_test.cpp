// The real stub through a long installation under Wine: a window that always answers, a close
// box that offers to cancel, a kill at any moment that the real uninstaller cleans up after, and
// a file held open by a running product.
#include <algorithm>
#include <filesystem>

#include "tests/e2e/installer_test.h"
#include "tests/support/windows_driver/uninstall_driver.h"

namespace fs = std::filesystem;

namespace {

constexpr char TITLE[] = "Tarrowmere Caskerel";

// Twelve files of 4 MiB that bzip2 cannot shrink: long enough under Wine to be watched even when
// every core decodes, a moment to make. Made once, for every test.
const std::vector<std::string>& large_files() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> made;
        for (uint32_t i = 0; i < 12; ++i) made.push_back(incompressible_bytes(4 << 20, i + 1));
        return made;
    }();
    return files;
}

class InstallationLifeTest : public InstallerTest {
protected:
    void SetUp() override {
        InstallerTest::SetUp();
        install_dir = scratch + "\\Orbit";
        product = std::string("Orbit-") + testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : product)
            if (c == '/') c = '-';
    }

    void TearDown() override {
        if (program.process) wait_for_exit(program, 0);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, ("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product).c_str());
    }

    // The uninstaller at the top, the large files, and `shortcuts` shortcuts in the scratch folder.
    std::string large_installer(int shortcuts = 1) {
        std::vector<ShortcutText> links;
        for (int i = 0; i < shortcuts; ++i)
            links.push_back({scratch + "\\Menu\\Orbit " + std::to_string(i) + ".lnk", install_dir + "\\data0.bin", "", "", ""});
        return make_installer(package({product, install_dir, "", "", ""}, links,
                                      [](PackageWriter& w) {
                                          w.file("__uninst.exe", uninstaller_bytes());
                                          w.directory("data");
                                          for (size_t i = 0; i < large_files().size(); ++i)
                                              w.file("data" + std::to_string(i) + ".bin", large_files()[i]);
                                          w.parent();
                                      }),
                              uint32_t(large_files().size() * (3 << 20)));
    }

    void start(const std::string& setup) {
        program = start_program(setup, "", scratch);
        window = wait_for_window(program.id, "MainWin", TITLE);
        ASSERT_NE(window, nullptr) << "no installer window";
        ASSERT_NE(button = wait_for_button(window, "Install", 5000), nullptr);
    }

    // A message box of the installer with this title, once it shows.
    HWND wait_for_box(const char* title, DWORD timeout_ms = 30000) const {
        return wait_for_window(program.id, "#32770", title, timeout_ms);
    }

    // Whether the first of the large files has begun to arrive.
    bool installing() const { return fs::exists(install_dir + "\\data\\data0.bin"); }

    std::string install_dir, product;
    Program program;
    HWND window = nullptr, button = nullptr;
};

// Windows marks a window "Not Responding" when it does not answer for five seconds, and offers
// to end its program: the installer's window answers the system throughout.
TEST_F(InstallationLifeTest, TheWindowAnswersThroughoutALongInstallation) {
    ASSERT_NO_FATAL_FAILURE(start(large_installer()));
    click(button);
    int questions = 0;
    DWORD slowest = 0;
    while (window_text(button) != "Completed" && questions < 2000) {
        DWORD_PTR result;
        DWORD before = GetTickCount();
        LRESULT answered = SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 500, &result);
        DWORD took = GetTickCount() - before;
        ASSERT_NE(answered, 0) << "no answer within 500 ms after " << questions << " answers";
        slowest = std::max(slowest, took);
        ++questions;
        Sleep(250);
    }
    EXPECT_EQ(window_text(button), "Completed");
    EXPECT_GT(questions, 4) << "the installation was too short to show anything";
    RecordProperty("slowest answer (ms)", int(slowest));
    click(button);
    HWND box = wait_for_box("Notice");
    ASSERT_NE(box, nullptr);
    press_button(box, IDOK);
    EXPECT_EQ(wait_for_exit(program), 0u);
}

struct CancelMoment {
    const char* name;
    int shortcuts;  // with many and no file data, the cancel comes among the shortcuts
    bool in_the_middle;
};

void PrintTo(const CancelMoment& moment, std::ostream* out) { *out << moment.name; }

class CancelTest : public InstallationLifeTest, public testing::WithParamInterface<CancelMoment> {};

TEST_P(CancelTest, YesRemovesEverythingMadeSoFar) {
    const CancelMoment& moment = GetParam();
    empty_folder("Menu");
    std::vector<ShortcutText> links;
    for (int i = 0; i < moment.shortcuts; ++i)
        links.push_back({scratch + "\\Menu\\Orbit\\Orbit " + std::to_string(i) + ".lnk", install_dir + "\\a.txt", "", "", ""});
    std::string setup = moment.shortcuts > 1 ? make_installer(package({product, install_dir, "", "", ""}, links,
                                                                      [](PackageWriter& w) {
                                                                          w.file("__uninst.exe", uninstaller_bytes());
                                                                          w.file("a.txt", "a");
                                                                      }))
                                             : large_installer();
    std::vector<std::string> before = tree(scratch);
    ASSERT_NO_FATAL_FAILURE(start(setup));
    click(button);
    if (moment.in_the_middle) ASSERT_TRUE(wait_until([&] { return installing(); }, 30000));
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    HWND question = wait_for_box("Notice");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(message_box_text(question), "Do you want to cancel the installation of `" + product + "'?");
    press_button(question, IDYES);
    ASSERT_TRUE(wait_until([&] { return !IsWindow(question); }, 10000));
    HWND ended = wait_for_box("Notice");
    ASSERT_NE(ended, nullptr);
    EXPECT_EQ(message_box_text(ended), "`" + product + "' was not installed");
    press_button(ended, IDOK);
    EXPECT_EQ(wait_for_exit(program), 1u);
    EXPECT_EQ(tree(scratch), before);
}

INSTANTIATE_TEST_SUITE_P(Moments, CancelTest,
                         testing::Values(CancelMoment{"AtTheFirstChunk", 1, false},
                                         CancelMoment{"InTheMiddle", 1, true},
                                         CancelMoment{"DuringTheShortcuts", 200, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstallationLifeTest, NoToTheQuestionGoesOn) {
    ASSERT_NO_FATAL_FAILURE(start(large_installer()));
    click(button);
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    HWND question = wait_for_box("Notice");
    ASSERT_NE(question, nullptr);
    press_button(question, IDNO);
    ASSERT_TRUE(wait_until([&] { return window_text(button) == "Completed"; }, 60000));
    EXPECT_EQ(read_file(install_dir + "\\data\\data7.bin"), large_files()[7]);
    click(button);
    HWND box = wait_for_box("Notice");
    ASSERT_NE(box, nullptr);
    press_button(box, IDOK);
    EXPECT_EQ(wait_for_exit(program), 0u);
}

// Killed, as Windows' "End task" kills a program, the installation leaves its journal, and the
// uninstaller it unpacked first removes what it made.
TEST_F(InstallationLifeTest, KilledInstallationsAreRemovedByTheirUninstaller) {
    empty_folder("Menu");
    std::string setup = large_installer();
    std::vector<std::string> before = tree(scratch);
    for (int moment : {0, 1}) {
        SCOPED_TRACE(moment);
        ASSERT_NO_FATAL_FAILURE(start(setup));
        click(button);
        // Early in the first file, or in a later one.
        const std::string file = install_dir + "\\data\\data" + std::to_string(moment * 4) + ".bin";
        ASSERT_TRUE(wait_until([&] { return fs::exists(file); }, 60000));
        TerminateProcess(program.process, 1);
        wait_for_exit(program, 10000);
        ASSERT_TRUE(fs::exists(install_dir + "\\__uninst.exe"));

        UninstallRun run = run_uninstaller(install_dir + "\\__uninst.exe", "", true);
        ASSERT_EQ(run.messages.size(), 2u);
        EXPECT_EQ(run.messages[0].text, "Do you want to remove `Orbit' from `" + install_dir + "'?");
        EXPECT_EQ(run.messages[1].text, "`Orbit' has been removed from `" + install_dir + "'.");
        EXPECT_EQ(run.status, 0u);
        EXPECT_EQ(tree(scratch), before);
    }
}

// A product running while it is installed again: the file it holds is named, with its cause,
// and stays in the log for the uninstaller.
TEST_F(InstallationLifeTest, AFileHeldOpenIsNamedAndStaysInTheLog) {
    auto installer_of = [&](const std::string& text) {
        return make_installer(package({product, install_dir, "", "", ""}, {}, [&](PackageWriter& w) {
            w.file("orbit.exe", text);
            w.file("README.txt", text);
        }));
    };
    ASSERT_NO_FATAL_FAILURE(start(installer_of("1")));
    click(button);
    ASSERT_NE(button = wait_for_button(window, "Completed", 30000), nullptr);
    click(button);
    HWND box = wait_for_box("Notice");
    ASSERT_NE(box, nullptr);
    press_button(box, IDOK);
    ASSERT_EQ(wait_for_exit(program), 0u);

    HANDLE running = CreateFileA((install_dir + "\\orbit.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(running, INVALID_HANDLE_VALUE);
    ASSERT_NO_FATAL_FAILURE(start(installer_of("2")));
    click(button);
    ASSERT_NE(button = wait_for_button(window, "Completed", 30000), nullptr);
    click(button);
    box = wait_for_box("Setup");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(message_box_text(box), "`" + product + "' was not installed completely at `" + install_dir +
                                         "'\n\n1 file could not be created:\n" + install_dir + "\\orbit.exe (in use)");
    press_button(box, IDOK);
    EXPECT_EQ(wait_for_exit(program), 1u);
    CloseHandle(running);
    EXPECT_EQ(read_file(install_dir + "\\orbit.exe"), "1");
    EXPECT_EQ(read_file(install_dir + "\\README.txt"), "2");
    EXPECT_NE(read_file(install_dir + "\\__uninst.dat").find(install_dir + "\\orbit.exe"), std::string::npos);
}

}  // namespace
