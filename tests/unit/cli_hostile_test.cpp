// caskerel on installers it did not make: a decoded name never leads out of the folder, the
// work grows with the installer and not with the square of its depth, and every installer that
// the stub installs as sound reads as sound.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/installer_file.h"
#include "tests/support/test_package.h"
#include "tests/unit/cli_support.h"

namespace fs = std::filesystem;

namespace {

class HostileInstallerTest : public testing::Test {
protected:
    void write(uint32_t package_total, const PackageContent& records) {
        write_installer(installer, {read_file(stub_path()), package_total}, package(orbit_header(), {}, records));
    }

    TempDir dir;
    const std::string installer = dir / "setup.exe";
    const std::string out = dir / "nest/out";
};

TEST_F(HostileInstallerTest, CodePagesThatWindowsNeverUsesForNamesAreRefused) {
    // In EBCDIC code pages these bytes read "../x": decoded, the name would climb out.
    write(1, [](PackageWriter& w) { w.file("\x4B\x4B\x61\xA7", "x"); });
    for (const char* code_page : {"500", "1047", "1140", "875", "1026", "273", "037", "20127"}) {
        SCOPED_TRACE(code_page);
        for (const char* command : {"list", "verify", "extract"}) {
            std::vector<std::string> arguments{command, installer, "--code-page", code_page};
            if (std::string(command) == "extract") arguments.insert(arguments.begin() + 2, out);
            CommandResult result = run_caskerel(arguments);
            EXPECT_EQ(result.status, 1) << command;
            EXPECT_NE(result.err.find("is not a Windows ANSI code page"), std::string::npos) << result.err;
        }
        EXPECT_EQ(tree_paths(dir.path()), std::vector<std::string>{"setup.exe"});
    }
    // In the installer's own code pages the bytes are an ordinary name, extracted where it belongs.
    ASSERT_EQ(run_caskerel({"extract", installer, out, "--code-page", "1252"}).status, 0);
    EXPECT_EQ(read_file(out + "/KKa\xC2\xA7"), "x");
}

// Bytes that the code page leaves undefined stay as they are in the text listing, which a
// file name can hold; JSON, which holds only UTF-8, gets U+FFFD in their place.
TEST_F(HostileInstallerTest, JsonHoldsOnlyUtf8) {
    write(1, [](PackageWriter& w) { w.file("a\x81\x8D.txt", "x"); });  // undefined in code page 1252
    CommandResult listed = run_caskerel({"list", installer});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("  a\x81\x8D.txt\n"), std::string::npos) << listed.out;
    // As caskerel prints it: jq would itself replace what is not UTF-8.
    CommandResult json = run_caskerel({"list", "--json", installer});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"path\" : \"a\xEF\xBF\xBD\xEF\xBF\xBD.txt\""), std::string::npos) << json.out;
    EXPECT_EQ(json.out.find_first_of("\x81\x8D"), std::string::npos) << json.out;
    CommandResult read = caskerel_json({"list", "--json", installer}, ".code_page");
    EXPECT_EQ(read.out, "1252");
}

TEST_F(HostileInstallerTest, DeepNestingCostsMemoryInProportion) {
    // 20,000 and 100,000 directories each inside the one before: a few hundred bytes of
    // installer. Rebuilding each record's path from the top would take gigabytes.
    for (int depth : {20000, 100000}) {
        SCOPED_TRACE(depth);
        write(0, [&](PackageWriter& w) {
            for (int i = 0; i < depth; ++i) w.directory("d");
            for (int i = 0; i < depth; ++i) w.parent();
        });
        EXPECT_LT(fs::file_size(installer) - read_file(stub_path()).size(), 1000u);
        CommandResult verified = run_caskerel({"-q", "verify", installer});
        EXPECT_EQ(verified.status, 0) << verified.err;
        EXPECT_LT(verified.peak_memory_kb, 256 * 1024);
        TempDir folders = TempDir::in_memory();
        CommandResult extracted = run_caskerel({"-q", "extract", installer, folders / "out"});
        EXPECT_EQ(extracted.status, 0) << extracted.err;
        EXPECT_LT(extracted.peak_memory_kb, 256 * 1024);
        EXPECT_EQ(remove_deep_tree(folders / "out"), size_t(depth) + 1);
    }
}

TEST_F(HostileInstallerTest, InstallersWithoutRecordsAreSound) {
    // Built from an empty folder: the stream ends with the header or the shortcut table.
    for (const std::vector<ShortcutText>& shortcuts :
         {std::vector<ShortcutText>{}, {{"$D\\Orbit.lnk", "C:\\Orbit\\orbit.exe", "", "", ""}}}) {
        SCOPED_TRACE(shortcuts.size());
        write_installer(installer, {read_file(stub_path())}, package(orbit_header(), shortcuts));
        EXPECT_EQ(run_caskerel({"-q", "verify", installer}).status, 0);
        CommandResult listed = run_caskerel({"list", installer});
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(listed.out.find("package_total  0\n") != std::string::npos, true) << listed.out;
        EXPECT_EQ(run_caskerel({"-q", "extract", installer, out}).status, 0);
        EXPECT_TRUE(fs::is_empty(out));
    }
}

}  // namespace
