// The host platform leads a Windows path where Windows would: the tests and fuzzers of the
// engine rely on it to see what an installation does on Windows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/host.h"
#include "platform/platform.h"
#include "tests/unit/test_support.h"

namespace {

class HostPathTest : public testing::Test {
protected:
    void SetUp() override {
        host_reset(drives.path());
        std::filesystem::create_directories(drives / "C/Orbit/Data");
        ASSERT_TRUE(change_directory("C:\\Orbit"));
    }
    void TearDown() override { chdir("/"); }

    std::string on_host(const std::string& relative) const { return drives / relative; }

    TempDir drives;
};

TEST_F(HostPathTest, ResolvesNamesAsWindowsDoes) {
    const std::pair<const char*, std::string> cases[] = {
        {"C:\\Orbit\\Data", "C/Orbit/Data"},
        {"c:/orbit/DATA", "C/Orbit/Data"},        // either separator, any case
        {"data\\new", "C/Orbit/Data/new"},        // relative to the current directory
        {"\\Orbit", "C/Orbit"},                   // the current drive's root
        {"C:Data", "C/Orbit/Data"},               // the current directory of drive C:
        {"D:Data", "D/Data"},                     // another drive: its root
        {"Data.", "C/Orbit/Data"},                // trailing dots and spaces are dropped
        {"Data . .", "C/Orbit/Data"},
        {"...", "C/Orbit"},                       // a name of dots names the folder it is in
        {". .\\x", "C/Orbit/x"},
        {"..\\..\\..\\x", "C/x"},                 // never above the drive's root
        {"C:\\..\\Orbit\\.\\Data\\..", "C/Orbit"},
    };
    for (const auto& [windows_path, relative] : cases) {
        HostPath resolved = resolve_host_path(windows_path);
        EXPECT_EQ(resolved.path, on_host(relative)) << windows_path;
        EXPECT_FALSE(resolved.is_device) << windows_path;
    }
}

TEST_F(HostPathTest, DeviceNamesLeadToDevices) {
    for (const char* path : {"NUL", "nul.txt", "C:\\Orbit\\con", "Com1.log", "LPT9", "aux .x", "CONOUT$"}) {
        EXPECT_TRUE(resolve_host_path(path).is_device) << path;
        EXPECT_FALSE(make_directory(path)) << path;
    }
    for (const char* path : {"console", "COM10", "nul-x", "CONIN"}) EXPECT_FALSE(resolve_host_path(path).is_device) << path;
}

TEST_F(HostPathTest, CurrentDirectoryReadsBackInWindowsForm) {
    ASSERT_TRUE(change_directory("DATA"));
    char cwd[64];
    ASSERT_TRUE(current_directory(cwd, sizeof cwd));
    EXPECT_STREQ(cwd, "C:\\Orbit\\Data");  // the entry's own name, as it stands on disk
    EXPECT_FALSE(current_directory(cwd, strlen("C:\\Orbit\\Data")));
    ASSERT_TRUE(change_directory("C:\\"));
    ASSERT_TRUE(current_directory(cwd, sizeof cwd));
    EXPECT_STREQ(cwd, "C:\\");
}

}  // namespace
