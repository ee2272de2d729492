// The bytes of "__uninst.dat", written out by hand: the installation writes them, the tests'
// encoder makes them, and the readers read them. The other tests build their expected logs with
// the encoder; this one holds the encoder to the format.
#include <iterator>
#include <string>
#include <vector>

#include "tests/unit/install_fixture.h"
#include "uninstaller/removal_plan.h"

namespace {

// Each entry: its kind, the length of its path (u16, low byte first) and the path. Newest first.
constexpr char ORBIT_LOG_LITERAL[] =
    "\x00" "\x11\x00" "C:\\Menu\\Orbit.lnk"     // the shortcut
    "\x04" "\x07\x00" "C:\\Menu"                // the folder made for it
    "\x00" "\x13\x00" "C:\\Orbit\\docs\\a.txt"  // a file
    "\x01" "\x0D\x00" "C:\\Orbit\\docs"         // the directory that holds it
    "\x03" "\x09\x00" "C:\\Orbit\\";            // the installation folder, always last
const std::string ORBIT_LOG(ORBIT_LOG_LITERAL, sizeof ORBIT_LOG_LITERAL - 1);

const LogEntries ORBIT_ENTRIES = {
    {LOG_FILE, "C:\\Menu\\Orbit.lnk"},
    {LOG_LINK_FOLDER, "C:\\Menu"},
    {LOG_FILE, "C:\\Orbit\\docs\\a.txt"},
    {LOG_DIRECTORY, "C:\\Orbit\\docs"},
    {LOG_INSTALL_ROOT, "C:\\Orbit\\"},
};

TEST_F(InstallTest, InstallationWritesTheLogByteForByte) {
    install(package(orbit_header(), {{"C:\\Menu\\Orbit.lnk", "C:\\Orbit\\docs\\a.txt", "", "", ""}},
                    [](PackageWriter& w) {
                        w.directory("docs");
                        w.file("a.txt", "a");
                        w.parent();
                    }));
    EXPECT_EQ(contents("C:\\Orbit\\__uninst.dat"), ORBIT_LOG);
}

TEST(UninstallLog, TheTestsEncoderWritesItByteForByte) {
    EXPECT_EQ(log_bytes(ORBIT_ENTRIES), ORBIT_LOG);
}

TEST(UninstallLog, EveryEntryIsReadWithItsShape) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(ORBIT_LOG.data());
    size_t position = 0;
    LogEntries read;
    LogFileEntry entry;
    while (read_log_entry(bytes, ORBIT_LOG.size(), position, entry) == LOG_ENTRY_READ) {
        read.emplace_back(entry.kind, std::string(entry.path, entry.length));
        EXPECT_EQ(log_entry_shape(entry, position == ORBIT_LOG.size()), LOG_SHAPE_SOUND) << read.back().second;
    }
    EXPECT_EQ(read, ORBIT_ENTRIES);
    EXPECT_EQ(position, ORBIT_LOG.size());
    EXPECT_EQ(read_log_entry(bytes, ORBIT_LOG.size(), position, entry), LOG_ENDED);
}

TEST(UninstallLog, TheUninstallerPlansToRemoveEveryEntry) {
    const char* const shell_folders[] = {"C:\\Users\\Ann\\Desktop"};
    const FolderRules rules{"C:\\Orbit\\", "C:\\Windows", shell_folders, std::size(shell_folders)};
    RemovalPlan plan;
    ASSERT_EQ(plan_removal(reinterpret_cast<const unsigned char*>(ORBIT_LOG.data()), ORBIT_LOG.size(), rules, plan),
              LOG_SOUND);
    LogEntries planned;
    for (size_t i = 0; i < plan.count; ++i) {
        planned.emplace_back(plan.entries[i].kind, plan.entries[i].path);
        EXPECT_EQ(plan.entries[i].decision, ENTRY_REMOVE) << plan.entries[i].path;
    }
    free_removal_plan(plan);
    EXPECT_EQ(planned, ORBIT_ENTRIES);
}

}  // namespace
