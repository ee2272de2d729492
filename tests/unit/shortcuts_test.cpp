/*
 * Tests how shortcut link paths are expanded, checked, given their folders and logged for the
 * uninstaller. The fixture gives the host four shell folders. Each test then either calls
 * expand_link_path, create_link_folders or create_shortcut directly, or runs a whole install built
 * with PackageWriter. It then checks installer.outcome, host.saved_links, the host's directory
 * tree and the uninstall log. In every expected log a shortcut's file comes before the folder made
 * for it, and the install root comes last.
 */
#include <unistd.h>

#include "install/shortcuts.h"
#include "tests/unit/install_fixture.h"
#include "uninstaller/removal_plan.h"

namespace {

const std::string DESKTOP = "C:\\Home\\Desktop";
const std::string PROGRAMS = "C:\\Home\\Start Menu\\Programs";
const std::string START_MENU = "C:\\Home\\Start Menu";
const std::string STARTUP = "C:\\Home\\Start Menu\\Programs\\Startup";

class ShortcutTest : public InstallTest {
protected:
    // The names are the ones the macros look up: the cases map $D to Desktop, $P to Programs, $S
    // to Start Menu and lowercase $s to Startup.
    void SetUp() override {
        InstallTest::SetUp();
        host.shell_folders = {{"Desktop", DESKTOP}, {"Programs", PROGRAMS}, {"Start Menu", START_MENU},
                              {"Startup", STARTUP}};
    }

    // Turns each result code into one string so that a case compares a single value; result is
    // read only when the code is LINK_EXPANDED, and "(none)" comes back only for a code outside
    // the switch.
    static std::string expanded(const std::string& link_path) {
        const char* result;
        switch (expand_link_path(link_path.c_str(), result)) {
        case LINK_EXPANDED: return result;
        case LINK_FOLDER_MISSING: return "(missing)";
        case LINK_FOLDER_REFUSED: return "(refused)";
        case LINK_PATH_TOO_LONG: return "(too long)";
        }
        return "(none)";
    }

    static LogEntries log_entries() {
        LogEntries entries;
        // Follows the installer's linked list from its head through next, so the entries come out
        // in list order, which the expectations below give as the file before its folder.
        for (const UninstallLogEntry* e = installer.uninstall_log; e; e = e->next) entries.emplace_back(e->kind, e->path);
        return entries;
    }

    // A link path of exactly MAX_SAVED_LINK_PATH characters.
    static std::string longest_link() {
        // "C:\\" is 3 characters, the 200 x's and one backslash bring it to 204, and
        // MAX_SAVED_LINK_PATH - 204 y's make up the rest.
        return "C:\\" + std::string(200, 'x') + "\\" + std::string(MAX_SAVED_LINK_PATH - 204, 'y');
    }

    static std::string cwd() {
        char buffer[1024];
        // current_directory fails when it cannot fill the buffer, and then the tests compare
        // "(none)".
        return current_directory(buffer, sizeof buffer) ? buffer : "(none)";
    }
};

// The cases hold that only D, P, S and lowercase s are macros, and that any other letter drops
// with its "$". "$$" gives one "$". A macro right after an expansion is kept as spelt, while one
// after any other character expands. A lone "$" at the end vanishes.
TEST_F(ShortcutTest, ExpandsMacrosWhereTheyStand) {
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\Orbit\\Orbit.lnk", "C:\\Orbit\\Orbit.lnk"},
        {"$D\\Orbit.lnk", DESKTOP + "\\Orbit.lnk"},
        {"$P\\Orbit\\Orbit Editor.lnk", PROGRAMS + "\\Orbit\\Orbit Editor.lnk"},
        {"$S\\Orbit.lnk", START_MENU + "\\Orbit.lnk"},
        {"$s\\Orbit.lnk", STARTUP + "\\Orbit.lnk"},
        {"$d\\Orbit.lnk", "\\Orbit.lnk"},
        {"$X\\Orbit.lnk", "\\Orbit.lnk"},
        {"A$D", "A" + DESKTOP},
        {"$D;$P", DESKTOP + ";" + PROGRAMS},
        {"$D$P", DESKTOP + "$P"},
        {"$$$D", "$D"},
        {"Orbit$", "Orbit"},
        {"$", ""},
        {"", ""},
    };
    for (const auto& [link_path, result] : cases) EXPECT_EQ(expanded(link_path), result) << link_path;
}

// Startup is removed after Desktop was looked up, so a failing lookup must report "(missing)"
// rather than the folder it found before.
TEST_F(ShortcutTest, FailedLookupNeverReusesThePreviousFolder) {
    host.shell_folders.erase("Startup");
    EXPECT_EQ(expanded("$D\\x.lnk"), DESKTOP + "\\x.lnk");
    EXPECT_EQ(expanded("$s\\x.lnk"), "(missing)");
    EXPECT_EQ(shell_folder_path("Startup"), nullptr);
}

TEST_F(ShortcutTest, ExpansionMustFitItsBuffer) {
    host.shell_folders["Desktop"] = "C:\\" + std::string(4000, 'd');
    // "C:\\" and 4000 d's make 4003 characters, and the backslash 4004, so the x's bring the
    // expansion to LINK_PATH_BUFFER_SIZE - 1, leaving one byte for the terminator.
    std::string fits = "$D\\" + std::string(LINK_PATH_BUFFER_SIZE - 1 - 4004, 'x');
    EXPECT_EQ(expanded(fits).size(), LINK_PATH_BUFFER_SIZE - 1);
    EXPECT_EQ(expanded(fits + "x"), "(too long)");
    // Even with no macro to expand, a path as long as the whole buffer is refused.
    EXPECT_EQ(expanded(std::string(LINK_PATH_BUFFER_SIZE, 'p')), "(too long)");
}

// The shell folders come from the user's own registry: an elevated installer takes none that lies
// in the Windows folder, or that is not a plain absolute path on a local drive.
TEST_F(ShortcutTest, ShellFoldersThatTheInstallerMustNotUseAreRefused) {
    // N counts as a network drive here. The cases refuse the Windows folder in any letter case,
    // with a trailing dot, with forward slashes or when reached through "..". They also refuse
    // share, relative and drive-relative paths. Windows2 is a different folder and passes.
    host.network_drives = {'N'};
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\Windows\\System32\\planted-by-user", "(refused)"},
        {"c:\\WINDOWS", "(refused)"},
        {"C:\\Windows.\\System32", "(refused)"},
        {"C:/Windows/Tasks", "(refused)"},
        {"C:\\Users\\..\\Windows\\x", "(refused)"},
        {"\\\\server\\share\\Desktop", "(refused)"},
        {"Desktop", "(refused)"},
        {"C:Desktop", "(refused)"},
        {"N:\\Desktop", "(refused)"},
        {"C:\\Windows2\\Desktop", "C:\\Windows2\\Desktop\\x.lnk"},
        {"D:\\Home\\Desktop", "D:\\Home\\Desktop\\x.lnk"},
    };
    for (const auto& [desktop, result] : cases) {
        host.shell_folders["Desktop"] = desktop;
        EXPECT_EQ(expanded("$D\\x.lnk"), result) << desktop;
    }
}

TEST_F(ShortcutTest, ShortcutInARefusedFolderIsSkippedAndNamed) {
    host.shell_folders["Desktop"] = "C:\\Windows\\System32\\planted-by-user";
    install([](PackageWriter& w) {
        w.header({"Orbit", "C:\\Orbit", "", "", ""});
        // The count of shortcut records comes before the records.
        w.u32(2);
        w.shortcut({"$D\\Orbit.lnk", "C:\\Orbit\\orbit.exe", "", "", ""});
        w.shortcut({"$P\\Orbit.lnk", "C:\\Orbit\\orbit.exe", "", "", ""});
    });
    // Nothing is made in the refused folder. The failure is counted and named by the link path as
    // spelt, while the $P shortcut is still installed.
    EXPECT_FALSE(exists("C:\\Windows"));
    EXPECT_EQ(installer.outcome.shortcuts_failed, 1u);
    ASSERT_EQ(installer.outcome.named_failure_count, 1u);
    EXPECT_STREQ(installer.outcome.named_failures[0].path, "$D\\Orbit.lnk");
    EXPECT_EQ(installer.outcome.named_failures[0].cause, CAUSE_SHELL_FOLDER_REFUSED);
    // The log holds only the shortcut that was made, its folder, and the install root last.
    EXPECT_EQ(contents("C:\\Orbit\\__uninst.dat"), log_bytes({{LOG_FILE, PROGRAMS + "\\Orbit.lnk"},
                                                             {LOG_LINK_FOLDER, PROGRAMS},
                                                             {LOG_INSTALL_ROOT, "C:\\Orbit\\"}}));
}

struct FolderWalkCase {
    const char* link;
    const char* logged_folder;
    // Host paths use "/" and omit "C:\\"; Work is added by the test, since it exists before each
    // case.
    std::vector<std::string> created;  // below C:\, as the host sees it
};

// The logged folder is the link path up to its last separator, spelt as given, doubled or forward
// slashes included, and even a link in the drive root logs one LOG_LINK_FOLDER entry. Each case
// also checks that the walk returns to C:\Work.
TEST_F(ShortcutTest, FolderWalkCreatesTheChainAndLogsTheInnermostFolder) {
    const FolderWalkCase cases[] = {
        {"C:\\A\\B\\x.lnk", "C:\\A\\B", {"A", "A/B"}},
        {"C:\\x.lnk", "", {}},
        {"C:/A/x.lnk", "C:/A", {"A"}},
        {"C:\\A\\\\x.lnk", "C:\\A\\", {"A"}},
        {"C:\\\\x.lnk", "C:\\", {}},
        // Windows drops a name's trailing dots and spaces; the log keeps the path as it is spelt.
        {"C:\\A.\\B \\x.lnk", "C:\\A.\\B ", {"A", "A/B"}},
    };
    std::filesystem::create_directories(host_path("C:\\Work"));
    for (const FolderWalkCase& c : cases) {
        SCOPED_TRACE(c.link);
        ASSERT_TRUE(change_directory("C:\\Work"));
        EXPECT_TRUE(create_link_folders(c.link));
        EXPECT_EQ(cwd(), "C:\\Work");
        EXPECT_EQ(log_entries(), (LogEntries{{LOG_LINK_FOLDER, c.logged_folder}}));
        std::vector<std::string> created = c.created;
        created.push_back("Work");
        // Sorted so that the comparison with tree does not depend on the order of the expected
        // list.
        std::sort(created.begin(), created.end());
        EXPECT_EQ(tree("C:\\"), created);
        // Clears the folders and the log so that the next case starts from an empty drive and an
        // empty uninstall log.
        std::filesystem::remove_all(host_path("C:\\A"));
        reset_installer();
    }
}

TEST_F(ShortcutTest, FolderThatCannotBeEnteredFailsTheWalk) {
    // A file named A stands where the first folder must be made.
    write_file(host_path("C:\\A"), "a file in the way");
    EXPECT_FALSE(create_link_folders("C:\\A\\B\\x.lnk"));
    // On failure the walk leaves the current directory at the drive root, logs nothing and does
    // not make B elsewhere.
    EXPECT_EQ(cwd(), "C:\\");
    EXPECT_TRUE(log_entries().empty());
    EXPECT_FALSE(exists("C:\\B"));
}

TEST_F(ShortcutTest, ShortcutIsLoggedFolderFirstAndSaved) {
    EXPECT_TRUE(create_shortcut("C:\\Orbit\\orbit.exe", "C:\\Menu\\Orbit.lnk", "C:\\Orbit", "", "Orbit"));
    EXPECT_EQ(log_entries(), (LogEntries{{LOG_FILE, "C:\\Menu\\Orbit.lnk"}, {LOG_LINK_FOLDER, "C:\\Menu"}}));
    ASSERT_EQ(host.saved_links.size(), 1u);
    EXPECT_EQ(host.saved_links[0].target_path, "C:\\Orbit\\orbit.exe");
    EXPECT_EQ(host.saved_links[0].arguments, "");
    EXPECT_TRUE(exists("C:\\Menu\\Orbit.lnk"));
}

TEST_F(ShortcutTest, ShortcutWhoseSaveFailsKeepsItsLogEntries) {
    // Whatever the shell wrote of it before failing is the uninstaller's to remove.
    std::filesystem::create_directories(host_path("C:\\Menu\\Orbit.lnk"));  // a folder in its place
    // The save fails because a directory holds the link's name, yet both log entries, written
    // before the save, stay.
    EXPECT_FALSE(create_shortcut("C:\\Orbit\\orbit.exe", "C:\\Menu\\Orbit.lnk", "", "", ""));
    EXPECT_TRUE(host.saved_links.empty());
    EXPECT_EQ(log_entries(), (LogEntries{{LOG_FILE, "C:\\Menu\\Orbit.lnk"}, {LOG_LINK_FOLDER, "C:\\Menu"}}));
}

// Each case must fail before any step with an effect: no folder is made, nothing is logged and no
// link is saved.
TEST_F(ShortcutTest, ShortcutsThatCannotBeMadeLeaveNoTrace) {
    struct Case {
        const char* why;
        std::string link;
        bool links_available;
    };
    const Case cases[] = {
        {"no shell link object", "C:\\Menu\\Orbit.lnk", false},
        {"longer than the shell saves", longest_link() + "y", true},
        {"not absolute", "\\Orbit.lnk", true},
        {"not absolute either", "Menu\\Orbit.lnk", true},
        // Names that Windows folds onto another: no folder is made, nothing is logged.
        {"a device as the link", "C:\\Menu\\CON.lnk", true},
        {"a folder of dots", "C:\\Menu\\...\\Orbit.lnk", true},
        {"a folder that Windows trims to nothing", "C:\\Menu\\. .\\Orbit.lnk", true},
        {"a device once trimmed", "C:\\Menu\\AUX.\\Orbit.lnk", true},
        {"a parent folder", "C:\\Menu\\..\\Orbit.lnk", true},
        {"a device as a folder", "C:\\Menu\\NUL\\Orbit.lnk", true},
        {"no name of its own", "C:\\Menu\\Orbit\\", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // With this false, the host offers no shell link object.
        host.shell_links_available = c.links_available;
        EXPECT_FALSE(create_shortcut("C:\\Orbit\\orbit.exe", c.link.c_str(), "", "", ""));
        EXPECT_TRUE(log_entries().empty());
        EXPECT_TRUE(host.saved_links.empty());
        EXPECT_TRUE(tree("C:\\").empty());
    }
    // The longest allowed path succeeds, so the "+ y" case above fails on its length alone.
    host.shell_links_available = true;
    EXPECT_TRUE(create_shortcut("C:\\Orbit\\orbit.exe", longest_link().c_str(), "", "", ""));
}

TEST_F(ShortcutTest, InstallationCountsShortcutsItCouldNotMake) {
    // Without Startup the $s shortcut fails and is counted. The others are made in package order,
    // so the $P shortcut, made last, heads the log.
    host.shell_folders.erase("Startup");
    install([](PackageWriter& w) {
        w.header({"Orbit", "C:\\Orbit", "", "", ""});
        w.u32(3);
        w.shortcut({"$s\\Orbit.lnk", "C:\\Orbit\\orbit.exe", "", "", ""});
        w.shortcut({"$D\\Orbit.lnk", "C:\\Orbit\\orbit.exe", "C:\\Orbit", "-a", "Orbit"});
        w.shortcut({"$P\\Orbit\\Orbit.lnk", "C:\\Orbit\\orbit.exe", "", "", ""});
    });
    EXPECT_EQ(installer.outcome.shortcuts_failed, 1u);
    EXPECT_EQ(contents("C:\\Orbit\\__uninst.dat"), log_bytes({{LOG_FILE, PROGRAMS + "\\Orbit\\Orbit.lnk"},
                                                             {LOG_LINK_FOLDER, PROGRAMS + "\\Orbit"},
                                                             {LOG_FILE, DESKTOP + "\\Orbit.lnk"},
                                                             {LOG_LINK_FOLDER, DESKTOP},
                                                             {LOG_INSTALL_ROOT, "C:\\Orbit\\"}}));
}

// The log keeps each path as the package spells it, with forward slashes, a doubled slash and
// trailing dots. On disk the link is made where Windows puts it, with "Acme Inc." trimmed to "Acme
// Inc".
TEST_F(ShortcutTest, LinkPathsAreLoggedAsSpeltAndReadByTheUninstallerAsWindowsDoes) {
    install([](PackageWriter& w) {
        w.header({"Orbit", "C:\\Orbit", "", "", ""});
        w.u32(3);
        w.shortcut({"C:/Menu//Orbit.lnk", "C:\\Orbit\\orbit.exe", "", "", ""});
        w.shortcut({"$D/Orbit.lnk", "C:\\Orbit\\orbit.exe", "", "", ""});
        w.shortcut({"C:\\Acme Inc.\\Orbit.lnk.", "C:\\Orbit\\orbit.exe", "", "", ""});
    });
    EXPECT_EQ(installer.outcome.shortcuts_failed, 0u);
    EXPECT_TRUE(exists("C:\\Acme Inc\\Orbit.lnk"));
    std::string log = contents("C:\\Orbit\\__uninst.dat");
    EXPECT_EQ(log, log_bytes({{LOG_FILE, "C:\\Acme Inc.\\Orbit.lnk."},
                              {LOG_LINK_FOLDER, "C:\\Acme Inc."},
                              {LOG_FILE, DESKTOP + "/Orbit.lnk"},
                              {LOG_LINK_FOLDER, DESKTOP},
                              {LOG_FILE, "C:/Menu//Orbit.lnk"},
                              {LOG_LINK_FOLDER, "C:/Menu/"},
                              {LOG_INSTALL_ROOT, "C:\\Orbit\\"}}));

    const char* shell_folders[] = {DESKTOP.c_str()};
    // Install root, Windows folder, and the shell folders with their count, against which the
    // uninstaller judges each logged path.
    FolderRules rules{"C:\\Orbit\\", "C:\\Windows", shell_folders, 1};
    RemovalPlan plan;
    // The uninstaller must read the log as sound and give every entry either ENTRY_REMOVE or
    // ENTRY_STAYS, never another decision.
    ASSERT_EQ(plan_removal(reinterpret_cast<const unsigned char*>(log.data()), log.size(), rules, plan), LOG_SOUND);
    for (size_t i = 0; i < plan.count; ++i)
        EXPECT_TRUE(plan.entries[i].decision == ENTRY_REMOVE || plan.entries[i].decision == ENTRY_STAYS)
            << plan.entries[i].path;
    free_removal_plan(plan);
}

}  // namespace
