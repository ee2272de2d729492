// caskerel build refuses what an installer cannot carry, before it writes anything: each case
// names the file and the problem on stderr, exits with its status and leaves no output behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "tests/support/installer_file.h"
#include "tests/unit/cli_support.h"
#include "tools/caskerel/stub_file.h"

namespace fs = std::filesystem;

namespace {

// The folder that each case arranges: a good manifest and source tree, which the case spoils.
struct Workspace {
    std::string dir;
    // Joins the workspace root and a relative name with a slash, so w / "orbit.ico" names a file
    // beside the manifest rather than in the source tree.
    std::string operator/(const std::string& name) const { return dir + "/" + name; }
    // Writes one entry below src; cases pass a path ending in a slash, such as "sub/" or "docs./",
    // for a folder, and leave the content empty for an empty file.
    void add(const std::string& path, const std::string& content = "") const { write_tree(dir + "/src", {{path, content}}); }
    // Replaces caskerel.toml whole; the test writes the good manifest before calling the case's
    // arrange, so a case that calls this discards the good one.
    void manifest(const std::string& text) const { write_file(*this / "caskerel.toml", text); }
};

// One refusal: arrange spoils the workspace, options lengthen the command, and the test looks in
// stderr for "caskerel: " + where + ": " + what, so what need only be the message's start.
struct RefusalCase {
    const char* name;
    std::function<void(const Workspace&)> arrange;
    std::vector<std::string> options;  // after "build caskerel.toml -o setup.exe"
    // The expected exit status; the cases give 1 exactly where `where` is an option, such as
    // --code-page, and 2 for every problem found in the manifest, the files, the stub or the
    // output, even when an option brought it in.
    int status;
    std::string where;  // relative to the workspace, or an option
    std::string what;
    // Handed to run_caskerel_in unchanged; only the two unreadable cases set it, both to {true}.
    RunOptions run = {};
};

// Gives `count` shortcut tables with links named 0 to count-1, so no two links share a path;
// shortcuts(257) is one over the 256 that TooManyShortcuts expects, and a key appended after
// shortcuts(1) falls into that table, which is why StringOverLimit's message names
// shortcuts[1].description.
std::string shortcuts(int count) {
    std::string text;
    // Single quotes make TOML literal strings, so the Windows backslashes reach caskerel as
    // written rather than as escapes.
    for (int i = 0; i < count; ++i) text += "[[shortcuts]]\nlink_path = '$D\\" + std::to_string(i) + ".lnk'\ntarget_path = 'C:\\Orbit\\a.exe'\n";
    return text;
}

// Makes a file of `size` bytes by growing an empty one, with no bytes written, so the 4 GiB cases
// take little disk on file systems that keep sparse files.
void sparse_file(const std::string& path, uint64_t size) {
    write_file(path, "");
    fs::resize_file(path, size);
}

// The built stub followed by zeros, `size` bytes in all.
std::string padded_stub(uintmax_t size) {
    // `size` must be at least the stub's own size; the cases pass MAX_PROGRAM_SIZE and one byte
    // more, to land on either side of the limit.
    std::string stub = read_file(stub_path());
    return stub + std::string(size - stub.size(), '\0');
}

const RefusalCase CASES[] = {
    // The manifest and the text it carries.
    {"StringOverLimit", [](const Workspace& w) { w.manifest(orbit_manifest(shortcuts(1) + "description = \"" + std::string(65536, 'x') + "\"\n")); },
     {}, 2, "caskerel.toml", "shortcuts[1].description is 65536 bytes long in code page 65001, more than the 65535"},
    {"TextOutsideCodePage",
     [](const Workspace& w) { w.manifest(orbit_manifest("code_page = 1252\npublisher = \"\xE8\xBB\x8C\xE9\x81\x93\"\n")); },
     {}, 2, "caskerel.toml", "publisher has text that code page 1252 cannot represent"},
    {"ZeroCharacter", [](const Workspace& w) { w.manifest(orbit_manifest("run_command = \"a\\u0000b\"\n")); },
     {}, 2, "caskerel.toml", "run_command has a zero character"},
    {"TooManyShortcuts", [](const Workspace& w) { w.manifest(orbit_manifest(shortcuts(257))); },
     {}, 2, "caskerel.toml", "257 shortcuts, more than the 256 an installer can hold"},
    {"InstallDirWithoutDrive", [](const Workspace&) {}, {"--install-dir", "Orbit"},
     2, "caskerel.toml", "install_dir must begin with a drive"},
    {"UnknownKey", [](const Workspace& w) { w.manifest(orbit_manifest("colour = \"blue\"\n")); },
     {}, 2, "caskerel.toml:4", "unknown key colour"},
    {"UnknownShortcutKey", [](const Workspace& w) { w.manifest(orbit_manifest(shortcuts(1) + "icon = 'a.ico'\n")); },
     {}, 2, "caskerel.toml:7", "unknown key shortcuts[1].icon"},
    {"MissingKey", [](const Workspace& w) { w.manifest("product_name = \"Orbit\"\nsource = \"src\"\n"); },
     {}, 2, "caskerel.toml:1", "install_dir is missing"},
    {"WrongType", [](const Workspace& w) { w.manifest("product_name = 7\ninstall_dir = 'C:\\O'\nsource = \"src\"\n"); },
     {}, 2, "caskerel.toml:1", "product_name must be a string"},
    {"NotToml", [](const Workspace& w) { w.manifest("product_name = \"Orbit\"\ninstall_dir =\n"); },
     {}, 2, "caskerel.toml:2", ""},
    {"ExcludeNotAList", [](const Workspace& w) { w.manifest(orbit_manifest("exclude = \"*.pdb\"\n")); },
     {}, 2, "caskerel.toml:4", "exclude must be a list of strings"},
    {"ExcludeOfAnotherType", [](const Workspace& w) { w.manifest(orbit_manifest("exclude = [\n  \"*.pdb\",\n  7,\n]\n")); },
     {}, 2, "caskerel.toml:6", "exclude[2] must be a string"},
    {"ShortcutsOptionNotATable", [](const Workspace&) {}, {"--shortcuts", "$D\\Orbit.lnk"},
     1, "--shortcuts", "\"$D\\Orbit.lnk\" is not a table such as {link_path = '$D\\Orbit.lnk', target_path = "},
    {"ShortcutsOptionUnknownKey", [](const Workspace&) {},
     {"--shortcuts", "{link_path = '$D\\a.lnk', target_path = 'C:\\Orbit\\a.exe', colour = 'blue'}"},
     1, "--shortcuts", "unknown key shortcuts[1].colour"},
    {"ShortcutsOptionWithoutTarget", [](const Workspace&) {}, {"--shortcuts", "{link_path = '$D\\a.lnk'}"},
     1, "--shortcuts", "shortcuts[1].target_path is missing"},
    {"UnknownCodePageInManifest", [](const Workspace& w) { w.manifest(orbit_manifest("code_page = 4711\n")); },
     {}, 2, "caskerel.toml", "code page 4711 is not a Windows ANSI code page (874, 932, 936, 949, 950, 1250-1258 or 65001)"},
    {"UnknownCodePageOption", [](const Workspace&) {}, {"--code-page", "4711"},
     1, "--code-page", "code page 4711 is not a Windows ANSI code page (874, 932, 936, 949, 950, 1250-1258 or 65001)"},
    {"EbcdicCodePage", [](const Workspace&) {}, {"--code-page", "500"},
     1, "--code-page", "code page 500 is not a Windows ANSI code page (874, 932, 936, 949, 950, 1250-1258 or 65001)"},
    {"VersionNotAString", [](const Workspace& w) { w.manifest(orbit_manifest("version = 2\n")); },
     {}, 2, "caskerel.toml:4", "version must be a string, such as \"2.1\" or \"2.0.0-rc1\""},
    {"VersionEmpty", [](const Workspace& w) { w.manifest(orbit_manifest("version = \"\"\n")); },
     {}, 2, "caskerel.toml:4", "version is empty: leave it out for none"},
    {"VersionNumberOverSixteenBits", [](const Workspace& w) { w.manifest(orbit_manifest("version = \"2024.70000\"\n")); },
     {}, 2, "caskerel.toml:4", "version begins with the number 70000, more than the 65535 that a file version's number holds"},
    {"VersionOptionNumberOverSixteenBits", [](const Workspace&) {}, {"--version", "20240301-nightly"},
     1, "--version", "version begins with the number 20240301, more than the 65535"},
    {"VersionOptionEmpty", [](const Workspace&) {}, {"--version", ""}, 1, "--version", "version is empty"},
    {"VersionLongerThanTheInstallerReads", [](const Workspace&) {}, {"--version", "2.0.0-" + std::string(58, 'x')},
     2, "caskerel.toml", "version is 64 bytes long in code page 65001, more than the 63 that the installer reads as its "
                         "version for the list of installed programs"},
    {"VersionOutsideCodePage", [](const Workspace& w) { w.manifest(orbit_manifest("code_page = 1252\nversion = \"2.0-\xE8\xBB\x8C\"\n")); },
     {}, 2, "caskerel.toml", "version has text that code page 1252 cannot represent"},
    {"VersionZeroCharacter", [](const Workspace& w) { w.manifest(orbit_manifest("version = \"2.0\\u0000\"\n")); },
     {}, 2, "caskerel.toml", "version has a zero character"},
    {"IconNotAFile", [](const Workspace& w) { w.manifest(orbit_manifest("icon = 7\n")); },
     {}, 2, "caskerel.toml:4", "icon must be a file or a list of files"},
    {"IconListOfAnotherType", [](const Workspace& w) { w.manifest(orbit_manifest("icon = [\"a.png\", 7]\n")); },
     {}, 2, "caskerel.toml:4", "icon[2] must be a string"},
    {"IconMissing", [](const Workspace& w) { w.manifest(orbit_manifest("icon = \"orbit.ico\"\n")); },
     {}, 2, "orbit.ico", "cannot read: No such file or directory"},
    {"IconNotAnIcon", [](const Workspace& w) { w.manifest(orbit_manifest("icon = \"orbit.ico\"\n")); write_file(w / "orbit.ico", "text"); },
     {}, 2, "orbit.ico", "neither an icon (.ico) nor a PNG picture"},
    // Its name twice in UTF-16, as ProductName and in FileDescription, is 160000 bytes.
    {"NameTooLongForAVersionResource", [](const Workspace&) {}, {"--product-name", std::string(40000, 'n')},
     2, "caskerel.toml", "product_name, publisher and version are too long for a version resource, which holds 65535 bytes"},

    // Sizes.
    {"FileOver4GiB", [](const Workspace& w) { sparse_file(w / "src/huge.bin", 1ull << 32); },
     {}, 2, "src/huge.bin", "is 4294967296 bytes long, more than the 4294967295"},
    {"TotalOver4GiB", [](const Workspace& w) {
         // 2^31 plus 2^31 - 4 here, plus the 4 bytes of "fine" that the test writes to ok.txt, is
         // 4294967296, one more than the 4294967295 allowed; neither file alone is over the limit.
         sparse_file(w / "src/half1.bin", 1ull << 31);
         sparse_file(w / "src/half2.bin", (1ull << 31) - 4);  // and the 4 bytes of ok.txt
     }, {}, 2, "src", "the files hold 4294967296 bytes in all, more than the 4294967295"},

    // Names.
    {"ForbiddenCharacter", [](const Workspace& w) { w.add("what?.txt"); },
     {}, 2, "src/what?.txt", "name has the character ?, which Windows does not allow"},
    {"Backslash", [](const Workspace& w) { w.add("a\\b/"); },
     {}, 2, "src/a\\b", "name has the character \\"},
    {"ControlCharacter", [](const Workspace& w) { w.add("tab\there"); },
     {}, 2, "src/tab\there", "name has a control character"},
    {"TrailingDot", [](const Workspace& w) { w.add("docs./"); },
     {}, 2, "src/docs.", "name ends with a dot or a space"},
    {"DeviceName", [](const Workspace& w) { w.add("sub/Aux.txt"); },
     {}, 2, "src/sub/Aux.txt", "name is a device name on Windows"},
    {"SameNameButCase", [](const Workspace& w) { w.add("README.txt"); w.add("Readme.txt"); },
     {}, 2, "src/Readme.txt", "differs from README.txt only in case"},
    {"SameNameButCaseBeyondAscii", [](const Workspace& w) { w.add("caf\xC3\xA9/"); w.add("CAF\xC3\x89/"); },
     {}, 2, "src/caf\xC3\xA9", "differs from CAF\xC3\x89 only in case"},
    {"NameOutsideCodePage", [](const Workspace& w) { w.add("\xE8\xBB\x8C.txt"); }, {"--code-page", "1252"},
     2, "src/\xE8\xBB\x8C.txt", "name cannot be written in code page 1252"},
    // In code page 932 the second byte of this character is a backslash.
    {"NameNotPlainInCodePage", [](const Workspace& w) { w.add("\xE8\xA1\xA8.txt"); }, {"--code-page", "932"},
     2, "src/\xE8\xA1\xA8.txt", "name is not a plain name in code page 932"},

    // What the folder holds.
    {"LinkOutOfTheSource", [](const Workspace& w) { fs::create_symlink(w / "caskerel.toml", w / "src/manifest"); },
     {}, 2, "src/manifest", "is a symbolic link that leads out of the source folder"},
    {"LinkBackToItsOwnFolder", [](const Workspace& w) { w.add("sub/"); fs::create_directory_symlink("..", w / "src/sub/up"); },
     {}, 2, "src/sub/up", "is a symbolic link to a folder that holds it"},
    {"LinksBetweenFoldersMakeALoop",
     [](const Workspace& w) {
         // Two links each way: without a loop check the walk branches until the kernel's limit.
         w.add("A/");
         w.add("B/");
         // A/b1 leads to B and B/a1 leads back to A, so the first loop the walk can meet is at
         // src/A/b1/a1, the path the case expects.
         for (std::string link : {"b1", "b2"}) fs::create_directory_symlink("../B", w / ("src/A/" + link));
         for (std::string link : {"a1", "a2"}) fs::create_directory_symlink("../A", w / ("src/B/" + link));
     },
     {}, 2, "src/A/b1/a1", "is a symbolic link that makes a loop: it leads back to "},
    {"BrokenLink", [](const Workspace& w) { fs::create_symlink("nowhere", w / "src/gone"); },
     {}, 2, "src/gone", "is a symbolic link to nothing"},
    {"Fifo", [](const Workspace& w) { mkfifo((w / "src/pipe").c_str(), 0644); },
     {}, 2, "src/pipe", "is neither a file nor a folder"},
    {"UnreadableFile", [](const Workspace& w) { w.add("secret.txt", "s"); fs::permissions(w / "src/secret.txt", fs::perms::none); },
     {}, 2, "src/secret.txt", "cannot be read: Permission denied", {true}},
    {"UnreadableFolder", [](const Workspace& w) { w.add("closed/inside.txt"); fs::permissions(w / "src/closed", fs::perms::none); },
     {}, 2, "src/closed", "cannot be read: Permission denied", {true}},
    {"MissingSource", [](const Workspace&) {}, {"--source", "/nonexistent/folder"},
     2, "/nonexistent/folder", "not a readable folder"},

    // The stub.
    {"StubWithBytesAppended", [](const Workspace& w) { write_file(w / "stub.exe", read_file(stub_path()) + "xy"); },
     {"--stub", "stub.exe"}, 2, "stub.exe", "PACKAGE_OFFSET is "},
    // Read whole up to the limit, and then found unsealed; refused unread beyond it.
    {"StubAtTheSizeLimit", [](const Workspace& w) { write_file(w / "stub.exe", padded_stub(MAX_PROGRAM_SIZE)); },
     {"--stub", "stub.exe"}, 2, "stub.exe", "PACKAGE_OFFSET is "},
    {"StubBeyondTheSizeLimit", [](const Workspace& w) { write_file(w / "stub.exe", padded_stub(MAX_PROGRAM_SIZE + 1)); },
     {"--stub", "stub.exe"}, 2, "stub.exe", "the stub is more than the 16777216 bytes caskerel reads"},
    {"NotAStub", [](const Workspace&) {}, {"--stub", "caskerel.toml"},
     2, "caskerel.toml", "not an installer stub: no PACKAGE_OFFSET section"},
    {"MissingStub", [](const Workspace&) {}, {"--stub", "absent.exe"},
     2, "absent.exe", "cannot read the stub: No such file or directory"},

    // The output.
    {"OutputFolderMissing", [](const Workspace&) {}, {"-o", "missing/setup.exe"},
     2, "missing/setup.exe", "cannot create: No such file or directory"},
};

// Lets GoogleTest name a failing case by its name instead of dumping the struct, whose
// std::function member it cannot print.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class BuildRefusalTest : public testing::TestWithParam<RefusalCase> {
protected:
    // Runs after each case even when it fails; permissions are added in the loop body, before the
    // iterator steps into that entry, so a folder closed by UnreadableFolder is opened before its
    // contents are listed.
    void TearDown() override {
        // Give back what the cases took away, so that the folder can be removed.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path()))
            if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    }
    // A new temporary folder for each case, so what one case spoils cannot reach the next.
    TempDir dir;
};

TEST_P(BuildRefusalTest, RefusesWithoutWritingAnything) {
    const RefusalCase& c = GetParam();
    Workspace workspace{dir.path()};
    workspace.manifest(orbit_manifest());
    workspace.add("ok.txt", "fine");
    c.arrange(workspace);
    // Taken after arrange, so any file the refused build leaves behind, output or temporary, shows
    // up as a difference at the end.
    std::vector<std::string> paths_before = tree_paths(dir.path());

    // Relative paths, as a user types them: the case's `where` is what the message names.
    std::vector<std::string> arguments{"build", "caskerel.toml"};
    // OutputFolderMissing brings its own -o; the default is added only when no case option is
    // "-o", so the command never names two outputs.
    bool output_given = std::find(c.options.begin(), c.options.end(), "-o") != c.options.end();
    if (!output_given) arguments.insert(arguments.end(), {"-o", "setup.exe"});
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    // Run inside the workspace so that the relative paths on the command line match the relative
    // `where` the message must name.
    CommandResult result = run_caskerel_in(dir.path(), arguments, c.run);

    // Streaming result.err shows caskerel's own message whenever the status differs.
    EXPECT_EQ(result.status, c.status) << result.err;
    // A substring search: NotToml leaves `what` empty, so only "caskerel: caskerel.toml:2: " is
    // required and the parser's wording is left free.
    EXPECT_NE(result.err.find("caskerel: " + c.where + ": " + c.what), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    // The same paths as before the run: no setup.exe and no other file created in any case.
    EXPECT_EQ(tree_paths(dir.path()), paths_before);
}

// GoogleTest builds each test's name from the case's name, so the names must stay unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BuildRefusalTest, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// The walk goes on past a bad name: both bad names are reported in one run, and sub/ok.txt, which
// is fine, adds nothing.
TEST(BuildRefusal, NamesEveryProblemAtOnce) {
    TempDir dir;
    write_file(dir / "caskerel.toml", orbit_manifest());
    write_tree(dir / "src", {{"a|b", ""}, {"sub/NUL", ""}, {"sub/ok.txt", ""}});
    CommandResult result = run_caskerel_in(dir.path(), {"build", "caskerel.toml", "-o", "setup.exe"});
    EXPECT_EQ(result.status, 2);
    // An exact match, so stderr holds these two lines in this order and nothing else.
    EXPECT_EQ(result.err, "caskerel: src/a|b: name has the character |, which Windows does not allow in names\n"
                          "caskerel: src/sub/NUL: name is a device name on Windows\n");
}

}  // namespace
