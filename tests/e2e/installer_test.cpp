/*
 * Finds the built stub and uninstaller through environment variables that hold Unix paths, turns
 * those into Windows paths, and reads each file once into a static cache, so every installer a
 * test writes reuses the same bytes. InstallerTest::SetUp must run first. It gives each test its
 * own scratch folder under C:\caskerel-e2e, wiped and made again, and make_installer and
 * empty_folder both build on that path. tree takes a snapshot of a folder, so a test can compare
 * the folder before an install with the folder after removal.
 */
#include "tests/e2e/installer_test.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

std::string stub_path() {
    const char* unix_path = getenv("CASKEREL_STUB");
    // Throwing makes any test that needs the stub fail with this message instead of reading an
    // empty path.
    if (!unix_path) throw std::runtime_error("CASKEREL_STUB is not set");
    return windows_path_of_unix(unix_path);
}

const std::string& stub_bytes() {
    static const std::string bytes = read_file(stub_path());
    return bytes;
}

const std::string& uninstaller_bytes() {
    static const std::string bytes = [] {
        const char* unix_path = getenv("CASKEREL_UNINSTALLER");
        if (!unix_path) throw std::runtime_error("CASKEREL_UNINSTALLER is not set");
        return read_file(windows_path_of_unix(unix_path));
    }();
    return bytes;
}

std::string planted_program_path() {
    char own_path[MAX_PATH];
    // With a null module handle, this gives the path of the running test program itself.
    GetModuleFileNameA(nullptr, own_path, MAX_PATH);
    return fs::path(own_path).parent_path().string() + "\\planted-program.exe";
}

void InstallerTest::SetUp() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Parameterised names hold '/', e.g. "Moments/CancelTest.YesRemovesEverythingMadeSoFar/2",
    // which becomes "Moments_CancelTest.YesRemovesEverythingMadeSoFar_2", a single folder name.
    for (char& c : name)
        if (c == '/') c = '_';
    scratch = "C:\\caskerel-e2e\\" + name;
    // Files left by an earlier run are removed, so they cannot show up in a test's tree
    // comparison.
    fs::remove_all(scratch);
    fs::create_directories(scratch);
}

std::string InstallerTest::make_installer(const PackageContent& content, uint32_t package_total,
                                          const std::string& name) {
    std::string path = scratch + "\\" + name;
    write_installer(path, {stub_bytes(), package_total}, content);
    return path;
}

std::string InstallerTest::empty_folder(const std::string& name) {
    std::string path = scratch + "\\" + name;
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

bool folder_is_empty(const std::string& path) { return fs::is_empty(path); }

std::vector<std::string> tree(const std::string& root) {
    std::vector<std::string> paths;
    if (!fs::exists(root)) return paths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string path = fs::relative(entry.path(), root).string();
        // The trailing backslash keeps an empty folder apart from an empty file, and including the
        // content catches a file that was changed but not removed.
        paths.push_back(entry.is_directory() ? path + "\\" : path + " = " + read_file(entry.path().string()));
    }
    // Sorting makes the result independent of the order in which directories are iterated.
    std::sort(paths.begin(), paths.end());
    return paths;
}
