// A broken installer says so in a "Setup" box before any window exists, and ends with status 1
// having written nothing.
#include <functional>

#include "tests/e2e/installer_test.h"

namespace {

// Each case gives a test name, a builder that turns the stub's bytes into the whole setup.exe, and
// the exact text the Setup box must show.
struct BrokenInstaller {
    const char* name;
    std::function<std::string(const std::string& stub)> bytes;
    const char* message;
};

const BrokenInstaller BROKEN_INSTALLERS[] = {
    {"NoPackage", [](const std::string& stub) { return stub; }, "Missing data"},
    {"TotalCutShort", [](const std::string& stub) { return stub + "\x01\x02"; }, "Missing data"},
    {"NotBzip2", [](const std::string& stub) { return stub + std::string(4, '\0') + "plain text, no bzip2"; },
     "Data error"},
    {"NothingAfterTheTotal", [](const std::string& stub) { return stub + std::string(4, '\0'); }, "Data error"},
    {"StreamCutShort",
     [](const std::string& stub) {
         // The complete installer bytes built without a stub, cut to half their length: 1000 bytes
         // would keep the first 500.
         const std::string whole = installer_bytes({}, package(orbit_header()));
         return stub + whole.substr(0, whole.size() / 2);
     },
     "Data error"},
    {"HeaderCutShort",
     [](const std::string& stub) {
         // The package holds just two strings, so reading it runs out of data before its header is
         // complete.
         return stub + installer_bytes({}, [](PackageWriter& w) {
                    w.string("Orbit");
                    w.string("C:\\Orbit");
                });
     },
     "Data error"},
    {"TooManyShortcuts",
     [](const std::string& stub) {
         // 257 identical shortcut entries in an otherwise whole package, which must be reported as
         // "Data error".
         return stub + installer_bytes({}, package(orbit_header(),
                                                   std::vector<ShortcutText>(257, {"C:\\x.lnk", "C:\\x.exe", "", "", ""})));
     },
     "Data error"},
};

class PackageErrorTest : public InstallerTest, public testing::WithParamInterface<BrokenInstaller> {};

TEST_P(PackageErrorTest, ShowsTheSetupErrorAndExitsWithStatusOne) {
    const BrokenInstaller& broken = GetParam();
    std::string setup = scratch + "\\setup.exe";
    write_file(setup, broken.bytes(stub_bytes()));
    // An empty working directory, so the check at the end catches any file the installer writes
    // there.
    std::string working_dir = empty_folder("cwd");

    Program program = start_program(setup, "", working_dir);
    HWND box = wait_for_window(program.id, "#32770", "Setup");
    ASSERT_NE(box, nullptr) << "no Setup message box";
    EXPECT_EQ(message_box_text(box), broken.message);
    EXPECT_EQ(message_box_icon(box), ICON_ERROR);
    EXPECT_TRUE(has_button(box, IDOK));
    EXPECT_FALSE(has_button(box, IDCANCEL));
    // A timeout of 0 looks once, with no waiting: the main window must not exist while the error
    // box is up.
    EXPECT_EQ(wait_for_window(program.id, "MainWin", "Tarrowmere Caskerel", 0), nullptr);

    press_button(box, IDOK);
    EXPECT_EQ(wait_for_exit(program), 1u);
    EXPECT_TRUE(folder_is_empty(working_dir));
}

// Each case's name becomes its test name, so names must be unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(Installers, PackageErrorTest, testing::ValuesIn(BROKEN_INSTALLERS),
                         [](const testing::TestParamInfo<BrokenInstaller>& info) { return info.param.name; });

}  // namespace
