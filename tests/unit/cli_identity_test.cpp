// caskerel build gives setup.exe and the uninstaller in it the product's icon, version
// resource, application manifest and code page, read back by icoutils (wrestool, icotool),
// binutils and netpbm, which did not write them; list, extract and verify read the code page
// from the installer. Windows' own reading of them is tested under Wine (tests/e2e).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/support/installer_file.h"
#include "tests/support/test_package.h"
#include "tests/unit/cli_support.h"

namespace {

// Named in UTF-8: "Überblick.txt", "説明.txt", "データ".
const std::string OVERVIEW = "\xC3\x9C" "berblick.txt";
const std::string EXPLANATION = "\xE8\xAA\xAC\xE6\x98\x8E.txt";
const std::string DATA = "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF";

CommandResult shell(const std::string& command) { return run_caskerel({"-c", command}, {.program = "/bin/sh"}); }

class IdentityTest : public CliTest {
protected:
    void SetUp() override {
        write_tree(source, {{"README.txt", "Orbit\n"}});
        // Pictures that netpbm draws, and icotool's icon of bitmaps made from them.
        CommandResult drawn = shell("cd " + dir.path() +
                                    " && pgmramp -diag 16 16 | pnmtopng > small.png && pgmramp -lr 48 48 | pnmtopng >"
                                    " large.png && icotool -c -o orbit.ico small.png large.png");
        ASSERT_EQ(drawn.status, 0) << drawn.err;
    }

    // The resource listing of `program`, without offsets and sizes.
    std::string listing(const std::string& program) {
        CommandResult listed = run_caskerel({"-l", program}, {.program = WRESTOOL});
        EXPECT_EQ(listed.status, 0) << listed.err;
        std::string resources;
        std::istringstream lines(listed.out);
        for (std::string line; std::getline(lines, line);) resources += line.substr(0, line.find(" [")) + "\n";
        return resources;
    }

    // The pixels of each picture of the icon group in `program`, as netpbm decodes icotool's PNGs.
    std::vector<std::string> icon_pixels(const std::string& program, const std::string& name) {
        std::filesystem::remove_all(dir / name);
        std::filesystem::create_directories(dir / name);
        CommandResult extracted = shell("wrestool -x --type=14 '" + program + "' > '" + dir / name + "/icon.ico'");
        EXPECT_EQ(extracted.status, 0) << extracted.err;
        return ico_pixels(dir / name + "/icon.ico");
    }

    std::vector<std::string> ico_pixels(const std::string& ico) {
        std::string folder = std::filesystem::path(ico).parent_path();
        CommandResult pictures = shell("cd '" + folder + "' && icotool -x '" + ico + "' && ls *.png");
        EXPECT_EQ(pictures.status, 0) << pictures.err;
        return pixels_of(folder, pictures.out);
    }

    std::vector<std::string> pixels_of(const std::string& folder, const std::string& png_names) {
        std::vector<std::string> pixels;
        std::istringstream names(png_names);
        for (std::string png; names >> png;) pixels.push_back(shell("pngtopam '" + folder + "/" + png + "'").out);
        return pixels;
    }

    // The UTF-16 strings of the version resource of `program`, one a line, as binutils' strings finds them.
    std::string version_strings(const std::string& program) {
        return shell("wrestool -x --raw --type=16 '" + program + "' | strings -e l").out;
    }

    std::string extracted_uninstaller() {
        CommandResult extracted = run_caskerel({"extract", installer, dir / "out"});
        EXPECT_EQ(extracted.status, 0) << extracted.err;
        return dir / "out/__uninst.exe";
    }
};

// icotool's .ico holds bitmaps, so its pictures are compared as icotool reads them back; the PNG
// pictures are themselves.
TEST_F(IdentityTest, InstallerAndUninstallerCarryTheProductsIcon) {
    std::filesystem::create_directories(dir / "source-icon");
    std::filesystem::copy_file(dir / "orbit.ico", dir / "source-icon/orbit.ico");
    const std::pair<const char*, std::vector<std::string>> icons[] = {
        {"icon = \"orbit.ico\"\n", ico_pixels(dir / "source-icon/orbit.ico")},
        {"icon = [\"small.png\", \"large.png\"]\n", pixels_of(dir.path(), "small.png large.png")},
    };
    for (const auto& [icon, expected] : icons) {
        write_manifest(icon);
        CommandResult built = build();
        ASSERT_EQ(built.status, 0) << built.err;
        ASSERT_EQ(expected.size(), 2u);
        EXPECT_TRUE(icon_pixels(installer, "setup-icon") == expected) << icon;
        EXPECT_TRUE(icon_pixels(extracted_uninstaller(), "uninstaller-icon") == expected) << icon;
        std::filesystem::remove_all(dir / "out");
    }
}

// --icon names files relative to the folder the command runs in, and replaces the manifest's icon.
TEST_F(IdentityTest, IconOptionReplacesTheManifestsIcon) {
    write_manifest("icon = \"orbit.ico\"\n");
    std::filesystem::create_directories(dir / "icons");
    for (const char* png : {"small.png", "large.png"}) std::filesystem::copy_file(dir / png, dir / ("icons/" + std::string(png)));
    CommandResult built = run_caskerel_in(dir / "icons", {"build", manifest, "-o", installer, "--icon", "small.png",
                                                          "--icon", "large.png"});
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_TRUE(icon_pixels(installer, "setup-icon") == pixels_of(dir.path(), "small.png large.png"));
}

TEST_F(IdentityTest, WithoutAnIconBothCarryTheCask) {
    write_manifest();
    ASSERT_EQ(build().status, 0);
    std::vector<std::string> cask = icon_pixels(stub_path(), "cask");
    ASSERT_EQ(cask.size(), 2u);
    EXPECT_TRUE(icon_pixels(installer, "setup-icon") == cask);
    EXPECT_TRUE(icon_pixels(extracted_uninstaller(), "uninstaller-icon") == cask);
}

TEST_F(IdentityTest, VersionResourcesNameTheProduct) {
    write_manifest("version = \"2.1.0\"\npublisher = \"Orbit Software\"\n");
    CommandResult built = build();
    ASSERT_EQ(built.status, 0) << built.err;
    const char* strings =
        "VS_VERSION_INFO\nStringFileInfo\n040904B0\nCompanyName\nOrbit Software\nFileDescription\nOrbit %s\n"
        "FileVersion\n2.1.0\nProductName\nOrbit\nProductVersion\n2.1.0\nVarFileInfo\nTranslation\n";
    char expected[512];
    snprintf(expected, sizeof expected, strings, "Setup");
    EXPECT_EQ(version_strings(installer), expected);
    snprintf(expected, sizeof expected, strings, "Uninstaller");
    EXPECT_EQ(version_strings(extracted_uninstaller()), expected);
}

TEST_F(IdentityTest, ResourcesOfBothPrograms) {
    write_manifest("icon = \"orbit.ico\"\n");
    ASSERT_EQ(build().status, 0);
    const std::string resources =
        "--type=3 --name=1 --language=1033\n--type=3 --name=2 --language=1033\n"
        "--type=10 --name='CODEPAGE' --language=1033\n--type=14 --name='A' --language=1033\n"
        "--type=16 --name=1 --language=1033\n--type=24 --name=1 --language=1033\n";
    EXPECT_EQ(listing(installer), resources);
    EXPECT_EQ(listing(extracted_uninstaller()), resources);
}

// The installer reads its version in the code page too, for the list of installed programs: a
// version beyond ASCII makes it ask for a Windows in that code page, as a name beyond ASCII does.
TEST_F(IdentityTest, AVersionBeyondAsciiNeedsTheCodePage) {
    for (const auto& [version, record] : {std::pair{"2.0", std::string("\xE4\x04\0\0\0\0\0\0", 8)},
                                          std::pair{"2.0-\xC3\xA9t\xC3\xA9", std::string("\xE4\x04\0\0\x01\0\0\0", 8)}}) {
        write_manifest("code_page = 1252\nversion = \"" + std::string(version) + "\"\n");
        ASSERT_EQ(build().status, 0);
        EXPECT_EQ(shell("wrestool -x --raw --type=10 --name=CODEPAGE '" + installer + "'").out, record) << version;
    }
}

// A UTF-8 package asks Windows for UTF-8 in both programs' manifests; another code page does not.
TEST_F(IdentityTest, ManifestAsksForUtf8ForAUtf8Package) {
    const std::string active_code_page =
        "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>";
    for (const char* code_page : {"", "code_page = 65001\n", "code_page = 1252\n"}) {
        write_manifest(code_page);
        ASSERT_EQ(build().status, 0);
        std::string manifest = shell("wrestool -x --raw --type=24 '" + installer + "'").out;
        std::string uninstaller_manifest = shell("wrestool -x --raw --type=24 '" + extracted_uninstaller() + "'").out;
        bool utf8 = std::string(code_page) != "code_page = 1252\n";
        EXPECT_EQ(manifest.find(active_code_page) != std::string::npos, utf8) << code_page << manifest;
        EXPECT_EQ(uninstaller_manifest, manifest);
        EXPECT_NE(manifest.find("requireAdministrator"), std::string::npos);
        std::filesystem::remove_all(dir / "out");
    }
}

TEST_F(IdentityTest, SameInputsGiveTheSameBytes) {
    write_manifest("icon = \"orbit.ico\"\nversion = \"3\"\n");
    ASSERT_EQ(build({"-j", "1"}).status, 0);
    std::string first = read_file(installer);
    ASSERT_EQ(build({"-j", "3"}).status, 0);
    EXPECT_TRUE(read_file(installer) == first) << "-j 3 wrote other bytes than -j 1";
}

// The installer's stub is sealed again: a package appended to it is found, and verify agrees.
TEST_F(IdentityTest, TheGrownStubIsSealed) {
    write_manifest("icon = \"orbit.ico\"\n");
    ASSERT_EQ(build().status, 0);
    CommandResult verified = run_caskerel({"verify", installer});
    EXPECT_EQ(verified.status, 0) << verified.err;
    EXPECT_EQ(verified.err, "");
    EXPECT_GT(std::filesystem::file_size(installer), std::filesystem::file_size(stub_path()) + 5000);
}

struct NamesCase {
    const char* name;
    const char* code_page;  // the manifest's
    std::string path;       // a file of the product
    std::vector<std::string> read_with;  // list's options
    bool shown_as_written;
};

void PrintTo(const NamesCase& c, std::ostream* out) { *out << c.name; }

class CodePageNamesTest : public IdentityTest, public testing::WithParamInterface<NamesCase> {};

TEST_P(CodePageNamesTest, ListShowsTheNamesInTheInstallersCodePage) {
    const NamesCase& c = GetParam();
    write_tree(source, {{c.path, "text\n"}});
    write_manifest("code_page = " + std::string(c.code_page) + "\n");
    CommandResult built = build();
    ASSERT_EQ(built.status, 0) << built.err;
    std::vector<std::string> arguments{"list", installer};
    arguments.insert(arguments.end(), c.read_with.begin(), c.read_with.end());
    CommandResult listed = run_caskerel(arguments);
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out.find("  " + c.path + "\n") != std::string::npos, c.shown_as_written) << listed.out;
}

const NamesCase NAMES_CASES[] = {
    {"Utf8", "65001", DATA + "/" + EXPLANATION, {}, true},
    {"Japanese", "932", DATA + "/" + EXPLANATION, {}, true},
    {"Western", "1252", OVERVIEW, {}, true},
    {"Utf8ReadAsWestern", "65001", OVERVIEW, {"--code-page", "1252"}, false},
    {"JapaneseReadAsUtf8", "932", DATA + "/" + EXPLANATION, {"--code-page", "65001"}, false},
};

INSTANTIATE_TEST_SUITE_P(CodePages, CodePageNamesTest, testing::ValuesIn(NAMES_CASES),
                         [](const testing::TestParamInfo<NamesCase>& info) { return info.param.name; });

// Names in several scripts share a UTF-8 package, the default; extract writes them as they were.
TEST_F(IdentityTest, NamesInAnyScriptShareTheDefaultPackage) {
    write_tree(source, {{OVERVIEW, "German\n"}, {DATA + "/" + EXPLANATION, "Japanese\n"}});
    write_manifest();
    CommandResult built = build();
    ASSERT_EQ(built.status, 0) << built.err;
    CommandResult extracted = run_caskerel({"extract", installer, dir / "out"});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    Tree tree = read_tree(dir / "out");
    EXPECT_EQ(tree[OVERVIEW], "German\n");
    EXPECT_EQ(tree[DATA + "/" + EXPLANATION], "Japanese\n");
}

// A stub joined to its package by hand names no code page: list reads it as Western Windows would.
TEST_F(IdentityTest, AnInstallerThatNamesNoCodePageIsReadAsWestern) {
    write_installer(installer, {read_file(stub_path())}, package({"Caf\xE9", "C:\\Orbit", "", "", ""}));
    CommandResult listed = run_caskerel({"list", installer});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_TRUE(listed.out.starts_with("product_name   Caf\xC3\xA9\n")) << listed.out;
}

}  // namespace
