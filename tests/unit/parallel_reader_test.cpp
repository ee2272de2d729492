// The parallel reader against the reader on one thread, on the same installer files: every read
// leaves the same bytes in the same buffer, with the same count and status, for streams whose
// blocks the tests lay out, whole or damaged at each place that matters.
#include <gtest/gtest.h>

#include "package/block_scanner.h"
#include "package/bzip2_stream.h"
#include "package/parallel_decoding.h"
#include "package/reader.h"
#include "tests/support/bzip2_blocks.h"
#include "tests/support/installer_file.h"
#include "tests/unit/package_reading.h"
#include "tests/unit/test_support.h"

namespace {

const std::string STUB(16, 'S');
const uint32_t OFFSET = uint32_t(STUB.size());
constexpr unsigned THREADS = 4;

// The parallel reading, checked read by read against the one on this thread.
Reading expect_same_reading(const std::string& path, const std::vector<uint32_t>& sizes) {
    Reading alone = read_package(path, OFFSET, 1, sizes);
    Reading parallel = read_package(path, OFFSET, THREADS, sizes);
    EXPECT_EQ(alone.threads, 1u);
    expect_same_reads(parallel, alone);
    return parallel;
}

std::string installer(const std::string& stream) { return STUB + std::string(4, '\0') + stream; }

// Read sizes that matter: each byte on its own, the installation's chunks, a mix, reads that
// end where each block's bytes end, all at once.
std::vector<std::vector<uint32_t>> read_patterns(const std::vector<std::string>& pieces) {
    std::vector<uint32_t> block_by_block;
    for (const std::string& piece : pieces) block_by_block.push_back(uint32_t(piece.size()));
    block_by_block.push_back(1);
    return {{1}, {32768}, {7, 5000, 65535, 3}, block_by_block, {total_size(pieces)}, {total_size(pieces) + 1}};
}

class ParallelReaderTest : public testing::Test {
protected:
    // Every read pattern on the installer of this stream.
    std::vector<Reading> expect_same_readings(const std::string& stream, const std::vector<std::string>& pieces) {
        write_file(path, installer(stream));
        std::vector<Reading> readings;
        for (const std::vector<uint32_t>& sizes : read_patterns(pieces)) {
            SCOPED_TRACE("reads of " + std::to_string(sizes[0]) + " bytes first");
            readings.push_back(expect_same_reading(path, sizes));
        }
        return readings;
    }

    TempDir dir;
    std::string path = dir / "setup.exe";
};

struct LevelCase {
    int level;
    bool fast;  // the decompressor that the threads use
};

void PrintTo(const LevelCase& c, std::ostream* out) { *out << "block size " << c.level; }

class WholeStreamTest : public ParallelReaderTest, public testing::WithParamInterface<LevelCase> {};

TEST_P(WholeStreamTest, ThreadsDecodeEveryByteToTheEnd) {
    const std::vector<std::string> pieces = noise_pieces();
    const AssembledStream stream = assemble_stream(pieces, GetParam().level);
    bool unaligned = false;
    for (uint64_t bit : stream.block_bits) unaligned = unaligned || bit % 8 != 0;
    ASSERT_TRUE(unaligned);
    EXPECT_EQ(decoding_thread_memory(char('0' + GetParam().level), true) <= DECODING_THREAD_MEMORY,
              GetParam().fast);

    for (const Reading& reading : expect_same_readings(stream.bytes, pieces)) {
        EXPECT_EQ(reading.threads, THREADS);
        EXPECT_TRUE(reading.threads_at_the_end);
        EXPECT_EQ(reading.reads.back().status, BZ_STREAM_END);
    }
}

INSTANTIATE_TEST_SUITE_P(Decompressors, WholeStreamTest,
                         testing::Values(LevelCase{1, true}, LevelCase{6, true}, LevelCase{7, false},
                                         LevelCase{9, false}));

TEST_F(ParallelReaderTest, OneBlockIsReadOnThisThread) {
    const std::vector<std::string> pieces = {incompressible_bytes(20000)};
    for (const Reading& reading : expect_same_readings(assemble_stream(pieces, 9).bytes, pieces))
        EXPECT_EQ(reading.threads, 1u);
}

// Where a stream's last read meets its end depends on whether the trailer lies in the input
// that libbz2 gets with the last block's data; both ways come out the same.
TEST_F(ParallelReaderTest, TheEndIsReportedWithTheSameRead) {
    for (bool in_the_next_input : {false, true}) {
        SCOPED_TRACE(in_the_next_input ? "the trailer reaches into the next input" : "the trailer in the last block's input");
        const std::vector<std::string> pieces = pieces_with_the_trailer(in_the_next_input);
        expect_same_readings(assemble_stream(pieces, 9).bytes, pieces);
    }
}

TEST_F(ParallelReaderTest, AFalseMagicInsideABlockEndsTheSame) {
    const std::vector<std::string> pieces = noise_pieces();
    std::vector<CompressedBlock> blocks = compress_pieces(pieces, 9);
    blocks[3] = with_false_magic(blocks[3]);
    const AssembledStream stream = join_blocks(blocks, 9);

    // The scanner takes the false magic for the next block's.
    write_file(path, stream.bytes);
    FILE* file = fopen(path.c_str(), "rb");
    auto scanner = std::make_unique<BlockScanner>();
    start_block_scanner(*scanner, file);
    uint64_t at = 0;
    EXPECT_EQ(find_next_magic(*scanner, stream.block_bits[3] + 1, at), MAGIC_BLOCK);
    EXPECT_LT(at, stream.block_bits[4]);
    fclose(file);

    for (const Reading& reading : expect_same_readings(stream.bytes, pieces)) {
        EXPECT_EQ(reading.reads.back().status, BZ_STREAM_END);
        EXPECT_FALSE(reading.threads_at_the_end);
    }
}

// A stream damaged at one place; each must end as the reader on one thread ends it.
struct DamageCase {
    const char* name;
    std::string (*damage)(const AssembledStream& stream);
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

std::string cut_at_bit(const AssembledStream& stream, uint64_t bit) { return stream.bytes.substr(0, bit / 8); }

std::string flip_bit(const AssembledStream& stream, uint64_t bit) {
    std::string bytes = stream.bytes;
    bytes[bit / 8] = char(bytes[bit / 8] ^ 0x80 >> bit % 8);
    return bytes;
}

const DamageCase DAMAGE[] = {
    {"CutInTheFirstBlocksHeader", [](const AssembledStream& s) { return cut_at_bit(s, s.block_bits[0] + 60); }},
    {"CutInABlockHeader", [](const AssembledStream& s) { return cut_at_bit(s, s.block_bits[2] + 60); }},
    {"CutInABlocksData", [](const AssembledStream& s) { return cut_at_bit(s, (s.block_bits[2] + s.block_bits[3]) / 2); }},
    {"CutWhereABlockBegins", [](const AssembledStream& s) { return cut_at_bit(s, s.block_bits[4] + 7); }},
    {"CutInTheLastBlocksData", [](const AssembledStream& s) { return cut_at_bit(s, (s.block_bits.back() + s.end_bit) / 2); }},
    {"CutInTheEndMagic", [](const AssembledStream& s) { return cut_at_bit(s, s.end_bit + 20); }},
    {"CutInTheStreamCrc", [](const AssembledStream& s) { return cut_at_bit(s, s.end_bit + 60); }},
    {"FlippedBitInABlocksCrc", [](const AssembledStream& s) { return flip_bit(s, s.block_bits[1] + 50); }},
    {"FlippedBitInABlocksData", [](const AssembledStream& s) { return flip_bit(s, (s.block_bits[4] + s.end_bit) / 2); }},
    {"FlippedBitInABlockMagic", [](const AssembledStream& s) { return flip_bit(s, s.block_bits[3] + 9); }},
    {"WrongStreamCrc", [](const AssembledStream& s) { return flip_bit(s, s.end_bit + BZIP2_MAGIC_BITS + 3); }},
    {"BytesAfterTheEnd", [](const AssembledStream& s) { return s.bytes + s.bytes + std::string(6000, 'x'); }},
    {"OneByteAfterTheEnd", [](const AssembledStream& s) { return s.bytes + 'x'; }},
    {"AStreamHeaderAfterTheEnd", [](const AssembledStream& s) { return s.bytes + "BZh9"; }},
};

class DamagedStreamTest : public ParallelReaderTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedStreamTest, EndsAfterTheSameBytesWithTheSameStatus) {
    const std::vector<std::string> pieces = noise_pieces();
    expect_same_readings(GetParam().damage(assemble_stream(pieces, 9)), pieces);
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedStreamTest, testing::ValuesIn(DAMAGE),
                         [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// A block cut short runs into the next one's magic: its candidate ends there, but its data
// does not.
TEST_F(ParallelReaderTest, ABlockThatRunsIntoTheNextEndsTheSame) {
    const std::vector<std::string> pieces = noise_pieces();
    std::vector<CompressedBlock> blocks = compress_pieces(pieces, 9);
    blocks[1].bit_count /= 2;
    blocks[1].bits.resize((blocks[1].bit_count + 7) / 8);
    expect_same_readings(join_blocks(blocks, 9).bytes, pieces);
}

struct ThreadCountCase {
    unsigned wanted;
    uint64_t free_memory;
    unsigned threads;
};

class DecodingThreadsTest : public testing::TestWithParam<ThreadCountCase> {};

TEST_P(DecodingThreadsTest, OneAProcessorAsFarAsTheCapAndAQuarterOfTheFreeMemoryAllow) {
    const size_t thread_memory = 3 << 20;
    EXPECT_EQ(decoding_threads(GetParam().wanted, GetParam().free_memory, thread_memory), GetParam().threads);
}

INSTANTIATE_TEST_SUITE_P(Limits, DecodingThreadsTest,
                         testing::Values(ThreadCountCase{1, 1ull << 34, 1}, ThreadCountCase{2, 1ull << 34, 2},
                                         ThreadCountCase{MAX_DECODING_THREADS, 1ull << 34, MAX_DECODING_THREADS},
                                         ThreadCountCase{64, 1ull << 34, MAX_DECODING_THREADS},
                                         ThreadCountCase{8, 4 * 3 * (3 << 20) + 1, 3},
                                         ThreadCountCase{8, 4 * 2 * (3 << 20) - 1, 1}, ThreadCountCase{8, 0, 1}));

TEST_F(ParallelReaderTest, AskedForMoreThreadsThanTheCapTakesTheCap) {
    const std::vector<std::string> pieces = noise_pieces();
    write_file(path, installer(assemble_stream(pieces, 9).bytes));
    EXPECT_EQ(read_package(path, OFFSET, 64, {65536}).threads, MAX_DECODING_THREADS);
}

}  // namespace
