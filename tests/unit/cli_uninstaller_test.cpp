// caskerel build packs caskerel's uninstaller at the top of the package as "__uninst.exe"
// unless told not to, and a source folder's own uninstaller wins over it.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/installer_file.h"
#include "tests/unit/cli_support.h"

namespace fs = std::filesystem;

namespace {

// The source tree each test starts from. The "bin/" key with empty content names a directory, so
// every expected tree below lists that directory too.
const Tree PRODUCT = {{"README.txt", "Orbit\n"}, {"bin/", ""}, {"bin/orbit.exe", "MZ orbit"}};

class UninstallerPackingTest : public CliTest {
protected:
    // Only the source is written here. Each test writes its own manifest, because the manifest
    // line is what the tests vary.
    void SetUp() override { write_tree(source, PRODUCT); }

    // What the installer would install.
    Tree installed() {
        // The installer is extracted into dir/out. Tests that extract more than once remove that
        // folder first, so that each reading sees only the latest extraction.
        CommandResult extracted = run_caskerel({"extract", installer, dir / "out"});
        EXPECT_EQ(extracted.status, 0) << extracted.err;
        // If the top-level "__uninst.exe" is caskerel's own, it reads back as the
        // CASKERELS_UNINSTALLER marker. Expected trees can then name it without knowing the
        // resources that build gave it.
        return read_installed_tree(dir / "out");
    }

    static Tree with_uninstaller(const std::string& bytes) {
        Tree tree = PRODUCT;
        tree["__uninst.exe"] = bytes;
        return tree;
    }
};

TEST_F(UninstallerPackingTest, PacksCaskerelsUninstaller) {
    // The empty manifest line checks the default, and "uninstaller = true" checks the explicit
    // key. Both must pack caskerel's uninstaller.
    for (const char* manifest_line : {"", "uninstaller = true\n"}) {
        write_manifest(manifest_line);
        CommandResult built = build();
        ASSERT_EQ(built.status, 0) << built.err;
        // A plain build prints nothing on standard error, not even a warning.
        EXPECT_EQ(built.err, "");
        fs::remove_all(dir / "out");
        EXPECT_EQ(installed(), with_uninstaller(CASKERELS_UNINSTALLER)) << manifest_line;
    }
}

struct LeavingOut {
    const char* name;
    const char* manifest_line;
    std::vector<std::string> options;
};

// Gives googletest the case's name to print, instead of a dump of its bytes.
void PrintTo(const LeavingOut& c, std::ostream* out) { *out << c.name; }

class LeavingOutTest : public UninstallerPackingTest, public testing::WithParamInterface<LeavingOut> {};

TEST_P(LeavingOutTest, PacksTheSourceAlone) {
    write_manifest(GetParam().manifest_line);
    CommandResult built = build(GetParam().options);
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(installed(), PRODUCT);
}

// The test names come from each case's name field. The third case shows that --no-uninstaller
// outweighs "uninstaller = true" in the manifest.
INSTANTIATE_TEST_SUITE_P(Ways, LeavingOutTest,
                         testing::Values(LeavingOut{"Option", "", {"--no-uninstaller"}},
                                         LeavingOut{"Manifest", "uninstaller = false\n", {}},
                                         LeavingOut{"OptionOverManifest", "uninstaller = true\n", {"--no-uninstaller"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Windows takes "__UNINST.EXE" for "__uninst.exe": either way the publisher's file is the one.
TEST_F(UninstallerPackingTest, KeepsTheSourceFoldersOwnWithAWarning) {
    // The source is rebuilt on every round, so the previous round's "__uninst.exe" cannot stay
    // beside the upper-case one.
    for (const char* name : {"__uninst.exe", "__UNINST.EXE"}) {
        fs::remove_all(source);
        write_tree(source, PRODUCT);
        write_file(source + "/" + name, "MZ publisher's own");
        write_manifest();
        CommandResult built = build();
        ASSERT_EQ(built.status, 0) << built.err;
        // The warning names the file as it is spelled in the source folder, and the build still
        // succeeds.
        EXPECT_EQ(built.err, "caskerel: " + source + "/" + name +
                                 ": warning: the source folder's own uninstaller is installed, not caskerel's\n");
        fs::remove_all(dir / "out");
        Tree expected = PRODUCT;
        expected[name] = "MZ publisher's own";
        EXPECT_EQ(installed(), expected);
    }
}

TEST_F(UninstallerPackingTest, ManifestKeyMustBeTrueOrFalse) {
    write_manifest("uninstaller = \"no\"\n");
    CommandResult built = build();
    EXPECT_EQ(built.status, 2);
    // Status 2 is a failed build, not a usage error. The ":4:" is the line of the appended key in
    // the manifest file.
    EXPECT_EQ(built.err, "caskerel: " + manifest + ":4: uninstaller must be true or false\n");
    // A refused build leaves no installer behind.
    EXPECT_FALSE(fs::exists(installer));
}

// A caskerel without its uninstaller beside it builds nothing, unless told to leave it out.
TEST_F(UninstallerPackingTest, MissingUninstallerFailsTheBuild) {
    write_manifest();
    // A copy of the program in dir/tools has nothing beside it. So neither dir/tools nor
    // dir/share/caskerel holds the uninstaller.
    fs::create_directories(dir / "tools");
    fs::copy_file(CASKEREL_PROGRAM, dir / "tools/caskerel");
    fs::permissions(dir / "tools/caskerel", fs::perms::owner_exec, fs::perm_options::add);
    RunOptions other_copy;
    other_copy.program = dir / "tools/caskerel";

    // With the stub named by --stub, the error concerns the uninstaller alone.
    CommandResult built = build({"--stub", stub_path()}, other_copy);
    EXPECT_EQ(built.status, 2);
    // Looked for beside caskerel, then where an installation of caskerel puts it.
    EXPECT_EQ(built.err, "caskerel: " + dir / "share/caskerel/caskerel-uninstall.exe" +
                             ": cannot read the uninstaller: No such file or directory (--no-uninstaller leaves it out)\n");
    EXPECT_FALSE(fs::exists(installer));

    // The same lone copy builds once the uninstaller is left out, and the package holds only the
    // product.
    EXPECT_EQ(build({"--stub", stub_path(), "--no-uninstaller"}, other_copy).status, 0);
    EXPECT_EQ(installed(), PRODUCT);
}

}  // namespace
