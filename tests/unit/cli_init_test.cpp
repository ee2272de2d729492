// caskerel init writes a manifest that builds the folder it lies in as it is, whatever the
// folder is called, and never replaces one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/installer_file.h"
#include "tests/unit/cli_support.h"

namespace fs = std::filesystem;

namespace {

// Product files that init should keep; "bin/data/", with its trailing slash, is an empty folder.
const Tree PRODUCT = {{"README.txt", "Orbit\n"}, {"bin/orbit.exe", "MZ orbit"}, {"bin/data/", ""}};
// What init finds to leave out.
const Tree LITTER = {{"bin/orbit.pdb", "symbols"}, {".git/config", "[core]"}, {"bin/Thumbs.db", "pictures"}};

// The value of `field` in what `caskerel list` shows of `installer`.
std::string listed(const std::string& installer, const std::string& field) {
    CommandResult list = run_caskerel({"list", installer});
    EXPECT_EQ(list.status, 0) << list.err;
    // Lines are searched with a newline in front, so the first line matches too and a field cannot
    // match the tail of a longer one; labels are padded to 15 columns, so "product_name" is
    // followed by three spaces.
    std::string lines = "\n" + list.out, label = "\n" + field + std::string(15 - field.size(), ' ');
    size_t at = lines.find(label);
    if (at == std::string::npos) return "(missing)";
    at += label.size();
    // The value runs to the end of its line; on the last line find gives npos and substr takes the
    // rest.
    return lines.substr(at, lines.find('\n', at) - at);
}

class InitTest : public testing::Test {
protected:
    TempDir dir;
};

// The folder mixes the product with litter, and init runs inside it without naming a folder, so
// the manifest lands there and the product is named after the folder.
TEST_F(InitTest, ThenBuildPacksTheFolderWithoutItsLitter) {
    std::string folder = dir / "Orbit";
    Tree files = PRODUCT;
    files.insert(LITTER.begin(), LITTER.end());
    write_tree(folder, files);

    CommandResult init = run_caskerel_in(folder, {"init"});
    ASSERT_EQ(init.status, 0) << init.err;
    EXPECT_EQ(init.err, "");
    EXPECT_EQ(init.out, "caskerel.toml: written for \"Orbit\"\n");

    // The installer is written into the folder that it packs, twice: the second build finds the first.
    std::string first;
    for (int build = 1; build <= 2; ++build) {
        CommandResult built = run_caskerel_in(folder, {"build", "-o", "setup.exe"});
        ASSERT_EQ(built.status, 0) << built.err;
        EXPECT_EQ(built.err, "");  // no pattern that matches nothing
        std::string excluded = build == 1 ? "4 excluded" : "5 excluded";  // and the installer of the first build
        EXPECT_NE(built.out.find(excluded), std::string::npos) << built.out;
        if (build == 1) first = read_file(folder + "/setup.exe");
    }
    // Same bytes both times: the second build leaves the first installer out, and nothing else
    // changed between builds.
    EXPECT_EQ(read_file(folder + "/setup.exe"), first);

    ASSERT_EQ(run_caskerel({"extract", folder + "/setup.exe", dir / "out"}).status, 0);
    Tree expected = PRODUCT;
    // read_installed_tree lists each directory, so bin/ appears although PRODUCT names it only
    // through its entries; build adds the uninstaller __uninst.exe.
    expected["bin/"] = "";
    expected["__uninst.exe"] = CASKERELS_UNINSTALLER;
    EXPECT_EQ(read_installed_tree(dir / "out"), expected);
    EXPECT_EQ(listed(folder + "/setup.exe", "product_name"), "Orbit");
    // With no install_dir in the manifest, it is the product name under C:\Program Files.
    EXPECT_EQ(listed(folder + "/setup.exe", "install_dir"), "C:\\Program Files\\Orbit");
}

// A tree that holds every kind of entry that build refuses, beside what it keeps; init leaves out
// each refused one alone, by a pattern that matches nothing else, and says why.
TEST_F(InitTest, ExcludesWhatBuildWouldRefuseEachWithItsReason) {
    std::string folder = dir / "Orbit";
    write_tree(folder, {{"README.txt", "Orbit\n"},
                        {"Index.html", "kept"},
                        {"index.html", "taken for Index.html"},
                        {"man/a:b.3", "a colon"},
                        {"man/ab.3", "kept"},
                        {"a?.txt", "a question mark"},
                        {"ab.txt", "kept: an unquoted ? would match it"},
                        {"[x]|y.txt", "a bar"},
                        {"caf\xFF.txt", "not UTF-8"},
                        {"cafe.txt", "kept"},
                        {"NUL.txt", "a device"},
                        {"docs/", ""}});
    // Four links: one to nothing, one to a file inside the folder, which is kept, one to a file
    // outside it, and one from docs to its parent, the folder that holds the link.
    fs::create_symlink("nowhere", folder + "/docs/gone");
    fs::create_symlink("../README.txt", folder + "/docs/README.txt");  // within: packed as a copy
    fs::create_symlink(dir / "outside.txt", folder + "/outside");
    write_file(dir / "outside.txt", "outside");
    fs::create_directory_symlink("..", folder + "/docs/up");
    // A named pipe gives an entry that is neither file nor folder.
    ASSERT_EQ(mkfifo((folder + "/pipe").c_str(), 0644), 0);

    CommandResult init = run_caskerel_in(folder, {"init"});
    ASSERT_EQ(init.status, 0) << init.err;
    EXPECT_EQ(init.err, "");
    // The ten refused entries are index.html, a:b.3, a?.txt, [x]|y.txt, the name that is not
    // UTF-8, NUL.txt, the three bad links and the pipe.
    EXPECT_EQ(init.out, "caskerel.toml: written for \"Orbit\"; 10 entries that build would refuse excluded, each "
                        "with its reason\n");
    std::string manifest = read_file(folder + "/caskerel.toml");
    // Each pattern starts at the folder's top with a slash and escapes what a glob would read,
    // such as ? and [, so a?.txt does not also exclude ab.txt; the byte that is not UTF-8 becomes
    // a negated class of the ASCII range, so cafe.txt, whose e is ASCII, is not matched.
    for (const char* line : {
             R"(  "/NUL.txt",  # name is a device name on Windows)",
             R"(  "/\\[x]|y.txt",  # name has the character |, which Windows does not allow in names)",
             R"(  "/a\\?.txt",  # name has the character ?, which Windows does not allow in names)",
             R"(  "/caf[!\u0001-\u007F].txt",  # name cannot be written in code page 65001)",
             R"(  "/docs/gone",  # is a symbolic link to nothing)",
             R"(  "/docs/up",  # is a symbolic link to a folder that holds it)",
             R"(  "/index.html",  # Windows takes it for Index.html, which is kept)",
             R"(  "/man/a:b.3",  # name has the character :, which Windows does not allow in names)",
             R"(  "/outside",  # is a symbolic link that leads out of the source folder)",
             R"(  "/pipe",  # is neither a file nor a folder)",
         })
        EXPECT_NE(manifest.find(std::string(line) + "\n"), std::string::npos) << line << " in\n" << manifest;

    // The installer goes outside the folder, so there is no earlier setup.exe in it to find.
    CommandResult built = run_caskerel_in(folder, {"build", "-o", "../setup.exe"});
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.err, "");
    // Seven files and two directories are exactly what the extracted tree below holds,
    // __uninst.exe included.
    EXPECT_TRUE(built.out.starts_with("../setup.exe: 7 files, 2 directories, 11 excluded, ")) << built.out;
    ASSERT_EQ(run_caskerel({"extract", dir / "setup.exe", dir / "out"}).status, 0);
    EXPECT_EQ(read_installed_tree(dir / "out"), (Tree{{"README.txt", "Orbit\n"},
                                                     {"Index.html", "kept"},
                                                     {"ab.txt", "kept: an unquoted ? would match it"},
                                                     {"cafe.txt", "kept"},
                                                     {"docs/", ""},
                                                     {"docs/README.txt", "Orbit\n"},
                                                     {"man/", ""},
                                                     {"man/ab.3", "kept"},
                                                     {"__uninst.exe", CASKERELS_UNINSTALLER}}));
}

// A file that the user cannot read, which build refuses, as init finds it.
TEST_F(InitTest, ExcludesAnUnreadableFile) {
    std::string folder = dir / "Orbit";
    write_tree(folder, {{"README.txt", "Orbit\n"}, {"secret.txt", "s"}});
    // With no permission bits at all, the test expects reading the file to fail with Permission
    // denied.
    fs::permissions(folder + "/secret.txt", fs::perms::none);
    // The same option is given to build below, so both commands meet the unreadable file alike.
    CommandResult init = run_caskerel_in(folder, {"init"}, {.without_read_override = true});
    ASSERT_EQ(init.status, 0) << init.err;
    EXPECT_NE(read_file(folder + "/caskerel.toml").find("  \"/secret.txt\",  # cannot be read: Permission denied\n"),
              std::string::npos);
    CommandResult built = run_caskerel_in(folder, {"build", "-o", "../setup.exe"}, {.without_read_override = true});
    // Build succeeds because the manifest that init wrote excludes secret.txt.
    EXPECT_EQ(built.status, 0) << built.err;
}

// One folder name, with the product name and install folder that init and build should derive from
// it.
struct FolderName {
    const char* case_name;
    std::string folder;
    std::string product_name;
    std::string install_dir;
    bool warns;  // that the folder's name cannot be the product's
};

void PrintTo(const FolderName& c, std::ostream* out) { *out << c.case_name; }

// install_dir drops what Windows refuses in a folder name (: and ?, a trailing dot, quotes and
// backslashes), while product_name keeps the folder's name; a device name such as aux, a control
// character or bytes that are not UTF-8 make install_dir end in Product, and only the last two
// also change product_name and warn.
const FolderName FOLDER_NAMES[] = {
    {"Plain", "Orbit Tools", "Orbit Tools", "C:\\Program Files\\Orbit Tools", false},
    {"BeyondAscii", "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC", "C:\\Program Files\\Caf\xC3\xA9 \xE2\x82\xAC", false},
    // Good as a product's name, not as a Windows folder's.
    {"CharactersWindowsRefuses", "Orbit: Deluxe?", "Orbit: Deluxe?", "C:\\Program Files\\Orbit Deluxe", false},
    {"TrailingDot", "Orbit 2.", "Orbit 2.", "C:\\Program Files\\Orbit 2", false},
    {"DeviceName", "aux", "aux", "C:\\Program Files\\Product", false},
    // Every kind of quote TOML has, and its escape character.
    {"Quotes", "it's \"a\\b\"", "it's \"a\\b\"", "C:\\Program Files\\it's ab", false},
    {"Japanese", "\xE8\xBB\x8C\xE9\x81\x93", "\xE8\xBB\x8C\xE9\x81\x93", "C:\\Program Files\\\xE8\xBB\x8C\xE9\x81\x93", false},
    {"ControlCharacter", "tab\there", "Product", "C:\\Program Files\\Product", true},
    {"NotUtf8", "orbit\xFF", "Product", "C:\\Program Files\\Product", true},
};

class InitFolderNameTest : public InitTest, public testing::WithParamInterface<FolderName> {};

TEST_P(InitFolderNameTest, BuildsAsItIs) {
    const FolderName& c = GetParam();
    write_tree(dir / c.folder, PRODUCT);

    // init runs in the parent and names the folder, so the manifest's path in messages is
    // relative, e.g. "Orbit Tools/caskerel.toml".
    CommandResult init = run_caskerel_in(dir.path(), {"init", c.folder});
    ASSERT_EQ(init.status, 0) << init.err;
    std::string manifest = c.folder + "/caskerel.toml";
    EXPECT_EQ(init.err, c.warns ? "caskerel: " + manifest + ": warning: product_name is \"Product\": code page 65001 "
                                                            "cannot show the folder's name\n"
                                : "");
    EXPECT_EQ(init.out, manifest + ": written for \"" + c.product_name + "\"\n");

    // build is given the manifest's path from the parent folder and writes setup.exe beside the
    // product folder.
    CommandResult built = run_caskerel_in(dir.path(), {"build", manifest, "-o", "setup.exe"});
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.err, "");
    EXPECT_EQ(listed(dir / "setup.exe", "product_name"), c.product_name);
    EXPECT_EQ(listed(dir / "setup.exe", "install_dir"), c.install_dir);
}

// Each case is named by its case_name, so a failure shows which folder name broke.
INSTANTIATE_TEST_SUITE_P(Folders, InitFolderNameTest, testing::ValuesIn(FOLDER_NAMES),
                         [](const auto& info) { return std::string(info.param.case_name); });

// Not a manifest, nor a link in a manifest's place that would lead the writing elsewhere.
TEST_F(InitTest, NeverReplacesAManifest) {
    // init is pointed at dir itself and at linked, each already holding a caskerel.toml: a plain
    // file in one, a link to a file that does not exist in the other.
    write_tree(dir.path(), PRODUCT);
    write_file(dir / "caskerel.toml", "product_name = \"Mine\"\n");
    fs::create_directory(dir / "linked");
    fs::create_symlink(dir / "elsewhere.toml", dir / "linked/caskerel.toml");

    for (const char* folder : {".", "linked"}) {
        CommandResult init = run_caskerel_in(dir.path(), {"init", folder});
        // Status 2 and empty output for both: a dangling link counts as an existing manifest, so
        // init refuses rather than write through it.
        EXPECT_EQ(init.status, 2) << folder;
        std::string manifest = std::string(folder) == "." ? "caskerel.toml" : "linked/caskerel.toml";
        EXPECT_EQ(init.err, "caskerel: " + manifest + ": already exists; init leaves it as it is\n");
        EXPECT_EQ(init.out, "");
    }
    EXPECT_EQ(read_file(dir / "caskerel.toml"), "product_name = \"Mine\"\n");
    // Writing through the link would have made elsewhere.toml.
    EXPECT_FALSE(fs::exists(dir / "elsewhere.toml"));
}

TEST_F(InitTest, RefusesAFolderThatIsNotThere) {
    CommandResult init = run_caskerel_in(dir.path(), {"init", "missing"});
    EXPECT_EQ(init.status, 2);
    // The message names the folder as given on the command line, relative to where init runs.
    EXPECT_EQ(init.err, "caskerel: missing: not a readable folder\n");
}

}  // namespace
