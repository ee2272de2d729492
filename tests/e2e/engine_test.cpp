// The installation engine inside this test process, on Wine's real file system, registry
// and shell link object.
#include <filesystem>

#include "install/installation.h"
#include "install/installer_state.h"
#include "tests/e2e/installer_test.h"
#include "tests/support/windows_driver/uninstall_driver.h"
#include "tests/support/stub_state.h"
#include "tests/support/log_bytes.h"
#include "tests/support/recording_ui.h"

namespace {

// What the installer reads, and where the shell keeps the folders it rewrites that from
// whenever it looks one up: a test sets both.
const char SHELL_FOLDERS_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// Values under this key are restored as REG_EXPAND_SZ in TearDown.
const char USER_SHELL_FOLDERS_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const char* const FOLDER_KEYS[] = {SHELL_FOLDERS_KEY, USER_SHELL_FOLDERS_KEY};
const char UNINSTALL_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Reads a REG_SZ or REG_EXPAND_SZ value unexpanded, up to 1024 bytes. It returns "(none)" when the
// value is absent or cannot be read.
std::string registry_string(HKEY root, const std::string& key, const char* name) {
    char value[1024];
    DWORD size = sizeof value;
    if (RegGetValueA(root, key.c_str(), name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, value,
                     &size) != ERROR_SUCCESS)
        return "(none)";
    return value;
}

// 0 when the value is absent or is not a DWORD.
DWORD registry_number(HKEY root, const std::string& key, const char* name) {
    DWORD value = 0, size = sizeof value;
    RegGetValueA(root, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

void set_registry_string(HKEY root, const char* key, const char* name, const std::string& value,
                         DWORD type = REG_SZ) {
    // The size counts the terminating NUL.
    RegSetKeyValueA(root, key, name, type, value.c_str(), DWORD(value.size() + 1));
}

// One shell-folder value as SetUp found it, restored by TearDown.
struct SavedValue {
    const char* key;
    std::string name, value;
};

class EngineTest : public InstallerTest {
protected:
    // The installation leaves the current directory in the install folder, so the starting one is
    // saved. Desktop and Programs are saved under both keys, four values in all. recorded_ui is
    // cleared, so its counts belong to this test alone.
    void SetUp() override {
        InstallerTest::SetUp();
        CoInitialize(nullptr);
        GetCurrentDirectoryA(MAX_PATH, starting_directory);
        for (const char* key : FOLDER_KEYS)
            for (const char* name : {"Desktop", "Programs"})
                saved_shell_folders.push_back({key, name, registry_string(HKEY_CURRENT_USER, key, name)});
        recorded_ui = {};
    }

    // Restoring the current directory releases the scratch folders, since a current directory
    // keeps its folder from being removed.
    void TearDown() override {
        for (const SavedValue& saved : saved_shell_folders)
            set_registry_string(HKEY_CURRENT_USER, saved.key, saved.name.c_str(), saved.value,
                                saved.key == USER_SHELL_FOLDERS_KEY ? REG_EXPAND_SZ : REG_SZ);
        reset_installer();
        SetCurrentDirectoryA(starting_directory);
        CoUninitialize();
    }

    // Builds a setup file and opens its package at the offset where the stub ends, then runs the
    // installation in this process with no window. A failed ASSERT returns from this helper only,
    // and the test body goes on. Every install, even one that installs nothing, must finish and
    // enable the Completed button exactly once.
    void install(const PackageContent& content) {
        std::string setup = make_installer(content);
        ASSERT_EQ(open_installer(setup.c_str(), uint32_t(stub_bytes().size())), PACKAGE_OPENED);
        run_installation();
        EXPECT_TRUE(installer.install_finished);
        EXPECT_EQ(recorded_ui.completed_button_calls, 1);
    }

    char starting_directory[MAX_PATH];
    std::vector<SavedValue> saved_shell_folders;

    // Writes the same path to both keys, as REG_SZ.
    static void set_shell_folder(const char* name, const std::string& path) {
        for (const char* key : FOLDER_KEYS) set_registry_string(HKEY_CURRENT_USER, key, name, path);
    }
};

TEST_F(EngineTest, ShortcutsGoToTheShellFoldersThatTheRegistryNames) {
    const std::string desktop = empty_folder("Desktop");
    const std::string programs = scratch + "\\Menu\\Programs";  // missing: the walk creates it
    set_shell_folder("Desktop", desktop);
    set_shell_folder("Programs", programs);
    const std::string install_dir = scratch + "\\Orbit";

    // Each shortcut is given as link path, target, working folder, arguments and description; $D
    // and $P are resolved through the Desktop and Programs values set above.
    install(package(orbit_header(install_dir),
                    {{"$D\\Orbit.lnk", install_dir + "\\orbit.exe", install_dir, "--start", "Start Orbit"},
                     {"$P\\Orbit\\Orbit Editor.lnk", install_dir + "\\orbit.exe", "C:\\", "", "Edit"}},
                    [](PackageWriter& w) { w.file("orbit.exe", "MZ"); }));

    EXPECT_EQ(read_shell_link(desktop + "\\Orbit.lnk"),
              (LinkFields{install_dir + "\\orbit.exe", install_dir, "--start", "Start Orbit"}));
    EXPECT_EQ(read_shell_link(programs + "\\Orbit\\Orbit Editor.lnk"),
              (LinkFields{install_dir + "\\orbit.exe", "C:\\", "", "Edit"}));
    EXPECT_EQ(installer.outcome.shortcuts_failed, 0u);
    // Newest first: the install root was logged first, then the file, then each shortcut after its
    // folder.
    EXPECT_EQ(read_file(install_dir + "\\__uninst.dat"),
              log_bytes({{LOG_FILE, programs + "\\Orbit\\Orbit Editor.lnk"},
                         {LOG_LINK_FOLDER, programs + "\\Orbit"},
                         {LOG_FILE, desktop + "\\Orbit.lnk"},
                         {LOG_LINK_FOLDER, desktop},
                         {LOG_FILE, install_dir + "\\orbit.exe"},
                         {LOG_INSTALL_ROOT, install_dir + "\\"}}));
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    // The installation leaves the current directory in the install folder.
    EXPECT_EQ(std::string(cwd), install_dir);
}

// The user's own registry names the shell folders; the elevated installer makes nothing in the
// Windows folder for whoever wrote it there.
TEST_F(EngineTest, ShellFolderInTheWindowsFolderIsNotUsed) {
    // A Desktop value that points inside the Windows folder.
    set_shell_folder("Desktop", "C:\\windows\\system32\\planted-by-user");
    install(package(orbit_header(scratch + "\\Orbit"), {{"$D\\Orbit.lnk", scratch + "\\Orbit\\orbit.exe", "", "", ""}},
                    [](PackageWriter& w) { w.file("orbit.exe", "MZ"); }));
    EXPECT_FALSE(std::filesystem::exists("C:\\windows\\system32\\planted-by-user"));
    // The refused folder costs one shortcut, named by its package path with its cause, and the
    // installation still finishes.
    EXPECT_EQ(installer.outcome.shortcuts_failed, 1u);
    ASSERT_EQ(installer.outcome.named_failure_count, 1u);
    EXPECT_STREQ(installer.outcome.named_failures[0].path, "$D\\Orbit.lnk");
    EXPECT_EQ(installer.outcome.named_failures[0].cause, CAUSE_SHELL_FOLDER_REFUSED);
}

// The entry's key comes from the product name: "Orbit Studio (x64)" becomes "Orbit_Studio__x64_",
// with the space and both parentheses turned into underscores.
TEST_F(EngineTest, InstallationWithItsUninstallerIsRegistered) {
    const std::string install_dir = scratch + "\\Orbit";
    const std::string product = "Orbit Studio (x64)";
    install(package({product, install_dir, "", "https://orbit.example/", "Orbit Ltd"}, {},
                    [](PackageWriter& w) { w.file("__uninst.exe", "MZ"); }));

    const std::string key = std::string(UNINSTALL_KEY) + "\\Orbit_Studio__x64_";
    EXPECT_EQ(registry_string(HKEY_LOCAL_MACHINE, key, "DisplayName"), product);
    EXPECT_EQ(registry_string(HKEY_LOCAL_MACHINE, key, "UninstallString"), "\"" + install_dir + "\\__uninst.exe\"");
    EXPECT_EQ(registry_string(HKEY_LOCAL_MACHINE, key, "URLUpdateInfo"), "https://orbit.example/");
    // The one package URL is written both as the update URL and as the about URL.
    EXPECT_EQ(registry_string(HKEY_LOCAL_MACHINE, key, "URLInfoAbout"), "https://orbit.example/");
    EXPECT_EQ(registry_string(HKEY_LOCAL_MACHINE, key, "Publisher"), "Orbit Ltd");
    EXPECT_EQ(registry_number(HKEY_LOCAL_MACHINE, key, "NoModify"), 1u);
    EXPECT_EQ(registry_number(HKEY_LOCAL_MACHINE, key, "NoRepair"), 1u);
    // Removed so that HKEY_LOCAL_MACHINE keeps no entry from the test.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
}

// Unquoted, "C:\\...\\Orbit Suite\\__uninst.exe" would start a planted "C:\\...\\Orbit.exe": Windows
// tries the command line's first words as a program first.
TEST_F(EngineTest, UninstallStringIsQuotedSoThatNoPlantedProgramRuns) {
    // An install folder with a space, and a program copied as "Orbit.exe" beside it, where an
    // unquoted command line would be tried first.
    const std::string install_dir = scratch + "\\Orbit Suite";
    CopyFileA(planted_program_path().c_str(), (scratch + "\\Orbit.exe").c_str(), FALSE);
    install(package({"Orbit Suite", install_dir, "", "", ""}, {}, [](PackageWriter& w) {
        w.file("__uninst.exe", uninstaller_bytes());
        w.file("orbit.exe", "MZ");
    }));
    SetCurrentDirectoryA(starting_directory);  // a current directory would keep the folder

    // Wine's uninstaller tool, given the entry's key name, runs the UninstallString it finds
    // there.
    UninstallRun run = run_uninstaller("C:\\windows\\system32\\uninstaller.exe", "--remove Orbit_Suite", true);
    ASSERT_EQ(run.messages.size(), 2u);
    EXPECT_EQ(run.messages[0].text, "Do you want to remove `Orbit Suite' from `" + install_dir + "'?");
    // The ".ran" file is what the test takes as the sign that the planted program ran.
    EXPECT_FALSE(std::filesystem::exists(scratch + "\\Orbit.exe.ran"));
    EXPECT_FALSE(std::filesystem::exists(install_dir));
}

// A product's name is no claim on another program's entry: 7-Zip stays in the list, with its own
// values, through the installation and the uninstallation of a product of the same name.
TEST_F(EngineTest, AnotherProgramsEntryIsNeverTakenOver) {
    // An existing entry whose key is the same as the product's name.
    const std::string other = std::string(UNINSTALL_KEY) + "\\7-Zip";
    const std::pair<const char*, std::string> values[] = {
        {"DisplayName", "7-Zip 23.01"}, {"UninstallString", "\"C:\\Program Files\\7-Zip\\Uninstall.exe\""},
        {"Publisher", "Igor Pavlov"}};
    for (const auto& [name, value] : values) set_registry_string(HKEY_LOCAL_MACHINE, other.c_str(), name, value);
    const std::string install_dir = scratch + "\\7-Zip";
    install(package({"7-Zip", install_dir, "", "", "Not Igor"}, {},
                    [](PackageWriter& w) { w.file("__uninst.exe", uninstaller_bytes()); }));
    SetCurrentDirectoryA(starting_directory);
    EXPECT_FALSE(installer.outcome.registration_failed);
    for (const auto& [name, value] : values) EXPECT_EQ(registry_string(HKEY_LOCAL_MACHINE, other, name), value);

    // This time the uninstaller is started directly from the install folder, without arguments.
    UninstallRun run = run_uninstaller(install_dir + "\\__uninst.exe", "", true);
    EXPECT_EQ(run.status, 0u);
    ASSERT_EQ(run.messages.size(), 2u);
    EXPECT_EQ(run.messages[0].text, "Do you want to remove `7-Zip' from `" + install_dir + "'?");
    for (const auto& [name, value] : values) EXPECT_EQ(registry_string(HKEY_LOCAL_MACHINE, other, name), value);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, other.c_str());
}

TEST_F(EngineTest, InstallsToASecondDrive) {
    // Cleared first, so leftovers of an earlier run cannot satisfy the checks.
    std::filesystem::remove_all("T:\\Orbit");
    install(package(orbit_header("T:\\Orbit\\"), {}, [](PackageWriter& w) {
        // directory() opens a folder for the files that follow, and parent() goes back up.
        w.directory("bin");
        w.file("orbit.exe", "MZ orbit");
        w.parent();
    }));
    EXPECT_EQ(read_file("T:\\Orbit\\bin\\orbit.exe"), "MZ orbit");
    // Newest first: the file, then its folder, then the root. The root keeps its trailing
    // backslash.
    EXPECT_EQ(read_file("T:\\Orbit\\__uninst.dat"), log_bytes({{LOG_FILE, "T:\\Orbit\\bin\\orbit.exe"},
                                                              {LOG_DIRECTORY, "T:\\Orbit\\bin"},
                                                              {LOG_INSTALL_ROOT, "T:\\Orbit\\"}}));
    // The header's folder loses its trailing backslash.
    EXPECT_STREQ(installer.head.header.install_dir, "T:\\Orbit");
}

TEST_F(EngineTest, ComponentWithForwardSlashesIsReadByTheSystemWhole) {
    // Only a backslash ends a component: "x/../../Orbit/Editor" goes to the system whole, which
    // reads it from T:\\Programs as T:\\Orbit\\Editor. (Wine reads a component that begins with a
    // slash as a path of the Unix file system, where Windows takes it from the drive's root.)
    for (const char* folder : {"T:\\Programs", "T:\\Orbit"}) std::filesystem::remove_all(folder);
    // The component resolves to T:\Orbit\Editor, so its parent T:\Orbit is made beforehand.
    std::filesystem::create_directories("T:\\Orbit");
    install(package(orbit_header("T:\\Programs\\x/../../Orbit/Editor"), {},
                    [](PackageWriter& w) { w.file("orbit.exe", "MZ orbit"); }));
    EXPECT_EQ(read_file("T:\\Orbit\\Editor\\orbit.exe"), "MZ orbit");
    // The slashed spelling is not counted as package damage.
    EXPECT_FALSE(installer.outcome.package_damaged);
    // Read whole, the spelling names no folder of its own: the log names the folder as the
    // system does, where the files are.
    EXPECT_EQ(read_file("T:\\Orbit\\Editor\\__uninst.dat"),
              log_bytes({{LOG_FILE, "T:\\Orbit\\Editor\\orbit.exe"}, {LOG_INSTALL_ROOT, "T:\\Orbit\\Editor\\"}}));
}

TEST_F(EngineTest, MissingDriveInstallsNothing) {
    // Q: is a drive that does not exist.
    install(package(orbit_header("Q:\\Orbit"), {}, [](PackageWriter& w) { w.file("orbit.exe", "MZ"); }));
    EXPECT_EQ(installer.outcome.install_dir_problem, INSTALL_DIR_UNREACHABLE);
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    // With an unreachable folder, the current directory stays where it was, and nothing is written
    // there.
    EXPECT_STREQ(cwd, starting_directory);
    EXPECT_FALSE(std::filesystem::exists(std::string(starting_directory) + "\\orbit.exe"));
    EXPECT_FALSE(std::filesystem::exists(std::string(starting_directory) + "\\__uninst.dat"));
}

}  // namespace
