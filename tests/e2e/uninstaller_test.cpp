// The real uninstaller under Wine, on installations that a test lays out by hand: the files, the
// log and the registration. What a damaged or hand-made log makes it do, and what it keeps.
#include <algorithm>
#include <filesystem>

#include "package/uninstall_entry.h"
#include "tests/e2e/installer_test.h"
#include "tests/support/windows_driver/uninstall_driver.h"
#include "tests/support/log_bytes.h"

namespace fs = std::filesystem;

namespace {

std::string list_key(const std::string& name) { return std::string(UNINSTALL_LIST_KEY) + "\\" + name; }

bool key_exists(const std::string& name) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, list_key(name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

void register_program(const std::string& name, const std::string& uninstaller) {
    RegSetKeyValueA(HKEY_LOCAL_MACHINE, list_key(name).c_str(), "DisplayName", REG_SZ, name.c_str(), DWORD(name.size() + 1));
    RegSetKeyValueA(HKEY_LOCAL_MACHINE, list_key(name).c_str(), "UninstallString", REG_SZ, uninstaller.c_str(),
                    DWORD(uninstaller.size() + 1));
}

// An installation of Orbit in the scratch folder: its files, the uninstaller and the
// registration are laid out by the test, the log written from the entries it names.
class UninstallerTest : public InstallerTest {
protected:
    void SetUp() override {
        InstallerTest::SetUp();
        folder = scratch + "\\Orbit";
        uninstaller = folder + "\\__uninst.exe";
        product = std::string("Orbit ") + testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(folder);
        write_file(uninstaller, uninstaller_bytes());
        register_program(product, uninstaller);
    }

    void TearDown() override { RegDeleteKeyA(HKEY_LOCAL_MACHINE, list_key(product).c_str()); }

    // Files below the scratch folder, with their names as content.
    void make_files(const std::vector<std::string>& names) const {
        for (const std::string& name : names) {
            fs::create_directories(fs::path(scratch + "\\" + name).parent_path());
            write_file(scratch + "\\" + name, name);
        }
    }

    // The log of these entries, ended by the installation folder.
    void write_log(LogEntries entries) const {
        entries.push_back({LOG_INSTALL_ROOT, folder + "\\"});
        write_file(folder + "\\__uninst.dat", log_bytes(entries));
    }

    std::string at(const std::string& name) const { return scratch + "\\" + name; }

    UninstallRun uninstall(bool yes = true) const { return run_uninstaller(uninstaller, "", yes); }

    std::string question() const { return "Do you want to remove `" + product + "' from `" + folder + "'?"; }
    std::string incomplete() const {
        return "`" + product + "' was not removed completely from `" + folder + "'. These remain:\n";
    }

    std::string folder, uninstaller, product;
};

TEST_F(UninstallerTest, RemovesWhatTheLogNamesAndItself) {
    make_files({"Orbit\\bin\\orbit.exe", "Orbit\\README.txt", "Menu\\Orbit\\Orbit.lnk"});
    // The package entered bin twice: its newer entry comes before a file of its first visit.
    write_log({{LOG_FILE, at("Menu\\Orbit\\Orbit.lnk")},
               {LOG_LINK_FOLDER, at("Menu\\Orbit")},
               {LOG_DIRECTORY, at("Orbit\\bin")},
               {LOG_FILE, at("Orbit\\bin\\orbit.exe")},
               {LOG_DIRECTORY, at("Orbit\\bin")},
               {LOG_FILE, at("Orbit\\README.txt")}});

    UninstallRun run = uninstall();
    ASSERT_EQ(run.messages.size(), 2u);
    EXPECT_EQ(run.messages[0].title, "Notice");
    EXPECT_EQ(run.messages[0].text, question());
    EXPECT_EQ(run.messages[1].title, "Notice");
    EXPECT_EQ(run.messages[1].text, "`" + product + "' has been removed from `" + folder + "'.");
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(tree(scratch), std::vector<std::string>{"Menu\\"});
    EXPECT_FALSE(key_exists(product));
    EXPECT_FALSE(run.window_seen);
}

TEST_F(UninstallerTest, NoChangesNothing) {
    make_files({"Orbit\\README.txt"});
    write_log({{LOG_FILE, at("Orbit\\README.txt")}});
    std::vector<std::string> before = tree(scratch);

    UninstallRun run = uninstall(false);
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].text, question());
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(tree(scratch), before);
    EXPECT_TRUE(key_exists(product));
}

struct DamagedLog {
    const char* name;
    std::function<std::string(const std::string& folder)> log;  // nullptr: no log at all
    const char* problem;
};

void PrintTo(const DamagedLog& c, std::ostream* out) { *out << c.name; }

std::string inside(const std::string& folder) { return log_bytes({{LOG_FILE, folder + "\\README.txt"}}); }
std::string root(const std::string& folder) { return log_bytes({{LOG_INSTALL_ROOT, folder + "\\"}}); }

const DamagedLog DAMAGED_LOGS[] = {
    {"Missing", nullptr, "' is missing."},
    {"Cut", [](const std::string& f) { return inside(f) + root(f).substr(0, 10); },
     "' is damaged: its last entry is cut short."},
    {"UnknownKind", [](const std::string& f) { return inside(f) + "\x02" + inside(f).substr(1) + root(f); },
     "' is damaged: entry 2 is of no known kind."},
    {"WithoutRoot", [](const std::string& f) { return inside(f); },
     "' is damaged: it does not end with the installation folder."},
    {"RelativePath", [](const std::string& f) { return log_bytes({{LOG_FILE, "README.txt"}}) + root(f); },
     "' is damaged: the path of entry 1 does not begin with a drive."},
    {"AnotherFolder", [](const std::string& f) { return inside(f) + root(f + "\\..\\Windows"); },
     "' names another installation folder than the one it lies in."},
};

class DamagedLogTest : public UninstallerTest, public testing::WithParamInterface<DamagedLog> {};

TEST_P(DamagedLogTest, RemovesNothingAndSaysWhy) {
    make_files({"Orbit\\README.txt"});
    if (GetParam().log) write_file(folder + "\\__uninst.dat", GetParam().log(folder));
    std::vector<std::string> before = tree(scratch);

    UninstallRun run = uninstall();
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].title, "Setup");
    EXPECT_EQ(run.messages[0].text,
              "The uninstall log `" + folder + "\\__uninst.dat" + GetParam().problem + "\n\nNothing was removed.");
    EXPECT_EQ(run.status, 1u);
    EXPECT_EQ(tree(scratch), before);
    EXPECT_TRUE(key_exists(product));
}

INSTANTIATE_TEST_SUITE_P(Logs, DamagedLogTest, testing::ValuesIn(DAMAGED_LOGS),
                         [](const auto& info) { return std::string(info.param.name); });

// Whoever may write in the installation folder may write its log: what lies outside the folder
// is left alone, but for a shortcut directly in a shortcut folder, and the message names it.
TEST_F(UninstallerTest, RefusesWhatLiesOutside) {
    make_files({"Orbit\\bin\\orbit.exe", "Victim\\keep.txt", "Victim\\notes.lnk", "Menu\\readme.txt",
                "Menu\\Orbit.lnk"});
    write_log({{LOG_FILE, at("Victim\\keep.txt")},
               {LOG_FILE, at("Victim\\notes.lnk")},
               {LOG_FILE, at("Menu\\readme.txt")},
               {LOG_FILE, at("Menu\\Orbit.lnk")},
               {LOG_LINK_FOLDER, at("Menu")},
               {LOG_FILE, at("Orbit\\..\\Victim\\keep.txt")},
               {LOG_DIRECTORY, at("Victim")},
               {LOG_FILE, at("Orbit\\bin\\orbit.exe")},
               {LOG_DIRECTORY, at("Orbit\\bin")}});

    UninstallRun run = uninstall();
    ASSERT_EQ(run.messages.size(), 2u);
    EXPECT_EQ(run.messages[1].title, "Setup");
    EXPECT_EQ(run.messages[1].text, incomplete() +                                               //
                                        "\n" + at("Victim\\keep.txt") + " (refused: outside the installation folder)" +
                                        "\n" + at("Victim\\notes.lnk") + " (refused: outside the installation folder)" +
                                        "\n" + at("Menu\\readme.txt") + " (refused: outside the installation folder)" +
                                        "\n" + at("Menu") + " (holds files that were not installed)" +
                                        "\n" + at("Orbit\\..\\Victim\\keep.txt") +
                                        " (refused: a name that Windows reads as another)" +
                                        "\n" + at("Victim") + " (refused: outside the installation folder)");
    EXPECT_EQ(run.status, 1u);
    EXPECT_EQ(tree(scratch), (std::vector<std::string>{"Menu\\", "Menu\\readme.txt = Menu\\readme.txt", "Victim\\",
                                                       "Victim\\keep.txt = Victim\\keep.txt",
                                                       "Victim\\notes.lnk = Victim\\notes.lnk"}));
    EXPECT_FALSE(key_exists(product));
}

TEST_F(UninstallerTest, KeepsAFileInUse) {
    make_files({"Orbit\\data.bin", "Orbit\\README.txt"});
    write_log({{LOG_FILE, at("Orbit\\data.bin")}, {LOG_FILE, at("Orbit\\README.txt")}});
    // Open as a program holds a file it works on: no one may delete it meanwhile.
    HANDLE in_use = CreateFileA(at("Orbit\\data.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr);
    ASSERT_NE(in_use, INVALID_HANDLE_VALUE);

    UninstallRun run = uninstall();
    CloseHandle(in_use);
    ASSERT_EQ(run.messages.size(), 2u);
    EXPECT_EQ(run.messages[1].text, incomplete() + "\n" + at("Orbit\\data.bin") + " (in use)\n" + folder +
                                        " (holds files that were not installed)");
    EXPECT_EQ(run.status, 1u);
    EXPECT_EQ(tree(scratch), (std::vector<std::string>{"Orbit\\", "Orbit\\data.bin = Orbit\\data.bin"}));
}

// Only the entry that names this uninstaller goes from the list of installed programs.
TEST_F(UninstallerTest, RemovesItsOwnRegistrationOnly) {
    const std::string other = "Other " + product;
    register_program(other, scratch + "\\Other\\__uninst.exe");
    write_log({});

    UninstallRun run = uninstall();
    EXPECT_EQ(run.status, 0u);
    EXPECT_FALSE(key_exists(product));
    EXPECT_TRUE(key_exists(other));
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, list_key(other).c_str());
}

// An earlier installer wrote the UninstallString unquoted. Windows then starts "__uninst.exe"
// with that command line, whose words come from its folder's name; none of them may choose a
// stage. (Wine quotes such a path itself, so the test starts the program as Windows would.)
TEST_F(UninstallerTest, NoWordsOfItsFoldersNameChooseAStage) {
    folder = scratch + "\\Orbit remove 0 x";
    uninstaller = folder + "\\__uninst.exe";
    fs::create_directories(folder);
    write_file(uninstaller, uninstaller_bytes());
    make_files({"Orbit remove 0 x\\README.txt"});
    write_log({{LOG_FILE, at("Orbit remove 0 x\\README.txt")}});
    register_program(product, uninstaller);

    UninstallRun run = watch_uninstallation(start_program_as(uninstaller, uninstaller, "C:\\"), true);
    ASSERT_EQ(run.messages.size(), 2u);
    EXPECT_EQ(run.messages[0].text, question());
    EXPECT_EQ(run.messages[1].text, "`" + product + "' has been removed from `" + folder + "'.");
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(tree(scratch), (std::vector<std::string>{"Orbit\\", "Orbit\\__uninst.exe = " + uninstaller_bytes()}));
}

TEST_F(UninstallerTest, ShowsItsWindowForALongLog) {
    LogEntries entries;
    std::vector<std::string> files;
    for (int i = 0; i < 400; ++i) files.push_back("Orbit\\data\\file" + std::to_string(i) + ".txt");
    make_files(files);
    for (const std::string& file : files) entries.push_back({LOG_FILE, at(file)});
    entries.push_back({LOG_DIRECTORY, at("Orbit\\data")});
    write_log(entries);

    UninstallRun run = uninstall();
    EXPECT_TRUE(run.window_seen);
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(tree(scratch), std::vector<std::string>{});
}

}  // namespace
