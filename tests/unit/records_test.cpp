// The record stream as the one parser reads it for the installer and the tools.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "package/records.h"
#include "tests/support/installer_file.h"
#include "tests/support/test_package.h"
#include "tests/unit/test_support.h"

namespace {

// records holds each record as text, in stream order, and end holds the result that stopped the
// reading.
struct Seen {
    std::vector<std::string> records;  // "f name size", "d name", "p", "k N"
    RecordRead end;
};

// Installs nothing: reads every record of a package with these records (after an empty head)
// and reads each file's content, as both callers do.
Seen read_records(const TempDir& dir, const PackageContent& records, size_t cut_from_end = 0) {
    std::string path = dir / "setup.exe";
    // 100 KB blocks: a cut near the end leaves the head readable.
    std::string bytes = installer_bytes({"stub", 0, 1}, package(HeaderText{}, {}, records));
    // Cutting removes cut_from_end bytes from the end of the whole installer file; 0 leaves it
    // whole.
    write_file(path, bytes.substr(0, bytes.size() - cut_from_end));

    PackageStream stream;
    uint32_t total;
    PackageHead head{};
    Seen seen{{}, RECORD_READ};
    // The stub is the four characters "stub", so the package starts at offset 4.
    if (open_package_file(stream, path.c_str(), 4, total) == PACKAGE_OPENED &&
        read_package_head(stream, head) == PACKAGE_OPENED) {
        PackageRecord record;
        // Reading goes on while records come back whole; end keeps the first other result.
        while ((seen.end = read_package_record(stream, record)) == RECORD_READ) {
            // record.name can be null, and it is turned into an empty string before being joined.
            std::string name = record.name ? record.name : "";
            if (record.kind == RECORD_FILE) {
                std::string content(record.size, '\0');
                // A file's content is read right after its record, so the next call starts at the
                // next record's kind byte.
                read_package_bytes(stream, content.data(), record.size);
                seen.records.push_back("f " + name + " " + content);
            } else if (record.kind == RECORD_DIRECTORY) {
                seen.records.push_back("d " + name);
            } else {
                // Any other kind is recorded as its number; a raw byte 7 becomes "k 7".
                seen.records.push_back(record.kind == RECORD_PARENT ? "p" : "k " + std::to_string(record.kind));
            }
            free(record.name);
        }
        free(record.name);
    }
    close_package(stream);
    free_package_head(head);
    return seen;
}

TEST(RecordsTest, ReadsEveryWholeRecordTheLastOneToo) {
    TempDir dir;
    Seen seen = read_records(dir, [](PackageWriter& w) {
        w.directory("docs");
        w.file("guide.txt", "read me");
        w.bytes("\x07", 1);
        w.file("empty", "");
        w.parent();
    });
    // The unknown kind 7 does not stop the reading: the records after it still arrive.
    EXPECT_EQ(seen.records, (std::vector<std::string>{"d docs", "f guide.txt read me", "k 7", "f empty ", "p"}));
    EXPECT_EQ(seen.end, RECORDS_ENDED);

    // A package with no records at all ends cleanly, just as one whose last record is whole.
    EXPECT_EQ(read_records(dir, [](PackageWriter&) {}).end, RECORDS_ENDED);  // no records at all
}

TEST(RecordsTest, RecordsThatEndTheReadingEarly) {
    TempDir dir;
    const struct {
        const char* why;
        PackageContent records;
        RecordRead end;
    } cases[] = {
        {"kind byte alone", [](PackageWriter& w) { w.bytes(&RECORD_FILE, 1); }, RECORD_CUT_SHORT},
        {"size cut short", [](PackageWriter& w) { w.bytes("\0\x05\0", 3); }, RECORD_CUT_SHORT},
        {"name cut short", [](PackageWriter& w) { w.bytes("\x01\x09\0abc", 6); }, RECORD_CUT_SHORT},
        {"content cut short, then nothing", [](PackageWriter& w) {
             // The record announces 10 content bytes, but only five follow.
             w.file_record("f", 10);
             w.bytes("12345");
         }, RECORD_CUT_SHORT},
        {"a name the rule refuses", [](PackageWriter& w) { w.directory("..."); }, RECORD_NAME_NOT_PLAIN},
        {"a device name", [](PackageWriter& w) { w.file("nul.txt", "x"); }, RECORD_NAME_NOT_PLAIN},
    };
    // Each case is written as the package's only records, and the result that ended the reading
    // must match.
    for (const auto& c : cases) EXPECT_EQ(read_records(dir, c.records).end, c.end) << c.why;
}

TEST(RecordsTest, BrokenCompressedDataIsNotAnEnd) {
    TempDir dir;
    // Removing the last 1000 bytes of a 300000-byte incompressible file breaks the compressed
    // data. This is reported as broken data, not as a record cut short.
    Seen seen = read_records(dir, [](PackageWriter& w) { w.file("big", incompressible_bytes(300000)); }, 1000);
    EXPECT_EQ(seen.end, RECORD_DATA_BROKEN);
}

}  // namespace
