// Installs packages through the host platform: drive C: is a temporary folder, the package a
// real installer file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "install/installation.h"
#include "install/installer_state.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "tests/support/installer_file.h"
#include "tests/support/log_bytes.h"
#include "tests/support/recording_ui.h"
#include "tests/support/test_package.h"
#include "tests/unit/test_support.h"

// Each test gets fresh drives and files folders, and the host is pointed at drives so that Windows
// paths resolve below it.
class InstallTest : public testing::Test {
protected:
    void SetUp() override {
        // Drive letters map to folders under drives, so that C:\Orbit is drives/C/Orbit on the
        // host.
        host_reset(drives.path());
        // Clears the recorded UI so that counts such as completed_button_calls and progress_draws
        // start empty.
        recorded_ui = {};
    }
    void TearDown() override {
        // Moves the process out of any folder below the temporary drives that a test may have
        // entered.
        chdir("/");
        reset_installer();
    }

    // Writes the installer file behind a four-byte stub and returns its path.
    std::string write(const PackageContent& content, int block_size = DEFAULT_BLOCK_SIZE) {
        std::string path = files / "setup.exe";
        write_installer(path, {"stub", 0, block_size}, content);
        return path;
    }

    static void open_file(const std::string& path) { ASSERT_EQ(open_installer(path.c_str(), 4), PACKAGE_OPENED); }

    void open(const PackageContent& content, uint32_t package_total = 0) {
        open_file(write(content));
        // Assigned after the package is opened, so the test's value is the one run_installation
        // sees.
        installer.package_total = package_total;
    }

    void install(const PackageContent& content, uint32_t package_total = 0) {
        open(content, package_total);
        run_installation();
    }

    static bool exists(const std::string& windows_path) {
        return std::filesystem::exists(host_path(windows_path.c_str()));
    }
    static std::string contents(const std::string& windows_path) { return read_file(host_path(windows_path.c_str())); }

    // Everything below the folder, as sorted relative paths with slashes.
    static std::vector<std::string> tree(const std::string& windows_path) {
        std::filesystem::path top = host_path(windows_path.c_str());
        std::vector<std::string> paths;
        // recursive_directory_iterator gives no fixed order and throws if top is missing, so the
        // result is sorted and the folder must exist; on the host, entries read like
        // "Programs/Orbit/before.txt".
        for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
            paths.push_back(std::filesystem::relative(entry.path(), top).string());
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    TempDir drives;
    TempDir files;
};
