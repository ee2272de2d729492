// caskerel extract writes inside its folder and nowhere else, whatever the package says and
// whatever the folder already holds; list and extract stop at damage as verify does.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/installer_file.h"
#include "tests/support/test_package.h"
#include "tests/unit/cli_support.h"

namespace fs = std::filesystem;

namespace {

// Each test writes setup.exe from the stub and a package into a fresh temporary folder, runs
// caskerel on it, and checks what the folder holds afterwards.
class ExtractTest : public testing::Test {
protected:
    // Blocks of 100 KB: damage in a later block leaves the first readable.
    void write(uint32_t package_total, const PackageContent& content) {
        // package_total is the sum of the files' contents, e.g. 2 for the two one-byte files of
        // the first test; the empty braces give the package no shortcuts.
        write_installer(installer, {read_file(stub_path()), package_total, 1}, package(orbit_header(), {}, content));
    }

    TempDir dir;
    const std::string installer = dir / "setup.exe";
    const std::string out = dir / "nest/out";  // two levels down: room to climb out of it
};

// The ".." directory comes after first.txt, so extraction has already written first.txt when it
// meets the bad name and stops with status 2.
TEST_F(ExtractTest, NamesThatClimbOutStopTheExtraction) {
    write(2, [](PackageWriter& w) {
        w.file("first.txt", "1");
        w.directory("..");
        w.file("escaped.txt", "2");
        w.parent();
    });
    CommandResult result = run_caskerel({"extract", installer, out});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "caskerel: " + installer + ": a directory name \"..\" in the top folder is not a plain name\n");
    // Nothing appears in nest beside out: escaped.txt, which ".." would have put there, is never
    // written.
    EXPECT_EQ(tree_paths(dir.path()), (std::vector<std::string>{"nest", "nest/out", "nest/out/first.txt", "setup.exe"}));
}

TEST_F(ExtractTest, LinksInTheFolderAreNotFollowed) {
    write(2, [](PackageWriter& w) {
        w.directory("docs");
        w.file("a.txt", "a");
        w.parent();
        w.file("top.txt", "t");
    });
    fs::create_directories(out);
    fs::create_directory(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", out + "/docs");
    fs::create_symlink(dir / "elsewhere/target.txt", out + "/top.txt");

    CommandResult result = run_caskerel({"extract", installer, out});
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(result.err.starts_with("caskerel: " + out + "/docs: cannot enter the directory: ")) << result.err;
    // elsewhere stays empty, so neither the docs link nor the top.txt link was written through.
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

TEST_F(ExtractTest, ExistingFilesAreReplaced) {
    write(3, [](PackageWriter& w) { w.file("a.txt", "new"); });
    // The old content is longer: writing "new" over it without truncating would leave "new and
    // longer".
    write_tree(out, {{"a.txt", "old and longer"}});
    ASSERT_EQ(run_caskerel({"extract", installer, out}).status, 0);
    EXPECT_EQ(read_file(out + "/a.txt"), "new");
}

TEST_F(ExtractTest, DamageStopsListAndExtractAfterWhatCameBefore) {
    // 400001 is the one byte of a.txt plus the 400000 of big.bin; incompressible bytes keep
    // big.bin spread over several blocks, so dropping the last 1000 bytes damages only a later
    // one.
    write(400001, [](PackageWriter& w) {
        w.file("a.txt", "a");
        w.file("big.bin", incompressible_bytes(400000));
    });
    std::string bytes = read_file(installer);
    write_file(installer, bytes.substr(0, bytes.size() - 1000));

    CommandResult listed = run_caskerel({"list", installer});
    EXPECT_EQ(listed.status, 2);
    EXPECT_NE(listed.out.find("-            1  a.txt\n"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.err, "caskerel: " + installer + ": the file ends inside the compressed data: it is cut short\n");

    CommandResult extracted = run_caskerel({"extract", installer, out});
    EXPECT_EQ(extracted.status, 2);
    EXPECT_EQ(extracted.err, listed.err);
    EXPECT_EQ(read_file(out + "/a.txt"), "a");
}

}  // namespace
