// verify and list name an Authenticode signature where signing puts it: the certificate table
// that the optional header's data directory 4 names, aligned to eight bytes, as the end of the
// file. Anything else behind the package stays a warning. The tables here are made by hand, so
// that every placement can be tried; tests/e2e/signed_installer_test.sh signs for real.
#include <gtest/gtest.h>

#include "package/little_endian.h"
#include "tests/support/installer_file.h"
#include "tests/unit/cli_support.h"

namespace {

// Where an image that is PE32+, as the stub is, keeps data directory 4.
size_t certificate_directory(const std::string& image) {
    size_t pe_header = load_little_endian(reinterpret_cast<const unsigned char*>(image.data()) + 0x3C, 4);
    return pe_header + 4 + 20 + 112 + 4 * 8;
}

// Positions are counted from the end of the unsigned installer rounded up to eight.
struct SignatureCase {
    const char* name;
    int64_t table_position;  // where the directory says the table begins
    uint32_t table_size;     // the size it gives
    uint32_t file_end;       // where the file ends
    bool named_as_signature;
};

void PrintTo(const SignatureCase& c, std::ostream* out) { *out << c.name; }

const SignatureCase CASES[] = {
    {"TheTableAlignedAtTheEnd", 0, 1504, 1504, true},
    {"EightBytesMorePadding", 8, 1504, 1512, false},
    {"BytesAfterTheTable", 0, 1504, 1505, false},
    {"TableSmallerThanTheBytes", 0, 1496, 1504, false},
    {"TableReachingIntoThePackage", -8, 1512, 1504, false},
};

class SignatureTest : public CliTest, public testing::WithParamInterface<SignatureCase> {
protected:
    void SetUp() override {
        write_tree(source, {{"a.txt", "a"}});
        write_manifest();
        ASSERT_EQ(build().status, 0);
        unsigned_size = read_file(installer).size();
    }

    // The installer with zeros up to the next multiple of eight, bytes up to the case's end of
    // file, and the case's directory entry.
    void append_table(const SignatureCase& c) {
        std::string bytes = read_file(installer);
        uint64_t aligned_end = (bytes.size() + 7) / 8 * 8;
        bytes.resize(aligned_end, '\0');
        bytes += incompressible_bytes(c.file_end);
        auto* entry = reinterpret_cast<unsigned char*>(bytes.data()) + certificate_directory(bytes);
        store_little_endian(uint32_t(int64_t(aligned_end) + c.table_position), entry, 4);
        store_little_endian(c.table_size, entry + 4, 4);
        write_file(installer, bytes);
    }

    uint64_t unsigned_size = 0;
};

TEST_P(SignatureTest, VerifyNamesOnlyATableThatEndsTheFile) {
    const SignatureCase& c = GetParam();
    append_table(c);
    CommandResult result = run_caskerel({"verify", installer});
    EXPECT_EQ(result.status, 0) << result.err;
    if (c.named_as_signature) {
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(result.out.starts_with(installer + " is sound and signed (1504 bytes of Authenticode signature): "))
            << result.out;
    } else {
        uint64_t appended = read_file(installer).size() - unsigned_size;
        EXPECT_EQ(result.err, "caskerel: " + installer + ": warning: " + std::to_string(appended) +
                                  " bytes follow the package; the installer never reads them\n");
        EXPECT_TRUE(result.out.starts_with(installer + " is sound: ")) << result.out;
    }
}

TEST_P(SignatureTest, ListNamesOnlyATableThatEndsTheFile) {
    append_table(GetParam());
    CommandResult result = run_caskerel({"list", installer});
    EXPECT_EQ(result.status, 0) << result.err;
    bool named = result.out.ends_with("\nsigned         1504 bytes of Authenticode signature\n");
    EXPECT_EQ(named, GetParam().named_as_signature) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Placements, SignatureTest, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<SignatureCase>& info) { return info.param.name; });

}  // namespace
