// The uninstaller's decisions on an uninstall log: which logs it refuses to act on at all, and
// what it does with each entry of a sound one, before anything is removed.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/host.h"
#include "tests/support/log_bytes.h"
#include "uninstaller/removal_plan.h"

namespace {

// The two shell folders every plan gets; the cases below expect each of them, and a folder spelt
// to read as one of them, to end as ENTRY_STAYS rather than be removed.
const char* const SHELL_FOLDERS[] = {"C:\\Users\\Ann\\Desktop", "C:\\Users\\Ann\\Start Menu\\Programs"};

LogProblem plan_log(const std::string& bytes, RemovalPlan& plan, const char* log_folder = "C:\\Orbit\\") {
    // Fields in the order FolderRules takes them: the log's folder, the Windows folder, the shell
    // folder array and its element count (2 here).
    FolderRules rules{log_folder, "C:\\Windows", SHELL_FOLDERS, std::size(SHELL_FOLDERS)};
    return plan_removal(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), rules, plan);
}

// The problem plus a copy of each entry's decision, so the RemovalPlan can be freed before the
// test looks at the outcome.
struct Plan {
    LogProblem problem;
    std::vector<EntryDecision> decisions;
};

// The entries, then the installation folder `root` as the installer ends every log.
Plan plan_entries(LogEntries entries, const char* root = "C:\\Orbit\\") {
    // The root goes last, so decisions always hold one more element than the entries given, the
    // last being the root's own decision.
    entries.push_back({LOG_INSTALL_ROOT, root});
    RemovalPlan plan;
    // The log's folder passed is the root itself, so through this helper the root always names the
    // folder the log lies in.
    Plan result{plan_log(log_bytes(entries), plan, root), {}};
    // A refused log leaves count at 0, so decisions stays empty for it.
    for (size_t i = 0; i < plan.count; ++i) result.decisions.push_back(plan.entries[i].decision);
    free_removal_plan(plan);
    return result;
}

// Seven entries plus the appended root give eight decisions; only the Desktop link folder stays,
// being a shell folder, while Programs\Orbit below the Programs folder is removed.
TEST(RemovalPlan, AnInstallationAsTheInstallerLogsIt) {
    Plan plan = plan_entries({
        {LOG_FILE, "C:\\Users\\Ann\\Start Menu\\Programs\\Orbit\\Orbit manual.lnk"},
        {LOG_LINK_FOLDER, "C:\\Users\\Ann\\Start Menu\\Programs\\Orbit"},
        {LOG_FILE, "C:\\Users\\Ann\\Desktop\\Orbit.lnk"},
        {LOG_LINK_FOLDER, "C:\\Users\\Ann\\Desktop"},
        {LOG_FILE, "C:\\Orbit\\docs\\manual.txt"},
        {LOG_DIRECTORY, "C:\\Orbit\\docs"},
        {LOG_FILE, "C:\\Orbit\\README.txt"},
    });
    EXPECT_EQ(plan.problem, LOG_SOUND);
    EXPECT_EQ(plan.decisions, (std::vector<EntryDecision>{ENTRY_REMOVE, ENTRY_REMOVE, ENTRY_REMOVE, ENTRY_STAYS,
                                                          ENTRY_REMOVE, ENTRY_REMOVE, ENTRY_REMOVE, ENTRY_REMOVE}));
}

// One damaged log and the problem plan_removal must report for it.
struct DamageCase {
    const char* name;
    std::string bytes;
    LogProblem problem;
    // Zero-based index of the entry at fault: UnknownKind expects 1 because FILE_ENTRY comes first
    // at 0.
    size_t problem_entry;  // for LOG_UNKNOWN_KIND and LOG_NOT_ABSOLUTE
};

// Lets gtest print a failing case by its name rather than by its raw bytes.
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

// Encoded pieces that the damage cases below splice together or cut short byte by byte.
const std::string ROOT = log_bytes({{LOG_INSTALL_ROOT, "C:\\Orbit\\"}});
const std::string FILE_ENTRY = log_bytes({{LOG_FILE, "C:\\Orbit\\a.txt"}});

const DamageCase DAMAGE[] = {
    {"Empty", "", LOG_WITHOUT_ROOT, 0},
    {"LengthPastTheEnd", FILE_ENTRY + ROOT.substr(0, ROOT.size() - 1), LOG_CUT, 0},
    {"HeadCutShort", ROOT + std::string("\x00\x05", 2), LOG_CUT, 0},
    {"UnknownKind", FILE_ENTRY + log_bytes({{2, "C:\\Orbit\\b"}}) + ROOT, LOG_UNKNOWN_KIND, 1},
    {"NoRoot", FILE_ENTRY, LOG_WITHOUT_ROOT, 0},
    {"RootNotLast", ROOT + FILE_ENTRY, LOG_WITHOUT_ROOT, 0},
    {"TwoRoots", ROOT + ROOT, LOG_WITHOUT_ROOT, 0},
    {"RootWithoutBackslash", log_bytes({{LOG_INSTALL_ROOT, "C:\\Orbit"}}), LOG_WITHOUT_ROOT, 0},
    {"RelativePath", FILE_ENTRY + log_bytes({{LOG_FILE, "Orbit\\a.txt"}}) + ROOT, LOG_NOT_ABSOLUTE, 1},
    {"DriveRelativePath", log_bytes({{LOG_FILE, "C:a.txt"}}) + ROOT, LOG_NOT_ABSOLUTE, 0},
    {"NetworkPath", log_bytes({{LOG_DIRECTORY, "\\\\server\\share"}}) + ROOT, LOG_NOT_ABSOLUTE, 0},
    {"EmptyFilePath", log_bytes({{LOG_FILE, ""}}) + ROOT, LOG_NOT_ABSOLUTE, 0},
    {"RootElsewhere", log_bytes({{LOG_INSTALL_ROOT, "C:\\Windows\\"}}), LOG_OF_ANOTHER_FOLDER, 0},
    {"RootAnotherDrive", log_bytes({{LOG_INSTALL_ROOT, "D:\\Orbit\\"}}), LOG_OF_ANOTHER_FOLDER, 0},
};

class DamagedLogTest : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedLogTest, IsNotActedOn) {
    RemovalPlan plan;
    // Every damaged case is planned against the default log folder C:\Orbit\.
    EXPECT_EQ(plan_log(GetParam().bytes, plan), GetParam().problem);
    // A refused log must leave no entries at all: count 0 and a null array, which is why these
    // plans are never freed.
    EXPECT_EQ(plan.count, 0u);
    EXPECT_EQ(plan.entries, nullptr);
    // problem_entry is checked only for the two problems that point at a single entry.
    if (GetParam().problem == LOG_UNKNOWN_KIND || GetParam().problem == LOG_NOT_ABSOLUTE) {
        EXPECT_EQ(plan.problem_entry, GetParam().problem_entry);
    }
}

// Case names become test names, so each must be unique and usable as a gtest name.
INSTANTIATE_TEST_SUITE_P(Logs, DamagedLogTest, testing::ValuesIn(DAMAGE),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RemovalPlan, FolderNamesWithoutCase) {
    // Entry and root differ in case from each other; the log folder here is the root as given,
    // C:\ORBIT\.
    EXPECT_EQ(plan_entries({{LOG_FILE, "c:\\oRBIT\\a.txt"}}, "C:\\ORBIT\\").problem, LOG_SOUND);
    RemovalPlan plan;
    // Lower-case root against the default log folder C:\Orbit\: the root must still match, and the
    // entry inside it be removed.
    EXPECT_EQ(plan_log(log_bytes({{LOG_FILE, "C:\\orbit\\a.txt"}, {LOG_INSTALL_ROOT, "c:\\orbit\\"}}), plan), LOG_SOUND);
    EXPECT_EQ(plan.entries[0].decision, ENTRY_REMOVE);
    free_removal_plan(plan);
}

// What becomes of the first entry; the others are there for it, the log ends in C:\Orbit\.
struct EntryCase {
    const char* name;
    LogEntries entries;
    EntryDecision decision;
};

void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.name; }

// Link folder cases show that a shortcut matches a LOG_LINK_FOLDER only as its direct child, in
// any case and wherever that folder is logged; a LOG_DIRECTORY of the same path does not count,
// and an empty link folder stands for a drive root.
const EntryCase ENTRIES[] = {
    {"FileInside", {{LOG_FILE, "C:\\Orbit\\bin\\orbit.exe"}}, ENTRY_REMOVE},
    {"FolderInside", {{LOG_DIRECTORY, "C:\\Orbit\\bin"}}, ENTRY_REMOVE},
    {"FileOutside", {{LOG_FILE, "C:\\Users\\Ann\\thesis.doc"}}, ENTRY_REFUSED_OUTSIDE},
    {"FolderOutside", {{LOG_DIRECTORY, "C:\\Users\\Ann\\Documents"}}, ENTRY_REFUSED_OUTSIDE},
    {"ALongerFolderIsOutside", {{LOG_FILE, "C:\\Orbit2\\a.txt"}}, ENTRY_REFUSED_OUTSIDE},
    {"TheFolderWithoutBackslashIsOutside", {{LOG_DIRECTORY, "C:\\Orbit"}}, ENTRY_REFUSED_OUTSIDE},
    {"ShortcutInALinkFolder",
     {{LOG_FILE, "C:\\Menu\\Orbit\\Orbit.lnk"}, {LOG_LINK_FOLDER, "C:\\Menu\\Orbit"}},
     ENTRY_REMOVE},
    {"ShortcutInALinkFolderNamedLater",
     {{LOG_FILE, "C:\\Menu\\Orbit\\Orbit.LNK"}, {LOG_FILE, "C:\\Orbit\\a"}, {LOG_LINK_FOLDER, "c:\\menu\\orbit"}},
     ENTRY_REMOVE},
    {"ShortcutBelowALinkFolder",
     {{LOG_FILE, "C:\\Menu\\Orbit\\Sub\\Orbit.lnk"}, {LOG_LINK_FOLDER, "C:\\Menu\\Orbit"}},
     ENTRY_REFUSED_OUTSIDE},
    {"ShortcutWithoutLinkFolder", {{LOG_FILE, "C:\\Menu\\Orbit\\Orbit.lnk"}}, ENTRY_REFUSED_OUTSIDE},
    {"OtherFileInALinkFolder",
     {{LOG_FILE, "C:\\Menu\\Orbit\\Orbit.exe"}, {LOG_LINK_FOLDER, "C:\\Menu\\Orbit"}},
     ENTRY_REFUSED_OUTSIDE},
    {"ShortcutInALinkFolderThatIsAFileEntry",
     {{LOG_FILE, "C:\\Menu\\Orbit\\Orbit.lnk"}, {LOG_DIRECTORY, "C:\\Menu\\Orbit"}},
     ENTRY_REFUSED_OUTSIDE},
    {"LinkFolderOutside", {{LOG_LINK_FOLDER, "C:\\Menu\\Orbit"}}, ENTRY_REMOVE},
    {"ShortcutOnTheDesktop",
     {{LOG_FILE, "C:\\Users\\Ann\\Desktop\\Orbit.lnk"}, {LOG_LINK_FOLDER, "C:\\Users\\Ann\\Desktop"}},
     ENTRY_REMOVE},
    {"TheDesktopStays", {{LOG_LINK_FOLDER, "C:\\Users\\Ann\\Desktop"}}, ENTRY_STAYS},
    {"TheDesktopStaysWithoutCase", {{LOG_LINK_FOLDER, "c:\\users\\ann\\DESKTOP"}}, ENTRY_STAYS},
    {"TheProgramsFolderStaysAsADirectory", {{LOG_DIRECTORY, "C:\\Users\\Ann\\Start Menu\\Programs"}}, ENTRY_STAYS},
    {"ShortcutInADriveRoot", {{LOG_FILE, "C:\\Orbit.lnk"}, {LOG_LINK_FOLDER, ""}}, ENTRY_REMOVE},
    {"ShortcutInADriveRootWithoutItsFolder", {{LOG_FILE, "C:\\Orbit.lnk"}}, ENTRY_REFUSED_OUTSIDE},
    {"EmptyLinkFolderIsADriveRoot", {{LOG_LINK_FOLDER, ""}}, ENTRY_STAYS},
    {"TheWindowsFolderStays", {{LOG_DIRECTORY, "c:\\windows"}}, ENTRY_STAYS},
    {"ShortcutInTheWindowsFolder",
     {{LOG_FILE, "C:\\Windows\\Orbit.lnk"}, {LOG_LINK_FOLDER, "C:\\Windows"}},
     ENTRY_REFUSED_WINDOWS},
    {"LinkFolderInTheWindowsFolder", {{LOG_LINK_FOLDER, "C:\\WINDOWS\\System32\\Tasks"}}, ENTRY_REFUSED_WINDOWS},
    {"NotTheWindowsFolder", {{LOG_LINK_FOLDER, "C:\\Windows2\\Menu"}}, ENTRY_REMOVE},
    {"TheUninstaller", {{LOG_FILE, "C:\\Orbit\\__uninst.exe"}}, ENTRY_UNINSTALLER},
    {"TheLog", {{LOG_FILE, "C:\\Orbit\\__UNINST.DAT"}}, ENTRY_UNINSTALLER},
    {"AnUninstallerBelow", {{LOG_FILE, "C:\\Orbit\\bin\\__uninst.exe"}}, ENTRY_REMOVE},
    // Inside C:\Orbit\ by its letters, elsewhere by Windows' reading of them.
    {"ClimbingOut", {{LOG_FILE, "C:\\Orbit\\..\\Windows\\win.ini"}}, ENTRY_REFUSED_NAME},
    {"ClimbingOutOfALinkFolder",
     {{LOG_FILE, "C:\\Menu\\..\\x.lnk"}, {LOG_LINK_FOLDER, "C:\\Menu\\.."}},
     ENTRY_REFUSED_NAME},
    {"CurrentFolder", {{LOG_FILE, "C:\\Orbit\\.\\a.txt"}}, ENTRY_REFUSED_NAME},
    {"ClimbingAtTheEnd", {{LOG_DIRECTORY, "C:\\Orbit\\docs\\.."}}, ENTRY_REFUSED_NAME},
    {"DotsThatWindowsTrimsToNothing", {{LOG_FILE, "C:\\Orbit\\. .\\a.txt"}}, ENTRY_REFUSED_NAME},
    {"Device", {{LOG_FILE, "C:\\Orbit\\nul.txt"}}, ENTRY_REFUSED_NAME},
    {"DeviceOnceTrimmed", {{LOG_FILE, "C:\\Orbit\\con ."}}, ENTRY_REFUSED_NAME},
    {"SlashesThatClimb", {{LOG_FILE, "C:\\Orbit\\docs/..\\..\\boot.ini"}}, ENTRY_REFUSED_NAME},
    {"ControlCharacter", {{LOG_FILE, "C:\\Orbit\\a\tb"}}, ENTRY_REFUSED_NAME},
    {"ZeroByte", {{LOG_FILE, std::string("C:\\Orbit\\a.txt\0\\..\\..\\x", 24)}}, ENTRY_REFUSED_NAME},
    {"TrimmedIntoTheWindowsFolder", {{LOG_FILE, "C:\\Windows.\\x.lnk"}, {LOG_LINK_FOLDER, "C:/Windows "}},
     ENTRY_REFUSED_WINDOWS},
    {"TrimmedOntoTheDesktop", {{LOG_LINK_FOLDER, "C:\\Users\\Ann\\Desktop.\\"}}, ENTRY_STAYS},
};

class EntryTest : public testing::TestWithParam<EntryCase> {};

// Only the first decision is checked; the root's decision at the end is not.
TEST_P(EntryTest, IsDecided) {
    Plan plan = plan_entries(GetParam().entries);
    // ASSERT stops the test before front() could run on the empty vector of a refused log.
    ASSERT_EQ(plan.problem, LOG_SOUND);
    EXPECT_EQ(plan.decisions.front(), GetParam().decision);
}

INSTANTIATE_TEST_SUITE_P(Entries, EntryTest, testing::ValuesIn(ENTRIES),
                         [](const auto& info) { return std::string(info.param.name); });

// The installer logs paths as they are spelt: with forward slashes, doubled separators, names
// with trailing dots and spaces, which Windows reads as plain paths. The uninstaller judges and
// removes what Windows reads.
TEST(RemovalPlan, ReadsPathsAsWindowsDoes) {
    // Each pair is a logged spelling and the path expected once forward slashes become
    // backslashes, doubled separators collapse and trailing dots, spaces and separators are
    // trimmed.
    const std::pair<std::string, std::string> cases[] = {
        {"C:/Orbit/docs/guide.txt", "C:\\Orbit\\docs\\guide.txt"},
        {"C:\\Orbit\\\\docs//guide.txt", "C:\\Orbit\\docs\\guide.txt"},
        {"C:\\Orbit\\docs.", "C:\\Orbit\\docs"},
        {"C:\\Orbit\\docs. .\\guide.txt ", "C:\\Orbit\\docs\\guide.txt"},
        {"C:\\Orbit\\docs\\", "C:\\Orbit\\docs"},
        {"C:\\Orbit\\docs\\\\", "C:\\Orbit\\docs"},
    };
    for (const auto& [logged, read] : cases) {
        SCOPED_TRACE(logged);
        RemovalPlan plan;
        // The root is spelt with a forward slash, yet it must match the log folder C:\Orbit\.
        ASSERT_EQ(plan_log(log_bytes({{LOG_FILE, logged}, {LOG_INSTALL_ROOT, "C:/Orbit\\"}}), plan), LOG_SOUND);
        EXPECT_EQ(plan.entries[0].path, read);
        // The stored length follows the path as read, not the logged bytes: "C:\Orbit\docs\\"
        // gives 13, not 15.
        EXPECT_EQ(plan.entries[0].length, read.size());
        EXPECT_EQ(plan.entries[0].decision, ENTRY_REMOVE);
        // The root is rewritten to backslashes but keeps its final one.
        EXPECT_STREQ(plan.entries[1].path, "C:\\Orbit\\");
        free_removal_plan(plan);
    }
}

// The log that an installation with a link path "C:\Acme Inc.\\Orbit.lnk" writes: the link's
// folder cut before its last separator, the link as it is spelt.
TEST(RemovalPlan, ShortcutLoggedWithDoubledSeparatorsAndATrailingDot) {
    // "C:\Acme Inc.\" reads as C:\Acme Inc, which is also the shortcut's folder once the doubled
    // separator collapses and the dot is trimmed, so the shortcut finds its link folder; decisions
    // are shortcut, folder, root.
    Plan plan = plan_entries({{LOG_FILE, "C:\\Acme Inc.\\\\Orbit.lnk"}, {LOG_LINK_FOLDER, "C:\\Acme Inc.\\"}});
    EXPECT_EQ(plan.problem, LOG_SOUND);
    EXPECT_EQ(plan.decisions, (std::vector<EntryDecision>{ENTRY_REMOVE, ENTRY_REMOVE, ENTRY_REMOVE}));
    // A link in a drive's root written with a doubled separator: its folder is the root itself.
    plan = plan_entries({{LOG_FILE, "C:\\\\Orbit.lnk"}, {LOG_LINK_FOLDER, "C:\\"}});
    EXPECT_EQ(plan.decisions, (std::vector<EntryDecision>{ENTRY_REMOVE, ENTRY_STAYS, ENTRY_REMOVE}));
}

// A log written by someone else may hold any number of shortcuts and shortcut folders: the plan
// must not compare each with each before the question is asked.
TEST(RemovalPlan, ShortcutsFindTheirFoldersWithoutComparingEachWithEach) {
    // 4000 shortcuts, each paired with its own link folder, 8000 entries before the root.
    constexpr size_t COUNT = 4000;
    LogEntries entries;
    for (size_t i = 0; i < COUNT; ++i) {
        std::string folder = "C:\\Menu\\Folder " + std::to_string(i);
        entries.push_back({LOG_FILE, folder + "\\Orbit.lnk"});
        entries.push_back({LOG_LINK_FOLDER, folder});
    }
    // Reset so the count measures only this plan.
    host.path_comparisons = 0;
    Plan plan = plan_entries(entries);
    ASSERT_EQ(plan.problem, LOG_SOUND);
    // 2 × 4000 + 1 = 8001: every shortcut, every link folder and the root.
    EXPECT_EQ(std::count(plan.decisions.begin(), plan.decisions.end(), ENTRY_REMOVE), ptrdiff_t(2 * COUNT + 1));
    // Each with each would take COUNT² = 16,000,000; sorted, some 40 for each entry.
    EXPECT_LT(host.path_comparisons, 40 * 2 * COUNT) << host.path_comparisons;
}

// The installation folder itself is removed when it is empty, unless it is one that stays.
TEST(RemovalPlan, InstallationFolder) {
    EXPECT_EQ(plan_entries({}).decisions, std::vector<EntryDecision>{ENTRY_REMOVE});
    // A drive root, a shell folder and the Windows folder as root all stay.
    EXPECT_EQ(plan_entries({}, "C:\\").decisions, std::vector<EntryDecision>{ENTRY_STAYS});
    EXPECT_EQ(plan_entries({}, "C:\\Users\\Ann\\Desktop\\").decisions, std::vector<EntryDecision>{ENTRY_STAYS});
    EXPECT_EQ(plan_entries({}, "C:\\Windows\\").decisions, std::vector<EntryDecision>{ENTRY_STAYS});
    // A root below the Windows folder is refused, and so is every file in it, as
    // ENTRY_REFUSED_WINDOWS rather than ENTRY_STAYS.
    EXPECT_EQ(plan_entries({{LOG_FILE, "C:\\Windows\\Orbit\\a.dll"}}, "C:\\Windows\\Orbit\\").decisions,
              (std::vector<EntryDecision>{ENTRY_REFUSED_WINDOWS, ENTRY_REFUSED_WINDOWS}));
    // C:\a.txt lies inside the root C:\, so it is removed while the drive root stays.
    EXPECT_EQ(plan_entries({{LOG_FILE, "C:\\a.txt"}}, "C:\\").decisions,
              (std::vector<EntryDecision>{ENTRY_REMOVE, ENTRY_STAYS}));
    // Read as Windows reads it: a trailing dot names the folder the log lies in, ".." another.
    RemovalPlan plan;
    // "C:\Orbit.\" has its trailing dot trimmed, giving C:\Orbit\, the folder the log lies in.
    EXPECT_EQ(plan_log(log_bytes({{LOG_INSTALL_ROOT, "C:\\Orbit.\\"}}), plan, "C:\\Orbit\\"), LOG_SOUND);
    EXPECT_EQ(plan.entries[0].decision, ENTRY_REMOVE);
    // Freed before the same RemovalPlan is reused for the next call.
    free_removal_plan(plan);
    EXPECT_EQ(plan_log(log_bytes({{LOG_INSTALL_ROOT, "C:\\Orbit\\x\\..\\"}}), plan, "C:\\Orbit\\"),
              LOG_OF_ANOTHER_FOLDER);
}

}  // namespace
