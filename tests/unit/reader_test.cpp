/*
 * Exercises the package reader through a fixture that writes an installer (a stub, a four-byte
 * package_total, then the compressed package), opens it with open_package_file and reads the head
 * with read_package_head. The tests then pull records with read_package_bytes and
 * read_package_string. They check the head fields, and the stream's last_status and incomplete
 * flag after the end or after damage. The parameterized suites cover shortcut counts, and streams
 * that are cut, damaged or followed by trailing bytes. Those streams are compared read by read
 * against the bzip2 file interface through read_package and read_with_file_interface. TearDown
 * calls reset, so every test leaves the stream closed and the head freed.
 */
#include <gtest/gtest.h>

#include <string>

#include "package/reader.h"
#include "tests/support/bzip2_blocks.h"
#include "tests/support/installer_file.h"
#include "tests/support/test_package.h"
#include "tests/unit/package_reading.h"
#include "tests/unit/test_support.h"

namespace {

// The stub is exactly OFFSET bytes long, so the package_total field starts where the stub ends and
// the stream starts four bytes later, at 1004.
const std::string STUB(1000, 'S');
constexpr uint32_t OFFSET = 1000;

class ReaderTest : public testing::Test {
protected:
    // Resetting here covers tests that stop early on a failed ASSERT.
    void TearDown() override { reset(); }

    // Tests that open several installers in turn call this between opens, so each open starts from
    // a closed stream and an empty head.
    void reset() {
        close_package(stream);
        free_package_head(head);
    }

    // Opens the installer and reads everything ahead of the records, as the stub does.
    PackageOpenResult open_at(const std::string& installer_path) {
        // open_package_file fills package_total. The head is read only when the open succeeded;
        // otherwise the open's own result is passed on unchanged.
        PackageOpenResult result = open_package_file(stream, installer_path.c_str(), OFFSET, package_total);
        return result == PACKAGE_OPENED ? read_package_head(stream, head) : result;
    }

    PackageOpenResult open(const InstallerFile& file, const PackageContent& content) {
        write_installer(path, file, content);
        return open_at(path);
    }
    PackageOpenResult open(const PackageContent& content) { return open({STUB}, content); }

    unsigned char read_byte() {
        // Starts from a known value, so a read that delivers nothing returns that value instead of
        // an indeterminate one.
        unsigned char byte = 0xEE;
        EXPECT_EQ(read_package_bytes(stream, &byte, 1), 1u);
        return byte;
    }

    uint32_t read_u32() {
        unsigned char bytes[4];
        EXPECT_EQ(read_package_bytes(stream, bytes, 4), 4u);
        // The bytes are assembled little-endian, so {0x04, 0, 0, 0} gives 4. The top byte is
        // widened to uint32_t first because a value of 0x80 or more, promoted to int and shifted
        // by 24, would exceed int's range.
        return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24;
    }

    std::string read_string() {
        char* text = read_package_string(stream);
        // Copying from the returned char* stops at the first zero byte, so a string with an
        // embedded zero comes back cut at that byte.
        std::string result(text);
        // read_package_string hands back an allocated string that the caller frees.
        free(text);
        return result;
    }

    // Reads and discards until the stream reports anything but BZ_OK.
    void drain() {
        char buffer[4096];
        // The loop stops on a short read or on any status other than BZ_OK. A damaged stream
        // therefore ends with its error status left in last_status.
        while (read_package_bytes(stream, buffer, sizeof buffer) == sizeof buffer && stream.last_status == BZ_OK) {
        }
    }

    TempDir dir;
    std::string path = dir / "setup.exe";
    PackageStream stream{};
    uint32_t package_total = 0;
    PackageHead head{};
};

TEST_F(ReaderTest, ReadsTheSmallestExampleFieldByField) {
    const unsigned char content[32] = {0x01, 0x00, 0x50, 0x04, 0x00, 0x43, 0x3A, 0x5C, 0x41, 0x00, 0x00,
                                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00,
                                       0x42, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x66, 0x02};
    // The fixed bytes form the whole package after the stub, with no writer helpers. The checks
    // below fix the head fields they must yield and the records that follow.
    ASSERT_EQ(open([&](PackageWriter& w) { w.bytes(content, sizeof content); }), PACKAGE_OPENED);

    // The installer was written with the stub alone, and package_total reads back as 0.
    EXPECT_EQ(package_total, 0u);
    EXPECT_STREQ(head.header.product_name, "P");
    EXPECT_STREQ(head.header.install_dir, "C:\\A");
    EXPECT_STREQ(head.header.run_command, "");
    EXPECT_STREQ(head.header.web_address, "");
    EXPECT_STREQ(head.header.publisher, "");
    EXPECT_EQ(head.shortcut_count, 0);

    EXPECT_EQ(read_byte(), RECORD_DIRECTORY);
    EXPECT_EQ(read_string(), "B");
    EXPECT_EQ(read_byte(), RECORD_FILE);
    EXPECT_EQ(read_u32(), 0u);
    EXPECT_EQ(read_string(), "f");
    unsigned char last = 0xEE;
    EXPECT_EQ(read_package_bytes(stream, &last, 1), 1u);
    EXPECT_EQ(last, RECORD_PARENT);
    // A read past the last record delivers nothing and moves the status away from BZ_OK.
    EXPECT_EQ(read_package_bytes(stream, &last, 1), 0u);
    EXPECT_NE(stream.last_status, BZ_OK);
}

TEST_F(ReaderTest, PackageTotalIsReadAheadOfTheStreamAndNotChecked) {
    // Open still succeeds with an arbitrary package_total, so the value is stored as written and
    // never compared with the package's real size.
    ASSERT_EQ(open({STUB, 0xA1B2C3D4}, package(HeaderText{})), PACKAGE_OPENED);
    EXPECT_EQ(package_total, 0xA1B2C3D4u);
}

TEST_F(ReaderTest, StringsKeepTheStreamAlignedWhateverTheirLength) {
    // With a two-byte length prefix, 65535 is the longest string that can be announced.
    const std::string longest(65535, 'x');
    const std::string with_zero("ab\0cd", 5);
    // The five header strings go in order: product name, install dir, run command, web address,
    // publisher. The directory record after them proves that each string consumed exactly its
    // announced length.
    ASSERT_EQ(open(package({"", longest, with_zero, "web", "pub"}, {}, [](PackageWriter& w) { w.directory("next"); })),
              PACKAGE_OPENED);

    EXPECT_STREQ(head.header.product_name, "");
    EXPECT_EQ(head.header.product_name[0], '\0');
    EXPECT_EQ(strlen(head.header.install_dir), 65535u);
    EXPECT_STREQ(head.header.run_command, "ab");  // its users see it up to the zero byte
    EXPECT_EQ(head.header.run_command[4], 'd');   // but all five bytes were read
    EXPECT_STREQ(head.header.publisher, "pub");
    EXPECT_EQ(read_byte(), RECORD_DIRECTORY);
    EXPECT_EQ(read_string(), "next");
}

TEST_F(ReaderTest, ZeroLengthReadsAreOkWhereverTheStreamStands) {
    ASSERT_EQ(open(package(HeaderText{})), PACKAGE_OPENED);
    // The package has no records, so the string's length bytes meet the end of the stream; the
    // result is still an allocated empty string.
    char* empty = read_package_string(stream);  // the length bytes meet the end
    EXPECT_STREQ(empty, "");
    free(empty);
    // A zero-length read with a null buffer delivers 0 and leaves the status at BZ_OK.
    EXPECT_EQ(read_package_bytes(stream, nullptr, 0), 0u);
    EXPECT_EQ(stream.last_status, BZ_OK);
}

// count is written raw as a u32, entries_written is how many entries actually follow it, and
// result is the expected open result.
struct ShortcutCountCase {
    int32_t count;
    int32_t entries_written;
    PackageOpenResult result;
};

class ShortcutCountTest : public ReaderTest, public testing::WithParamInterface<ShortcutCountCase> {};

TEST_P(ShortcutCountTest, ReadsOnlyTheEntriesThatTheCountAnnounces) {
    const ShortcutCountCase& c = GetParam();
    // A directory record after the entries checks that the head reading consumed exactly the
    // announced entries and no more.
    ASSERT_EQ(open([&](PackageWriter& w) {
        w.header({"P", "C:\\A", "", "", ""});
        w.u32(uint32_t(c.count));
        for (int i = 0; i < c.entries_written; ++i)
            w.shortcut({"$D\\" + std::to_string(i) + ".lnk", "C:\\A\\a.exe", "C:\\A", "-x", "d"});
        w.directory("first");
    }), c.result);
    // A rejected table leaves nothing to compare.
    if (c.result != PACKAGE_OPENED) return;

    EXPECT_EQ(head.shortcut_count, c.count);
    for (int i = 0; i < c.entries_written; ++i) {
        EXPECT_EQ(head.shortcut_table[i].link_path, "$D\\" + std::to_string(i) + ".lnk");
        EXPECT_STREQ(head.shortcut_table[i].description, "d");
    }
    EXPECT_EQ(read_byte(), RECORD_DIRECTORY);
    EXPECT_EQ(read_string(), "first");
}

// -3 opens with its negative count kept and no entries read. 256 is the largest accepted count,
// and 257 is damage even though all 257 entries are present.
INSTANTIATE_TEST_SUITE_P(Counts, ShortcutCountTest,
                         testing::Values(ShortcutCountCase{0, 0, PACKAGE_OPENED},
                                         ShortcutCountCase{-3, 0, PACKAGE_OPENED},
                                         ShortcutCountCase{2, 2, PACKAGE_OPENED},
                                         ShortcutCountCase{256, 256, PACKAGE_OPENED},
                                         ShortcutCountCase{257, 257, PACKAGE_DAMAGED}));

TEST_F(ReaderTest, EndOfStreamAfterAOneByteRecord) {
    // The package's only record is one byte long, so that single byte is also the stream's last
    // byte.
    ASSERT_EQ(open(package(HeaderText{}, {}, [](PackageWriter& w) { w.parent(); })), PACKAGE_OPENED);

    unsigned char kind = 0xEE;
    EXPECT_EQ(read_package_bytes(stream, &kind, 1), 1u);
    EXPECT_EQ(kind, RECORD_PARENT);
    // The library may already report the end with the final byte; if not, the next read does.
    if (stream.last_status == BZ_OK) {
        EXPECT_EQ(read_package_bytes(stream, &kind, 1), 0u);
    }
    EXPECT_EQ(stream.last_status, BZ_STREAM_END);
    // From then on every read says the same, without asking the library again.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(read_package_bytes(stream, &kind, 1), 0u);
        EXPECT_EQ(stream.last_status, BZ_STREAM_END);
    }
}

TEST_F(ReaderTest, EndOfStreamAfterAFileRecord) {
    // The 70000 bytes are incompressible, so the compressed stream is at least that long.
    const std::string content = incompressible_bytes(70000);
    ASSERT_EQ(open(package(HeaderText{}, {}, [&](PackageWriter& w) { w.file("data.bin", content); })), PACKAGE_OPENED);

    EXPECT_EQ(read_byte(), RECORD_FILE);
    EXPECT_EQ(read_u32(), content.size());
    EXPECT_EQ(read_string(), "data.bin");
    std::string delivered(content.size(), '\0');
    // The read asks for exactly the file's size: every byte arrives, the status is already
    // BZ_STREAM_END, and incomplete stays false because nothing was missing.
    EXPECT_EQ(read_package_bytes(stream, delivered.data(), uint32_t(delivered.size())), content.size());
    EXPECT_EQ(delivered, content);
    EXPECT_EQ(stream.last_status, BZ_STREAM_END);
    EXPECT_FALSE(stream.incomplete);

    unsigned char kind;
    // This read asks for one byte and gets none, which is what sets incomplete.
    EXPECT_EQ(read_package_bytes(stream, &kind, 1), 0u);
    EXPECT_EQ(stream.last_status, BZ_STREAM_END);
    EXPECT_TRUE(stream.incomplete);
}

TEST_F(ReaderTest, BytesAfterTheStreamAreNeverRead) {
    InstallerFile file{STUB};
    write_installer(path, file, package(HeaderText{}, {}, [](PackageWriter& w) { w.directory("only"); }));
    // The file's size before anything is appended is the offset where the first stream ends.
    const size_t stream_end = read_file(path).size();
    // Everything after the stub and the four-byte total is the stream, so the file ends up with a
    // second copy of it followed by garbage.
    std::string second_stream = read_file(path).substr(OFFSET + 4);
    write_file(path, read_file(path) + second_stream + "garbage");

    ASSERT_EQ(open_at(path), PACKAGE_OPENED);
    uint64_t end = 0;
    // The end offset is known only once a read has met the stream's end.
    EXPECT_FALSE(package_stream_end(stream, end));  // not met yet
    EXPECT_EQ(read_byte(), RECORD_DIRECTORY);
    EXPECT_EQ(read_string(), "only");
    EXPECT_EQ(stream.last_status, BZ_STREAM_END);
    unsigned char kind;
    EXPECT_EQ(read_package_bytes(stream, &kind, 1), 0u);
    EXPECT_EQ(stream.last_status, BZ_STREAM_END);
    ASSERT_TRUE(package_stream_end(stream, end));
    // The reported end is the first stream's end, so neither the second stream nor the garbage was
    // taken as part of the package.
    EXPECT_EQ(end, stream_end);
}

// A package whose large file spans several 100 KB blocks, so that damage after the first
// block leaves the header readable.
class DamagedStreamTest : public ReaderTest {
protected:
    void SetUp() override {
        // The third installer field is 1, giving the small blocks. The 400000 content bytes then
        // fill at least four blocks, so the damage below falls in the file's content, after the
        // head.
        write_installer(path, {STUB, 0, 1}, package(HeaderText{}, {}, [&](PackageWriter& w) { w.file("big.bin", content); }));
    }

    // Reads the file record's content and returns how many bytes arrived.
    uint32_t read_content() {
        EXPECT_EQ(read_byte(), RECORD_FILE);
        EXPECT_EQ(read_u32(), content.size());
        EXPECT_EQ(read_string(), "big.bin");
        std::string buffer(content.size(), '\0');
        uint32_t total = 0;
        while (total < content.size()) {
            // Each read asks for 32768 bytes into the start of the same buffer; only the count of
            // arrived bytes matters here.
            uint32_t delivered = read_package_bytes(stream, buffer.data(), 32768);
            total += delivered;
            // Stops at the first status other than BZ_OK, which covers the end, truncation and
            // corrupt data alike.
            if (stream.last_status != BZ_OK) break;
        }
        return total;
    }

    const std::string content = incompressible_bytes(400000);
};

TEST_F(DamagedStreamTest, TruncatedFileEndsWithUnexpectedEof) {
    std::string bytes = read_file(path);
    // Halving the file cuts the stream inside the content.
    write_file(path, bytes.substr(0, bytes.size() / 2));

    ASSERT_EQ(open_at(path), PACKAGE_OPENED);
    EXPECT_LT(read_content(), content.size());
    EXPECT_EQ(stream.last_status, BZ_UNEXPECTED_EOF);
    EXPECT_TRUE(stream.incomplete);

    unsigned char kind;
    EXPECT_EQ(read_package_bytes(stream, &kind, 1), 0u);
    EXPECT_EQ(stream.last_status, BZ_UNEXPECTED_EOF);
}

TEST_F(DamagedStreamTest, FlippedByteEndsWithDataError) {
    std::string bytes = read_file(path);
    // A single bit flipped three quarters of the way in lands inside a later block.
    bytes[bytes.size() * 3 / 4] ^= 0x10;
    write_file(path, bytes);

    ASSERT_EQ(open_at(path), PACKAGE_OPENED);
    EXPECT_LT(read_content(), content.size());
    EXPECT_EQ(stream.last_status, BZ_DATA_ERROR);
    // The data error persists: draining further reads leaves the same status.
    drain();
    EXPECT_EQ(stream.last_status, BZ_DATA_ERROR);
}

TEST_F(ReaderTest, AFileRecordLongerThanTheStreamGetsWhatThereIs) {
    const std::string content = incompressible_bytes(20000);
    // The raw bytes are written where records would start, so the test reads them as one plain
    // run, not as a record.
    ASSERT_EQ(open(package(HeaderText{}, {}, [&](PackageWriter& w) { w.bytes(content); })), PACKAGE_OPENED);

    std::string delivered(content.size() + 1000, '\0');
    // Asking for 1000 more bytes than there are returns exactly what exists, ends the stream and
    // marks the read incomplete.
    EXPECT_EQ(read_package_bytes(stream, delivered.data(), uint32_t(delivered.size())), content.size());
    EXPECT_EQ(delivered.substr(0, content.size()), content);
    EXPECT_EQ(stream.last_status, BZ_STREAM_END);
    EXPECT_TRUE(stream.incomplete);
}

// The reader's loop stands in for libbz2's file interface, BZ2_bzRead, which the stub's libbz2
// lacks. On a stream sound, cut where libbz2's input or the reader's window ends, damaged, or
// followed by more than the window holds, every read leaves the same bytes with the same count
// and status as the file interface's, and the end lies at the same place.
struct EdgeCase {
    const char* name;
    // Builds the stream to test from the sound stream; last_status is the status the final read
    // must report.
    std::string (*stream)(const std::string& sound);
    int last_status;
};

// Gives each parameterized case its name in test output.
void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }

std::string cut(const std::string& bytes, size_t length) { return bytes.substr(0, length); }

const EdgeCase EDGES[] = {
    {"Sound", [](const std::string& s) { return s; }, BZ_STREAM_END},
    {"Empty", [](const std::string&) { return std::string(); }, BZ_UNEXPECTED_EOF},
    {"NoStream", [](const std::string&) { return std::string("plain text"); }, BZ_DATA_ERROR_MAGIC},
    {"CutWhereAnInputEnds", [](const std::string& s) { return cut(s, 3 * LIBBZ2_INPUT_SIZE); }, BZ_UNEXPECTED_EOF},
    {"CutAByteBefore", [](const std::string& s) { return cut(s, 3 * LIBBZ2_INPUT_SIZE - 1); }, BZ_UNEXPECTED_EOF},
    {"CutAByteAfter", [](const std::string& s) { return cut(s, 3 * LIBBZ2_INPUT_SIZE + 1); }, BZ_UNEXPECTED_EOF},
    {"CutWhereTheWindowEnds", [](const std::string& s) { return cut(s, FILE_WINDOW_SIZE); }, BZ_UNEXPECTED_EOF},
    {"CutInTheStreamCrc", [](const std::string& s) { return cut(s, s.size() - 2); }, BZ_UNEXPECTED_EOF},
    {"FlippedBit",
     [](const std::string& s) {
         std::string bytes = s;
         // A single bit flipped two thirds of the way through the stream.
         bytes[bytes.size() * 2 / 3] ^= 0x08;
         return bytes;
     },
     BZ_DATA_ERROR},
    {"MoreThanAWindowAfterTheEnd",
     [](const std::string& s) { return s + s + std::string(FILE_WINDOW_SIZE, 'x'); }, BZ_STREAM_END},
};

class ReaderEdgeTest : public ReaderTest, public testing::WithParamInterface<EdgeCase> {};

TEST_P(ReaderEdgeTest, ReadsAsTheFileInterfaceReads) {
    const std::vector<std::string> pieces = noise_pieces();
    const uint32_t total = total_size(pieces);
    const std::string sound = assemble_stream(pieces, 9).bytes;
    // The sound stream must be longer than the window, or cutting it at FILE_WINDOW_SIZE would not
    // cut it at all.
    ASSERT_GT(sound.size(), FILE_WINDOW_SIZE);
    // The four zero bytes stand where package_total would be, so the stream starts at OFFSET + 4.
    write_file(path, STUB + std::string(4, '\0') + GetParam().stream(sound));

    for (const std::vector<uint32_t>& sizes :
         std::vector<std::vector<uint32_t>>{{1, LIBBZ2_INPUT_SIZE - 1, LIBBZ2_INPUT_SIZE + 1}, {32768}, {65537}, {total + 1}}) {
        SCOPED_TRACE("reads of " + std::to_string(sizes[0]) + " bytes first");
        const Reading reading = read_package(path, OFFSET, 1, sizes);
        expect_same_reads(reading, read_with_file_interface(path, OFFSET, sizes));
        ASSERT_FALSE(reading.reads.empty());
        EXPECT_EQ(reading.reads.back().status, GetParam().last_status);
        if (GetParam().last_status == BZ_STREAM_END) {
            EXPECT_TRUE(reading.end_found);
            // For a sound stream the end is the first byte after it: 1000 + 4 + sound.size(). This
            // holds even when a second copy and more follow.
            EXPECT_EQ(reading.end, OFFSET + 4 + sound.size());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, ReaderEdgeTest, testing::ValuesIn(EDGES),
                         [](const testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

// libbz2 reads on past a read's last byte as far as its input reaches: the read that delivers
// the stream's last byte reports the end when the trailer came in the same input, and the
// next read does otherwise.
TEST_F(ReaderTest, TheLastBytesReadMeetsTheEndWhereItsInputHoldsTheTrailer) {
    for (bool in_the_next_input : {false, true}) {
        SCOPED_TRACE(in_the_next_input ? "the trailer reaches into the next input" : "the trailer in the last block's input");
        const std::vector<std::string> pieces = pieces_with_the_trailer(in_the_next_input);
        const uint32_t total = total_size(pieces);
        write_file(path, STUB + std::string(4, '\0') + assemble_stream(pieces, 9).bytes);

        // One read of the whole content, then one more byte.
        const Reading reading = read_package(path, OFFSET, 1, {total, 1});
        expect_same_reads(reading, read_with_file_interface(path, OFFSET, {total, 1}));
        // When the trailer arrived with the last block, the first read already reports
        // BZ_STREAM_END and no second read is recorded. Otherwise the second read meets the end.
        ASSERT_EQ(reading.reads.size(), in_the_next_input ? 2u : 1u);
        EXPECT_EQ(reading.reads[0].delivered, total);
        EXPECT_EQ(reading.reads[0].status, in_the_next_input ? BZ_OK : BZ_STREAM_END);
        EXPECT_EQ(reading.reads.back().status, BZ_STREAM_END);
    }
}

TEST_F(ReaderTest, OpenReportsEachKindOfBrokenInstaller) {
    // A path with no file behind it cannot be opened at all.
    EXPECT_EQ(open_at(dir / "absent.exe"), PACKAGE_NOT_READABLE);
    reset();

    write_file(path, STUB);  // a stub with nothing appended
    EXPECT_EQ(open_at(path), PACKAGE_MISSING);
    reset();

    write_file(path, STUB + "ab");  // ends inside package_total
    EXPECT_EQ(open_at(path), PACKAGE_MISSING);
    reset();

    // The bytes after the total are not bzip2. The open reports damage with the magic-number error
    // and leaves the head empty.
    write_file(path, STUB + std::string(4, '\0') + "this is not bzip2 at all");
    EXPECT_EQ(open_at(path), PACKAGE_DAMAGED);
    EXPECT_EQ(stream.last_status, BZ_DATA_ERROR_MAGIC);
    EXPECT_STREQ(head.header.product_name, "");
}

TEST_F(ReaderTest, HeaderCutShortIsDamage) {
    // The stream ends after the first two header strings.
    write_installer(path, {STUB}, [](PackageWriter& w) {
        w.string("Product");
        w.string("C:\\Product");
    });
    EXPECT_EQ(open_at(path), PACKAGE_DAMAGED);
    // Strings read before the cut are kept, and later ones stay empty.
    EXPECT_STREQ(head.header.install_dir, "C:\\Product");
    EXPECT_STREQ(head.header.run_command, "");
    reset();

    // The length of a string says more bytes than the stream holds: they arrive as far as
    // they go, followed by the terminator.
    write_installer(path, {STUB}, [](PackageWriter& w) {
        // The two length bytes announce 50, but only five bytes follow.
        const unsigned char length[2] = {50, 0};
        w.bytes(length, 2);
        w.bytes("short");
    });
    EXPECT_EQ(open_at(path), PACKAGE_DAMAGED);
    EXPECT_STREQ(head.header.product_name, "short");
}

TEST_F(ReaderTest, ShortcutTableCutShortIsDamage) {
    EXPECT_EQ(open([](PackageWriter& w) {
        w.header({});
        // The count announces three entries but only one follows.
        w.u32(3);
        w.shortcut({"a", "b", "c", "d", "e"});
    }), PACKAGE_DAMAGED);
    // The entry that arrived whole is kept in the table.
    EXPECT_STREQ(head.shortcut_table[0].description, "e");
}

}  // namespace
