// caskerel log reads the uninstall log that the installation engine writes.
#include <gtest/gtest.h>
#include <unistd.h>

#include "install/installer_state.h"
#include "install/uninstall_log.h"
#include "platform/host.h"
#include "tests/support/installer_file.h"
#include "tests/unit/cli_support.h"

namespace {

class LogTest : public testing::Test {
protected:
    void TearDown() override { reset_installer(); }
    TempDir dir;
    const std::string log = dir / "__uninst.dat";
};

TEST_F(LogTest, PrintsWhatTheEngineLoggedNewestFirst) {
    // The engine's host is rooted at the temp dir and leaves the working directory changed, so the
    // current one is saved first and put back once the log is written.
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    host_reset(dir.path());
    log_add(LOG_INSTALL_ROOT, "C:\\Orbit\\", "", true);
    log_add(LOG_DIRECTORY, "C:\\Orbit\\", "docs", true);
    log_add(LOG_FILE, "C:\\Orbit\\docs\\", "caf\xE9.txt", true);  // code page 1252
    log_add(LOG_LINK_FOLDER, "C:\\Users\\me\\Start Menu\\Programs\\", "Orbit", true);
    // The Windows path C:\__uninst.dat lands under the host root as C/__uninst.dat, which is the
    // path the command below reads.
    bool written = write_uninstall_log("C:\\__uninst.dat");
    // The directory is restored before asserting on the write, so a failed write does not leave
    // the process in the temp dir.
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_TRUE(written);

    // With --code-page 1252, the single byte of the logged name is printed as its two UTF-8 bytes.
    CommandResult result = run_caskerel({"log", dir / "C/__uninst.dat", "--code-page", "1252"});
    EXPECT_EQ(result.status, 0) << result.err;
    // Entries come out in reverse of the log_add order, with each kind padded to one column.
    EXPECT_EQ(result.out,
              "link-folder C:\\Users\\me\\Start Menu\\Programs\\Orbit\n"
              "file        C:\\Orbit\\docs\\caf\xC3\xA9.txt\n"
              "directory   C:\\Orbit\\docs\n"
              "root        C:\\Orbit\\\n");
}

TEST_F(LogTest, AnEmptyLogHasNoLines) {
    write_file(log, "");
    CommandResult result = run_caskerel({"log", log});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out + result.err, "");
}

struct DamagedLog {
    std::string bytes;
    std::string what;
};

class DamagedLogTest : public LogTest, public testing::WithParamInterface<DamagedLog> {};

// A damaged log exits with status 2 and names the offset of the first bad entry.
TEST_P(DamagedLogTest, FailsNamingTheEntry) {
    write_file(log, GetParam().bytes);
    CommandResult result = run_caskerel({"log", log});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "caskerel: " + log + ": " + GetParam().what + "\n");
}

// The length argument keeps the embedded zero bytes. In the third case the entry at byte 0 reads
// whole, so the error points at the next one.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedLogTest,
    testing::Values(DamagedLog{std::string("\x07\x01\x00x", 4), "unknown entry kind 7 at byte 0"},
                    DamagedLog{std::string("\x00\x05\x00" "abc", 6), "the entry at byte 0 is cut short"},
                    DamagedLog{std::string("\x01\x01\x00" "d" "\x00\x02", 6), "the entry at byte 4 is cut short"}));

}  // namespace
