// The package writer's stream is the one libbz2 writes for the same bytes, bit for bit, whether
// one thread compresses the blocks or several: its blocks begin and end where libbz2's do, and
// their bits are joined at any bit position under one CRC.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "package/block_splitter.h"
#include "tests/support/installer_file.h"
#include "tests/unit/test_support.h"

namespace {

// Distinct neighbours, so that every byte is a run of one: the block fills after
// 100000 * level - 19 of them.
std::string no_runs(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = char('a' + i % 20);
    return bytes;
}

// Runs of equal bytes from a small alphabet, most of 1 to 8 and some of up to 600: long runs
// are cut at 255, and blocks fill after runs of every length.
std::string mixed_runs(size_t size) {
    std::mt19937 generator(7);
    std::string bytes;
    while (bytes.size() < size) {
        size_t length = generator() % 10 == 0 ? 1 + generator() % 600 : 1 + generator() % 8;
        bytes.append(length, char('A' + generator() % 4));
    }
    return bytes;
}

std::string text_and_noise(size_t size) {
    std::string bytes;
    for (int line = 0; bytes.size() < size; ++line) {
        bytes += "line " + std::to_string(line) + " of a text that compresses well\n";
        if (line % 500 == 0) bytes += incompressible_bytes(20000, line);
    }
    return bytes;
}

struct StreamCase {
    const char* name;
    int level;
    std::function<std::string()> content;
    size_t blocks;  // as libbz2 makes them
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

const StreamCase CASES[] = {
    {"Empty", 9, [] { return std::string(); }, 0},
    {"OneShortBlock", 9, [] { return std::string("Orbit\n"); }, 1},
    {"ManyBlocksAndAShortLastOne", 1, [] { return text_and_noise(1500000); }, 16},
    {"LastBlockFullToTheByte", 1, [] { return no_runs(2 * 99981); }, 2},
    {"LastBlockOfOneByte", 1, [] { return no_runs(2 * 99981 + 1); }, 3},
    // 99976 single bytes and the first 255 of the run fill the first block exactly; from one
    // byte fewer the first 510 of the run overfill it by 4, the most a block can hold.
    {"RunCrossesABoundaryExactly", 1, [] { return no_runs(99976) + std::string(1000, 'x') + no_runs(10); }, 2},
    {"RunOverfillsABlock", 1, [] { return no_runs(99975) + std::string(1000, 'x') + no_runs(10); }, 2},
    {"RunsOfEveryLength", 1, [] { return mixed_runs(5000000); }, 6},
    // About 5.1 MB of one byte fill a block of 100 KB.
    {"OneRunOverManyBlocks", 1, [] { return std::string(12000000, 'z'); }, 3},
    {"LargestBlocks", 9, [] { return text_and_noise(2000000); }, 3},
};

size_t split_blocks(const std::string& content, int level, size_t& bytes_in_blocks) {
    size_t blocks = 0;
    bytes_in_blocks = 0;
    BlockSplitter splitter(level, [&](BlockRuns runs) {
        EXPECT_LE(runs.size(), 100000u * level - 15);
        ++blocks;
        expand_runs(runs, 4096, [&](const unsigned char*, size_t size) { bytes_in_blocks += size; });
    });
    splitter.bytes(reinterpret_cast<const unsigned char*>(content.data()), content.size());
    splitter.finish();
    return blocks;
}

class StreamTest : public testing::TestWithParam<StreamCase> {};

TEST_P(StreamTest, BlocksAreLibbz2s) {
    const StreamCase& c = GetParam();
    std::string content = c.content();
    size_t bytes_in_blocks = 0;
    EXPECT_EQ(split_blocks(content, c.level, bytes_in_blocks), c.blocks);
    EXPECT_EQ(bytes_in_blocks, content.size());
}

TEST_P(StreamTest, StreamIsLibbz2sForAnyNumberOfThreads) {
    const StreamCase& c = GetParam();
    std::string content = c.content();
    std::string expected = libbz2_stream(content, c.level);
    for (unsigned threads : {1u, 2u, 4u}) {
        std::string package = installer_bytes({"", 0, c.level, threads}, [&](PackageWriter& w) { w.bytes(content); });
        ASSERT_EQ(package.size(), 4 + expected.size()) << threads << " threads";
        EXPECT_TRUE(package.substr(4) == expected) << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(Writer, StreamTest, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

}  // namespace
