// caskerel verify: passes sound installers and names the first problem of a damaged one. The
// damage is done to real installers: cut, flipped and extended files, and packages that the
// package writer makes with records no build would write.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "package/format.h"
#include "tests/support/installer_file.h"
#include "tests/support/test_package.h"
#include "tests/unit/cli_support.h"

namespace fs = std::filesystem;

namespace {

// An installer of two blocks of 100 KB or more, so that damage behind the first leaves the
// header readable. Damage is placed relative to the package, so that it hits the same bytes
// whatever the size of the stub; the uninstaller is left out, so that the package does not
// change with it either.
class VerifyTest : public CliTest {
protected:
    // stub_size is the package's offset in the file. Damage below is placed at stub_size plus a
    // position within the package, so it lands on the same package bytes whatever the stub's
    // length.
    void SetUp() override {
        // The expected counts come from this tree: 400000 + 1 = 400001 bytes out in 2 files
        // (big.bin and docs/a.txt), and 2 directories (docs and empty).
        write_tree(source, {{"big.bin", incompressible_bytes(400000)}, {"docs/a.txt", "a"}, {"empty/", ""}});
        write_manifest();
        ASSERT_EQ(build({"--block-size", "1", "--no-uninstaller"}).status, 0);
        stub_size = package_offset(installer);
        // The sound bytes are kept so that each test damages a fresh copy of the same installer.
        bytes = read_file(installer);
    }

    CommandResult verify() { return run_caskerel({"verify", installer}); }

    uint64_t stub_size = 0;
    std::string bytes;
};

TEST_F(VerifyTest, PassesASoundInstaller) {
    CommandResult result = verify();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // "Bytes in" is the package alone: the file size minus the stub.
    EXPECT_TRUE(result.out.starts_with(installer + " is sound: 2 files, 2 directories, " +
                                       std::to_string(bytes.size() - stub_size) + " bytes in, 400001 bytes out"))
        << result.out;

    // The same counts for scripts, even when quiet; the summary's share is theirs to work out.
    CommandResult json = caskerel_json({"-q", "verify", "--json", installer},
                                       "[.installer, .files, .directories, .content_bytes, .package_bytes, "
                                       ".trailing_bytes, .signature_bytes] | map(tostring) | join(\" \")");
    ASSERT_EQ(json.status, 0) << json.err;
    // A freshly built installer has no trailing bytes and no signature, so both of the last two
    // fields are 0.
    EXPECT_EQ(json.out, installer + " 2 2 400001 " + std::to_string(bytes.size() - stub_size) + " 0 0");
}

TEST_F(VerifyTest, BytesAfterASoundStreamAreOnlyAWarning) {
    write_file(installer, bytes + "trailing");
    CommandResult result = verify();
    EXPECT_EQ(result.status, 0);
    // "trailing" is 8 bytes long, which is the count the warning must give.
    EXPECT_EQ(result.err, "caskerel: " + installer + ": warning: 8 bytes follow the package; the installer never reads them\n");
}

struct DamageCase {
    const char* name;
    // A damage function receives the sound file and the package offset, and returns the file to
    // write in its place.
    std::function<std::string(const std::string& installer, uint64_t stub_size)> damage;
    std::string what;
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

// For CutInsidePackageTotal, two bytes past the offset cannot hold the four-byte package_total.
// For FlippedMagic, stub + 4 is the first byte after package_total, where the stream begins. For
// CutInTheStream, a package of 401000 bytes keeps stub + 200500.
const DamageCase DAMAGE[] = {
    {"CutInTheStream", [](const std::string& b, uint64_t stub) { return b.substr(0, stub + (b.size() - stub) / 2); },
     "the file ends inside the compressed data: it is cut short"},
    {"CutInsidePackageTotal", [](const std::string& b, uint64_t stub) { return b.substr(0, stub + 2); },
     "no package at PACKAGE_OFFSET "},
    {"CutInsideTheStub", [](const std::string& b, uint64_t) { return b.substr(0, 200); },
     "not an installer: its stub has no PACKAGE_OFFSET"},
    {"FlippedByte", [](std::string b, uint64_t) { b[b.size() * 3 / 4] ^= 0x10; return b; },
     "the compressed data is damaged: a checksum does not match"},
    {"FlippedMagic", [](std::string b, uint64_t stub) { b[stub + 4] ^= 0x01; return b; },
     "no bzip2 stream follows package_total"},
    {"GarbageAfterADamagedStream",
     [](const std::string& b, uint64_t stub) {
         // The stream is cut at half, then 5000 incompressible bytes are appended (the 7 picks the
         // sequence). verify must report a checksum mismatch, not a file cut short.
         return b.substr(0, stub + (b.size() - stub) / 2) + incompressible_bytes(5000, 7);
     },
     "the compressed data is damaged: a checksum does not match"},
};

class DamagedInstallerTest : public VerifyTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedInstallerTest, FailsNamingTheProblem) {
    // The damaged bytes replace the installer at the same path that verify() reads.
    write_file(installer, GetParam().damage(bytes, stub_size));
    CommandResult result = verify();
    EXPECT_EQ(result.status, 2);
    // Only the start of the message is fixed. Some messages, such as "no package at PACKAGE_OFFSET
    // ", continue with details.
    EXPECT_TRUE(result.err.starts_with("caskerel: " + installer + ": " + GetParam().what)) << result.err;
    EXPECT_EQ(result.out, "");
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedInstallerTest, testing::ValuesIn(DAMAGE),
                         [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

struct RecordCase {
    const char* name;
    uint32_t package_total;
    PackageContent content;  // after an empty header and shortcut table
    std::string what;
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }

// In each case package_total is the total file content the records hold, unless the total is the
// point: DirectoryNeverClosed and DotDotName hold "x", so their total is 1. Expected messages name
// a folder by its path, and the root as "the top folder".
const RecordCase RECORDS[] = {
    {"DirectoryNeverClosed", 1, [](PackageWriter& w) { w.directory("a"); w.directory("b"); w.file("f", "x"); w.parent(); },
     "the records end in a, with RECORD_PARENT missing for 1 RECORD_DIRECTORY"},
    {"ParentAboveTheTop", 0, [](PackageWriter& w) { w.directory("a"); w.parent(); w.parent(); },
     "a RECORD_PARENT leads above the top of the tree"},
    {"DotDotName", 1, [](PackageWriter& w) { w.file("..", "x"); },
     "a file name \"..\" in the top folder is not a plain name"},
    {"SeparatorInName", 0, [](PackageWriter& w) { w.directory("a"); w.directory("b\\..\\..\\c"); w.parent(); w.parent(); },
     "a directory name \"b\\..\\..\\c\" in a is not a plain name"},
    {"EmptyName", 0, [](PackageWriter& w) { w.directory(""); w.parent(); },
     "a directory name \"\" in the top folder is not a plain name"},
    {"PackageTotalDiffers", 5, [](PackageWriter& w) { w.file("f", "abc"); },
     "package_total is 5 but the files hold 3 bytes"},
    {"ContentCutShort", 10, [](PackageWriter& w) { w.file_record("f", 10); w.bytes("abc"); },
     "the package ends inside the content of f"},
    {"NameCutShort", 0, [](PackageWriter& w) { w.bytes(&RECORD_DIRECTORY, 1); w.bytes("\x09\x00" "abc", 5); },
     "the package ends inside a directory record"},
};

class RecordProblemTest : public testing::TestWithParam<RecordCase> {
protected:
    // An installer with the real stub and this content.
    std::string write(uint32_t package_total, const PackageContent& content) {
        // The installer is the real stub followed by a package that the writer builds with the
        // given package_total.
        write_installer(installer, {read_file(stub_path()), package_total}, content);
        return installer;
    }

    TempDir dir;
    const std::string installer = dir / "setup.exe";
};

TEST_P(RecordProblemTest, FailsNamingTheProblem) {
    const RecordCase& c = GetParam();
    // package() puts the Orbit header and an empty shortcut table before the case's records.
    CommandResult result = run_caskerel({"verify", write(c.package_total, package(orbit_header(), {}, c.content))});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "caskerel: " + installer + ": " + c.what + "\n");
}

TEST_F(RecordProblemTest, MoreShortcutsThanTheInstallerHolds) {
    // Only the header and a shortcut count of MAX_SHORTCUTS + 1 are written. The message shows
    // that verify refuses at the count (257 against 256), before reading any shortcut.
    CommandResult result = run_caskerel({"verify", write(0, [](PackageWriter& w) {
                                             w.header(orbit_header());
                                             w.u32(MAX_SHORTCUTS + 1);
                                         })});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "caskerel: " + installer + ": the package declares 257 shortcuts, more than 256\n");
}

INSTANTIATE_TEST_SUITE_P(Records, RecordProblemTest, testing::ValuesIn(RECORDS),
                         [](const testing::TestParamInfo<RecordCase>& info) { return info.param.name; });

// The bytes 0x03, 0xFF and 0x07 stand where record kinds go, but no record uses them. verify
// passes, and extract produces only d and d/f. package_total 2 matches "ab".
TEST(VerifyRecords, KindBytesWithoutMeaningAreSkippedAsTheInstallerSkipsThem) {
    TempDir dir;
    write_installer(dir / "setup.exe", {read_file(stub_path()), 2}, package(orbit_header(), {}, [](PackageWriter& w) {
        w.bytes("\x03\xFF", 2);
        w.directory("d");
        w.file("f", "ab");
        w.bytes("\x07", 1);
        w.parent();
    }));
    EXPECT_EQ(run_caskerel({"verify", dir / "setup.exe"}).status, 0);
    ASSERT_EQ(run_caskerel({"extract", dir / "setup.exe", dir / "out"}).status, 0);
    EXPECT_EQ(read_tree(dir / "out"), (Tree{{"d/", ""}, {"d/f", "ab"}}));
}

}  // namespace
