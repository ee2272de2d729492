// caskerel build, then list and extract: the tree that comes out is the tree that went in.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "install/installer_state.h"
#include "tests/support/installer_file.h"
#include "tests/unit/cli_support.h"
#include "tools/caskerel/package_walk.h"

namespace {

// Names in UTF-8 with characters from 0x80 to 0xFF of code page 1252: é ï € ÿ À ß.
const std::string CAFE = "caf\xC3\xA9";
const std::string NAIVE_EURO = "na\xC3\xAFve \xE2\x82\xAC.txt";
const std::string Y_DIAERESIS_A_GRAVE = "\xC3\xBF\xC3\x80\xC3\x9F";

// The result ends in a slash so that a file name can follow. For example, deep_path(2) gives
// "level0/level1/".
std::string deep_path(int levels) {
    std::string path;
    for (int i = 0; i < levels; ++i) path += "level" + std::to_string(i) + "/";
    return path;
}

// Keys ending in '/' are directories, which lets empty folders be part of the tree and checked
// after extraction.
Tree sample_tree() {
    return {
        {"README.txt", "Orbit\n"},
        {"empty.txt", ""},
        {"empty folder/", ""},
        {"data/big.bin", incompressible_bytes(300000)},  // more than one read and write chunk
        {"data/empty inside/", ""},
        {CAFE + "/" + NAIVE_EURO, "euro\n"},
        {Y_DIAERESIS_A_GRAVE, "upper half"},
        {deep_path(40) + "bottom.txt", "deep"},
    };
}

class RoundTripTest : public CliTest {
protected:
    // Every test starts from this tree and the default manifest. Tests that need other keys write
    // the manifest again.
    void SetUp() override {
        write_tree(source, sample_tree());
        write_manifest();
    }
};

// The tree that went in, and the uninstaller at its top.
TEST_F(RoundTripTest, ExtractReproducesTheSourceTree) {
    CommandResult built = build();
    ASSERT_EQ(built.status, 0) << built.err;
    // The command's stderr is a pipe, so no progress is drawn there.
    EXPECT_EQ(built.err, "");  // no progress drawn on a pipe

    CommandResult extracted = run_caskerel({"extract", installer, dir / "out"});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(extracted.err, "");
    Tree expected = read_tree(source);
    // There are 6 files, plus 44 directories: empty folder, data, data/empty inside, the café
    // folder and level0 to level39. That makes 50.
    ASSERT_EQ(expected.size(), 50u);  // the files and every folder on their way
    // This marker stands in for the uninstaller; read_installed_tree puts the same marker in place
    // when the extracted copy's code matches the built uninstaller.
    expected["__uninst.exe"] = CASKERELS_UNINSTALLER;
    EXPECT_EQ(read_installed_tree(dir / "out"), expected);

    // The package is everything from its offset in the installer to the end of the file.
    uint64_t package_bytes = std::filesystem::file_size(installer) - package_offset(installer);
    uint64_t uninstaller_size = std::filesystem::file_size(dir / "out/__uninst.exe");
    // The 300025 bytes in are the source contents: 6 (README) + 0 + 300000 + 5 + 10 + 4. The
    // uninstaller's size is added to that.
    EXPECT_TRUE(built.out.starts_with(installer + ": 7 files, 44 directories, " +
                                      std::to_string(300025 + uninstaller_size) + " bytes in, " +
                                      std::to_string(package_bytes) + " bytes out ("))
        << built.out;

    // Build, extract and verify give the package's share of the content alike, the bytes going
    // either way.
    auto share = [](const std::string& summary) { return summary.substr(summary.rfind(" (")); };
    // One decimal place: for example, 150000 bytes out of 300000 in gives " (compressed to
    // 50.0%)".
    char expected_share[32];
    snprintf(expected_share, sizeof expected_share, " (compressed to %.1f%%)\n",
             100.0 * double(package_bytes) / double(300025 + uninstaller_size));
    EXPECT_EQ(share(built.out), expected_share);
    EXPECT_EQ(share(extracted.out), expected_share);
    EXPECT_EQ(share(run_caskerel({"verify", installer}).out), expected_share);
}

TEST_F(RoundTripTest, NamesTravelInTheCodePage) {
    // This replaces the default manifest, so names are stored in code page 1252 rather than the
    // default.
    write_manifest("code_page = 1252\n");
    ASSERT_EQ(build().status, 0);

    // What the installer itself reads: single code-page bytes, not UTF-8.
    struct NameCollector : RecordVisitor {
        void enter_directory(const RecordPlace& place) override { names.push_back(place.package_name); }
        void begin_file(const RecordPlace& place, uint32_t) override { names.push_back(place.package_name); }
        std::vector<std::string> names;
    } collector;
    // Code page 1252 is expected to be available; the optional is dereferenced without a check.
    CodePage code_page = *CodePage::open(1252);
    Reporter quiet(Verbosity::QUIET);
    PackageWalk(installer, code_page).walk(collector, quiet);

    auto has = [&](const std::string& name) {
        return std::find(collector.names.begin(), collector.names.end(), name) != collector.names.end();
    };
    EXPECT_TRUE(has("caf\xE9"));
    EXPECT_TRUE(has("na\xEFve \x80.txt"));
    EXPECT_TRUE(has("\xFF\xC0\xDF"));
    // The walk orders by byte, so uppercase 'R' (0x52) precedes every lowercase letter.
    EXPECT_EQ(collector.names.front(), "README.txt");  // byte order: 'R' before 'c', 'd', 'e', 'l'
}

TEST_F(RoundTripTest, ListShowsHeaderShortcutsAndTheTreeInWalkOrder) {
    // 'A' (0x41), '_' (0x5F), 'b' (0x62) and the café folder's lead byte 0xC3 sort in that order.
    // This shows the listing follows byte order.
    write_tree(dir / "small", {{"b.txt", "bb"}, {"A/x", "xyz"}, {"_/", ""}, {CAFE + "/", ""}});
    write_manifest("run_command = 'C:\\Orbit\\orbit.exe'\n"
                   "web_address = \"https://orbit.example\"\n"
                   "publisher = \"Orbit \xC3\x89" "ditions\"\n"
                   "version = \"2.0.0-rc1\"\n"
                   "[[shortcuts]]\n"
                   "link_path = '$D\\Orbit.lnk'\n"
                   "target_path = 'C:\\Orbit\\orbit.exe'\n"
                   "working_dir = 'C:\\Orbit'\n"
                   "arguments = \"--fast\"\n"
                   "description = \"Start Orbit\"\n");
    // --source replaces the manifest's src folder with the small tree.
    ASSERT_EQ(build({"--source", dir / "small"}).status, 0);

    CommandResult listed = run_caskerel({"list", installer});
    ASSERT_EQ(listed.status, 0) << listed.err;
    // The uninstaller where a file of its name would stand: '_' after "_", before 'b'.
    ASSERT_EQ(run_caskerel({"extract", installer, dir / "out"}).status, 0);
    // The uninstaller's size is not known in advance, so it is read from the extracted copy.
    std::string uninstaller_size = std::to_string(std::filesystem::file_size(dir / "out/__uninst.exe"));
    // code_page shows 65001 because this manifest sets none. package_total is the 2 + 3 bytes of
    // b.txt and A/x plus the uninstaller. Each file's size is right-aligned in 13 columns after
    // its type letter.
    EXPECT_EQ(listed.out,
              "product_name   Orbit\n"
              "install_dir    C:\\Orbit\n"
              "run_command    C:\\Orbit\\orbit.exe\n"
              "web_address    https://orbit.example\n"
              "publisher      Orbit \xC3\x89" "ditions\n"
              "version        2.0.0-rc1\n"
              "code_page      65001\n"
              "package_total  " + std::to_string(5 + std::stoul(uninstaller_size)) + "\n"
              "shortcut       $D\\Orbit.lnk -> C:\\Orbit\\orbit.exe\n"
              "  working_dir  C:\\Orbit\n"
              "  arguments    --fast\n"
              "  description  Start Orbit\n"
              "d            -  A/\n"
              "-            3  A/x\n"
              "d            -  _/\n"
              "-" + std::string(13 - uninstaller_size.size(), ' ') + uninstaller_size + "  __uninst.exe\n"
              "-            2  b.txt\n"
              "d            -  caf\xC3\xA9/\n");

    // The same as JSON, which jq reads back.
    const std::pair<const char*, std::string> json[] = {
        {"[.product_name, .install_dir, .run_command, .web_address, .publisher, .version] | join(\"|\")",
         "Orbit|C:\\Orbit|C:\\Orbit\\orbit.exe|https://orbit.example|Orbit \xC3\x89" "ditions|2.0.0-rc1"},
        {"[.code_page, .package_total, .signature_bytes] | map(tostring) | join(\" \")",
         "65001 " + std::to_string(5 + std::stoul(uninstaller_size)) + " 0"},
        {".shortcuts | map(to_entries | map(.key + \"=\" + .value) | join(\",\")) | join(\";\")",
         "arguments=--fast,description=Start Orbit,link_path=$D\\Orbit.lnk,target_path=C:\\Orbit\\orbit.exe,"
         "working_dir=C:\\Orbit"},
        {".entries | map(.type + \" \" + .path + (.size // \"\" | tostring)) | join(\",\")",
         "directory A,file A/x3,directory _,file __uninst.exe" + uninstaller_size + ",file b.txt2,directory caf\xC3\xA9"},
    };
    // Each filter runs through a separate list --json. signature_bytes is 0 because the installer
    // is unsigned.
    for (const auto& [filter, expected] : json) {
        CommandResult read = caskerel_json({"list", "--json", installer}, filter);
        ASSERT_EQ(read.status, 0) << read.err;
        EXPECT_EQ(read.out, expected) << filter;
    }
}

TEST_F(RoundTripTest, BuildingTwiceGivesIdenticalInstallers) {
    // The same tree made in the opposite order: the directory order differs, the walk does not.
    Tree tree = sample_tree();
    // Writing the entries one at a time in reverse creates the folders in the opposite order from
    // source.
    for (auto entry = tree.rbegin(); entry != tree.rend(); ++entry) write_tree(dir / "again", {*entry});
    ASSERT_EQ(read_tree(dir / "again"), read_tree(source));

    ASSERT_EQ(build().status, 0);
    ASSERT_EQ(run_caskerel({"build", manifest, "-o", dir / "second.exe", "--source", dir / "again"}).status, 0);
    // The whole installer must match byte for byte, stub included.
    EXPECT_EQ(read_file(installer), read_file(dir / "second.exe"));
}

TEST_F(RoundTripTest, QuietAndVerbose) {
    // -q leaves both stdout and stderr empty.
    CommandResult quiet = build({"-q"});
    ASSERT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out + quiet.err, "");

    // -v comes before the subcommand here. Directory names are listed with a trailing slash.
    CommandResult verbose = run_caskerel({"-v", "extract", installer, dir / "out"});
    ASSERT_EQ(verbose.status, 0);
    EXPECT_NE(verbose.err.find("README.txt\n"), std::string::npos);
    EXPECT_NE(verbose.err.find(CAFE + "/" + NAIVE_EURO + "\n"), std::string::npos);
    EXPECT_NE(verbose.err.find("empty folder/\n"), std::string::npos);
}

TEST_F(RoundTripTest, InstallerIsCreatedWithTheModeOfNewExecutables) {
    ASSERT_EQ(build().status, 0);
    std::filesystem::perms perms = std::filesystem::status(installer).permissions();
    // umask can only be read by setting it, so it is set to 0 and then put back at once.
    mode_t mask = umask(0);
    umask(mask);
    // For example, umask 022 gives 0755, the mode of a newly made executable.
    EXPECT_EQ(unsigned(perms), 0777u & ~mask);
    // Only three names remain, so the build left no temporary files behind.
    EXPECT_EQ(folder_names(dir.path()).size(), 3u);  // src, caskerel.toml, setup.exe: no leftovers
}

}  // namespace
