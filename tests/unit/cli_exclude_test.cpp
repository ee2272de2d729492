// caskerel build leaves out what the exclude patterns match, by name at any depth or by path
// below the source folder, before it looks at it; and it never packs the installer it replaces.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/support/installer_file.h"
#include "tests/unit/cli_support.h"

namespace fs = std::filesystem;

namespace {

// QuestionMarkTakesOneCharacter leaves this out with "caf?.txt", so ? has to match the two bytes
// of é as one character.
const std::string CAFE_TXT = "caf\xC3\xA9.txt";  // é is two bytes of UTF-8

// Near misses sit beside each target: notes/drafts is not below docs, tools/build is not at the
// top that "/build" names, and .git/objects/pack/ is an empty folder that must go with .git.
const Tree PRODUCT = {
    {"README.txt", "Orbit\n"},
    {"orbit.pdb", "symbols of the launcher"},
    {"bin/orbit.exe", "MZ orbit"},
    {"bin/orbit.pdb", "symbols"},
    {".git/config", "[core]"},
    {".git/objects/pack/", ""},
    {"docs/manual.txt", "manual"},
    {"docs/drafts/plan.txt", "draft"},
    {"docs/drafts/old/idea.txt", "idea"},
    {"notes/drafts/keep.txt", "keep"},
    {"build/orbit.o", "object"},
    {"tools/build/run.txt", "run"},
    {".README.txt.swp", "editor's swap file"},
    {CAFE_TXT, "caf\xC3\xA9"},
};

// One build of PRODUCT with exclude patterns; left_out names only the top entries, and `without`
// removes all that lies below them.
struct ExcludeCase {
    const char* name;
    std::string manifest_exclude;      // the manifest's exclude list, if any
    std::vector<std::string> options;  // further build options
    std::vector<std::string> left_out;  // the entries that must be left out, each with all it holds
    std::string warnings;               // stderr, with "MANIFEST" for the manifest's path
    Tree more = {};                     // added to PRODUCT
};

void PrintTo(const ExcludeCase& c, std::ostream* out) { *out << c.name; }

const ExcludeCase CASES[] = {
    {"NameAtAnyDepth", R"(["*.pdb"])", {}, {"bin/orbit.pdb", "orbit.pdb"}, ""},
    {"FolderLeftOutWhole", R"([".git"])", {}, {".git"}, ""},
    {"NamedFolderAtAnyDepth", R"(["build"])", {}, {"build", "tools/build"}, ""},
    {"PathBelowTheSourceFolder", R"(["docs/drafts/*"])", {}, {"docs/drafts/old", "docs/drafts/plan.txt"}, ""},
    {"StarStaysWithinOneName", R"(["docs/*.txt"])", {}, {"docs/manual.txt"}, ""},
    {"LeadingSlashNamesTheTopAlone", R"(["/build"])", {}, {"build"}, ""},
    {"StarTakesALeadingDot", R"(["*.swp"])", {}, {".README.txt.swp"}, ""},
    {"QuestionMarkTakesOneCharacter", R"(["caf?.txt"])", {}, {CAFE_TXT}, ""},
    {"OptionsAddToTheManifest", R"(["*.pdb"])", {"--exclude", ".git", "--exclude", "/build"},
     {".git", "bin/orbit.pdb", "build", "orbit.pdb"}, ""},
    {"PatternThatMatchesNothing", R"([".git", "*.pbd"])", {}, {".git"},
     "caskerel: MANIFEST:4: warning: exclude pattern \"*.pbd\" matches nothing\n"},
    {"OptionThatMatchesNothing", "", {"--exclude", "bulid"}, {},
     "caskerel: --exclude: warning: exclude pattern \"bulid\" matches nothing\n"},
    // What lies in a folder left out is never looked at.
    {"PatternOnlyInsideAFolderLeftOut", "[\n  \".git\",\n  \".git/config\",\n]", {}, {".git"},
     "caskerel: MANIFEST:6: warning: exclude pattern \".git/config\" matches nothing\n"},
    // Names Windows could not hold stop a build, unless they are left out.
    {"NamesWindowsCannotHold", R"(["scratch", "*.tmp"])", {}, {"bin/what?.tmp", "scratch"}, "",
     {{"scratch/nul.txt", ""}, {"scratch/tab\there", ""}, {"scratch/docs./", ""}, {"bin/what?.tmp", ""}}},
    {"OneOfTwoNamesThatDifferInCase", R"(["readme.txt"])", {}, {"readme.txt"}, "", {{"readme.txt", "twin"}}},
    // caskerel's own uninstaller is no part of the source folder; the folder's own is.
    {"ProgramsButNotCaskerelsUninstaller", R"(["*.exe"])", {}, {"__uninst.exe", "bin/orbit.exe"}, "",
     {{"__uninst.exe", "MZ the publisher's own"}}},
};

// Every path of `tree` that is not one of `left_out` or inside one.
Tree without(const Tree& tree, const std::vector<std::string>& left_out) {
    // Matches whole names only: a slash appended to both sides makes "build/" a prefix of
    // "build/orbit.o/" but not of "tools/build/run.txt/" or of "buildx/", so "build" leaves out
    // the top folder alone.
    Tree kept;
    for (const auto& [path, content] : tree) {
        bool is_left_out = false;
        for (const std::string& entry : left_out) is_left_out = is_left_out || (path + "/").starts_with(entry + "/");
        if (!is_left_out) kept[path] = content;
    }
    return kept;
}

// Returns, in order, each line of `text` that contains `part`.
std::vector<std::string> lines_with(const std::string& text, const std::string& part) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos) lines.push_back(line);
    return lines;
}

// Adds to CliTest a way to write the product's tree and to read back what the built installer
// unpacks to.
class ExcludeTest : public CliTest {
protected:
    void write_product(const Tree& more = {}) {
        Tree tree = PRODUCT;
        // `more` brings entries that PRODUCT lacks, such as readme.txt beside README.txt, or names
        // that Windows cannot hold.
        tree.insert(more.begin(), more.end());
        write_tree(source, tree);
    }

    // Clears the previous extraction first, so files from an earlier build cannot pass for this
    // one's; EXPECT is used because GoogleTest's ASSERT cannot return from a function that returns
    // a value.
    Tree installed() {
        fs::remove_all(dir / "out");
        CommandResult extracted = run_caskerel({"extract", installer, dir / "out"});
        EXPECT_EQ(extracted.status, 0) << extracted.err;
        return read_installed_tree(dir / "out");
    }
};

class ExcludePatternTest : public ExcludeTest, public testing::WithParamInterface<ExcludeCase> {};

TEST_P(ExcludePatternTest, LeavesOutWhatThePatternsMatch) {
    const ExcludeCase& c = GetParam();
    write_product(c.more);
    write_manifest(c.manifest_exclude.empty() ? "" : "exclude = " + c.manifest_exclude + "\n");
    // Built from what is on disk rather than from PRODUCT, so empty folders such as
    // .git/objects/pack count as written.
    Tree expected = without(read_tree(source), c.left_out);
    // Every installer carries caskerel's uninstaller here; in ProgramsButNotCaskerelsUninstaller
    // "*.exe" drops the publisher's own __uninst.exe, yet this entry still holds caskerel's.
    expected["__uninst.exe"] = CASKERELS_UNINSTALLER;

    CommandResult built = build(c.options);
    ASSERT_EQ(built.status, 0) << built.err;
    std::string warnings = c.warnings;
    // 8 is the length of "MANIFEST".
    if (size_t at = warnings.find("MANIFEST"); at != std::string::npos) warnings.replace(at, 8, manifest);
    EXPECT_EQ(built.err, warnings);
    std::string counted = ", " + std::to_string(c.left_out.size()) + " excluded, ";
    // The summary gives the count only when something was left out: NameAtAnyDepth must print ", 2
    // excluded, ", and a case with none must print no such phrase.
    EXPECT_EQ(built.out.find(counted) != std::string::npos, !c.left_out.empty()) << built.out;
    EXPECT_EQ(installed(), expected);
}

INSTANTIATE_TEST_SUITE_P(Patterns, ExcludePatternTest, testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExcludeTest, VerboseNamesEachEntryLeftOutAndThePatternThatDid) {
    write_product();
    write_manifest("exclude = [\"*.pdb\", \".git\", \"docs/drafts\"]\n");
    CommandResult built = build({"-v"});
    ASSERT_EQ(built.status, 0) << built.err;
    // The verbose log names each entry that a pattern matched; docs/drafts is reported as one
    // folder, and nothing inside it is.
    EXPECT_EQ(lines_with(built.err, "excluded"),
              (std::vector<std::string>{source + "/.git: excluded by \".git\"",
                                        source + "/bin/orbit.pdb: excluded by \"*.pdb\"",
                                        source + "/docs/drafts: excluded by \"docs/drafts\"",
                                        source + "/orbit.pdb: excluded by \"*.pdb\""}));
    EXPECT_EQ(lines_with(built.err, "docs/drafts/"), std::vector<std::string>{});  // not walked
    // Of PRODUCT's 13 files, 5 are left out and __uninst.exe is added, giving 9; of its 12
    // folders, .git and docs/drafts go with the 3 inside them, leaving 7.
    EXPECT_TRUE(built.out.starts_with(installer + ": 9 files, 7 directories, 4 excluded, ")) << built.out;
}

// Leaving files out gives the installer of a folder that never had them, byte for byte.
TEST_F(ExcludeTest, SameAsAFolderWithoutThem) {
    write_product();
    write_manifest("exclude = [\"*.pdb\", \".git\", \"docs/drafts/*\"]\n");
    // Two builds of the same input must match byte for byte, or the comparison with a folder that
    // lacks the files would prove nothing.
    ASSERT_EQ(build().status, 0);
    std::string first = read_file(installer);
    ASSERT_EQ(build().status, 0);
    EXPECT_EQ(read_file(installer), first);

    for (const char* path : {"orbit.pdb", "bin/orbit.pdb", ".git", "docs/drafts/plan.txt", "docs/drafts/old"})
        fs::remove_all(source + "/" + path);
    write_manifest();
    CommandResult built = build();
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.out.find("excluded"), std::string::npos) << built.out;
    EXPECT_EQ(read_file(installer), first);
}

// As Windows reads a path: either separator, any case.
TEST_F(ExcludeTest, WarnsOfShortcutsToWhatWasLeftOut) {
    write_product();
    // Only the first two targets must draw warnings: the first differs from bin/orbit.pdb only in
    // case and separator, the fourth ends in .pdb.log and is not matched by "*.pdb", and the fifth
    // lies outside C:\Orbit.
    write_manifest("exclude = [\"*.pdb\", \".git\"]\n"
                   "[[shortcuts]]\nlink_path = '$D\\Symbols.lnk'\ntarget_path = 'c:\\ORBIT\\bin/Orbit.pdb'\n"
                   "[[shortcuts]]\nlink_path = '$D\\Config.lnk'\ntarget_path = 'C:\\Orbit\\.git\\config'\n"
                   "[[shortcuts]]\nlink_path = '$D\\Orbit.lnk'\ntarget_path = 'C:\\Orbit\\bin\\orbit.exe'\n"
                   "[[shortcuts]]\nlink_path = '$D\\Log.lnk'\ntarget_path = 'C:\\Orbit\\bin\\orbit.pdb.log'\n"
                   "[[shortcuts]]\nlink_path = '$D\\Pad.lnk'\ntarget_path = 'C:\\Windows\\orbit.pdb'\n");
    CommandResult built = build();
    ASSERT_EQ(built.status, 0) << built.err;
    // "points at" names a target that was itself left out; "points into" names a target inside a
    // folder that was left out.
    EXPECT_EQ(built.err, "caskerel: " + manifest + ": warning: shortcuts[1].target_path points at " + source +
                             "/bin/orbit.pdb, which is excluded\n"
                             "caskerel: " + manifest + ": warning: shortcuts[2].target_path points into " + source +
                             "/.git, which is excluded\n");
}

// A build into its own source folder finds the installer of the build before it.
TEST_F(ExcludeTest, NeverPacksTheInstallerItReplaces) {
    write_product();
    write_manifest();
    std::string inside = source + "/setup.exe";
    // The first build finds no setup.exe in the source folder, so its installer holds only the
    // product.
    ASSERT_EQ(run_caskerel({"build", manifest, "-o", inside}).status, 0);
    std::string first = read_file(inside);

    CommandResult built = run_caskerel({"build", manifest, "-o", inside, "-v"});
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(lines_with(built.err, "excluded"),
              std::vector<std::string>{inside + ": excluded: the installer that this build replaces"});
    // The second build finds the first one's setup.exe in the source folder and must count it as
    // left out.
    EXPECT_NE(built.out.find(", 1 excluded, "), std::string::npos) << built.out;
    // Identical bytes show that the old installer was not packed into the new one.
    EXPECT_EQ(read_file(inside), first);
}

}  // namespace
