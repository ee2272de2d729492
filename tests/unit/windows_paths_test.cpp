// A path as Windows makes a full path of it, and whether it lies in a folder.
#include "package/windows_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The path resolved, or "(refused)".
std::string resolved(std::string path) {
    size_t length = path.size();
    if (!resolve_as_windows(path.data(), length)) return "(refused)";
    return path.substr(0, length);
}

TEST(WindowsPathsTest, ResolvesDotsAsWindowsDoes) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\A\\..\\B", "C:\\B"},
        {"C:\\A\\.\\B\\", "C:\\A\\B\\"},
        {"C:/A//B/../../C", "C:\\C"},
        {"C:\\..\\..\\A", "C:\\A"},  // never above the drive's root
        {"C:\\A\\..", "C:\\"},
        {"C:\\A\\B.\\c ", "C:\\A\\B\\c"},
        {"C:\\A\\...\\B", "(refused)"},  // no entry of its own
        {"C:\\A\\. .\\B", "(refused)"},
        {"A\\B", "(refused)"},  // not absolute
        {"\\\\server\\share", "(refused)"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(resolved(path), expected) << path;
}

TEST(WindowsPathsTest, LiesInAFolderWithoutRegardToCase) {
    const std::string folder = "C:\\Program Files";
    const struct {
        const char* path;
        bool below, directly;
    } cases[] = {
        {"c:\\program files\\a.exe", true, true},
        {"C:\\Program Files\\Orb\\a.exe", true, false},
        {"C:\\Program Files", false, false},
        {"C:\\Program Files\\", false, false},
        {"C:\\Program Files (x86)\\a.exe", false, false},
        {"C:\\Program.exe", false, false},
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        EXPECT_EQ(lies_in_folder(path.data(), path.size(), folder.data(), folder.size(), false), c.below) << c.path;
        EXPECT_EQ(lies_in_folder(path.data(), path.size(), folder.data(), folder.size(), true), c.directly) << c.path;
    }
}

}  // namespace
