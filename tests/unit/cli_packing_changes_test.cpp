// What the summary says: counts in words that agree with them, and what packing changed that the
// package cannot hold (links stored as copies, executable bits), in the summary and under -v.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/installer_file.h"
#include "tests/unit/cli_support.h"

namespace fs = std::filesystem;

namespace {

class PackingChangesTest : public CliTest {};

// With --no-uninstaller, the single source file is the only file and sub is the only directory, so
// every count is one.
TEST_F(PackingChangesTest, CountsOfOneAreSingular) {
    write_tree(source, {{"sub/one.txt", "x"}});
    write_manifest();
    CommandResult built = build({"--no-uninstaller"});
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_TRUE(built.out.starts_with(installer + ": 1 file, 1 directory, 1 byte in, ")) << built.out;
    // The only newline is the last character, so the summary is the whole output.
    EXPECT_EQ(built.out.find('\n'), built.out.size() - 1) << "nothing changed, nothing more to say: " << built.out;
    CommandResult verified = run_caskerel({"verify", installer});
    ASSERT_EQ(verified.status, 0) << verified.err;
    // verify counts the same one file and one directory from the package itself.
    EXPECT_NE(verified.out.find(": 1 file, 1 directory, "), std::string::npos) << verified.out;
    EXPECT_NE(verified.out.find(" bytes in, 1 byte out ("), std::string::npos) << verified.out;
}

TEST_F(PackingChangesTest, LinksBecomeCopiesAndExecutableBitsAreDropped) {
    write_tree(source, {{"real.txt", "real"}, {"run.sh", "#!/bin/sh\n"}, {"sub/inner.txt", "inner"}});
    fs::permissions(source + "/run.sh", fs::perms::owner_exec, fs::perm_options::add);
    // Both link targets are relative, so they resolve inside the source folder.
    fs::create_symlink("real.txt", source + "/link.txt");
    fs::create_directory_symlink("sub", source + "/linked");
    write_manifest();

    // -v also lists every entry on stderr, with a note on each one packing changed.
    CommandResult built = build({"-v"});
    ASSERT_EQ(built.status, 0) << built.err;
    // There are 6 files: real.txt, link.txt, run.sh, sub/inner.txt, linked/inner.txt and the
    // uninstaller. There are 2 directories: sub and linked, which is stored as a real folder.
    EXPECT_TRUE(built.out.starts_with(installer + ": 6 files, 2 directories, ")) << built.out;
    EXPECT_TRUE(built.out.ends_with(
        "\n" + installer + ": 2 symbolic links stored as copies of what they lead to, 1 file's executable bit not "
                           "kept; the package holds no links, executable bits or file times\n"))
        << built.out;
    // Each line is searched for alone, so the order of the verbose listing is not checked.
    for (const std::string line : {source + "/link.txt (a symbolic link, stored as a copy of real.txt)\n",
                                   source + "/linked (a symbolic link, stored as a copy of sub)\n",
                                   source + "/run.sh (its executable bit not kept)\n", source + "/real.txt\n"})
        EXPECT_NE(built.err.find(line), std::string::npos) << line << "in\n" << built.err;

    ASSERT_EQ(run_caskerel({"extract", installer, dir / "out"}).status, 0);
    // The extracted tree holds copies: link.txt has real.txt's content, and linked is a folder
    // with its own inner.txt.
    EXPECT_EQ(read_installed_tree(dir / "out"), (Tree{{"real.txt", "real"},
                                                     {"link.txt", "real"},
                                                     {"run.sh", "#!/bin/sh\n"},
                                                     {"sub/", ""},
                                                     {"sub/inner.txt", "inner"},
                                                     {"linked/", ""},
                                                     {"linked/inner.txt", "inner"},
                                                     {"__uninst.exe", CASKERELS_UNINSTALLER}}));
}

}  // namespace
