// Base of the end-to-end tests: each test gets a fresh folder on drive C: and makes its
// installers there from the real stub and the real package writer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/windows_driver/driver.h"
#include "tests/support/installer_file.h"
#include "tests/support/test_package.h"

// The built stub, named by the environment variable CASKEREL_STUB (a Unix path): its Windows
// path and its bytes.
std::string stub_path();
const std::string& stub_bytes();
// The built uninstaller, named by CASKEREL_UNINSTALLER: its bytes.
const std::string& uninstaller_bytes();
// planted-program.exe beside this test program: a stand-in for a program an attacker leaves
// somewhere; it leaves NAME.ran beside itself when it runs.
std::string planted_program_path();

class InstallerTest : public testing::Test {
protected:
    void SetUp() override;

    // Writes stub + package as `name` in the scratch folder and returns its path.
    std::string make_installer(const PackageContent& content, uint32_t package_total = 0,
                               const std::string& name = "setup.exe");
    // A folder inside the scratch folder, made empty.
    std::string empty_folder(const std::string& name);

    std::string scratch;  // C:\caskerel-e2e\<suite>.<test>
};

bool folder_is_empty(const std::string& path);
// Every path below `root`, relative to it, sorted: folders with a trailing backslash, files with
// their content ("a\\b.txt = content"). Empty when `root` is missing.
std::vector<std::string> tree(const std::string& root);
