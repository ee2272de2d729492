// A candidate block counts as a block only where it ends exactly at the next candidate: a
// false magic inside a block makes a candidate that ends early, and libbz2, fed the stream's
// own bits past it, would read on to the block's true end and give the block's bytes.
#include <gtest/gtest.h>

#include <memory>

#include "package/block_decoder.h"
#include "tests/support/bzip2_blocks.h"
#include "tests/support/installer_file.h"
#include "tests/unit/test_support.h"

namespace {

constexpr int LEVEL = 9;

struct CandidateCase {
    int64_t before_the_end;  // bits between the candidate's end and the block's
    bool block;              // it is taken for a block
};

class BlockDecoderTest : public testing::TestWithParam<CandidateCase> {};

TEST_P(BlockDecoderTest, TakesACandidateForABlockOnlyWhereItEndsAtTheNextMagic) {
    const std::string content = incompressible_bytes(20000);
    const AssembledStream stream = assemble_stream({"first", content, "third"}, LEVEL);
    TempDir dir;
    const std::string path = dir / "stream.bz2";
    write_file(path, stream.bytes);

    std::atomic<bool> stopping = false;
    std::unique_ptr<unsigned char[]> memory(new unsigned char[block_decoder_memory('0' + LEVEL, false)]);
    std::unique_ptr<unsigned char[]> feed(new unsigned char[BLOCK_FEED_SIZE + 1]);
    BlockDecoder decoder;
    ASSERT_TRUE(open_block_decoder(decoder, path.c_str(), 0, '0' + LEVEL, false, &stopping, memory.get(), feed.get()));

    // At least 45 bits before it: two magics are never closer.
    const uint64_t end = stream.block_bits[2] - uint64_t(GetParam().before_the_end);
    BlockOutput output = BLOCK_BROKEN;
    std::string delivered;
    if (parse_block(decoder, stream.block_bits[1], end)) {
        std::string chunk(4096, '\0');
        size_t produced = 0;
        do {
            output = decode_block_output(decoder, reinterpret_cast<unsigned char*>(chunk.data()), chunk.size(), produced);
            delivered.append(chunk, 0, produced);
        } while (output == BLOCK_OUTPUT_FULL);
    }
    close_block_decoder(decoder);

    EXPECT_EQ(output == BLOCK_VERIFIED, GetParam().block);
    if (GetParam().block) {
        EXPECT_EQ(delivered, content);
    }
}

INSTANTIATE_TEST_SUITE_P(Candidates, BlockDecoderTest,
                         testing::Values(CandidateCase{0, true}, CandidateCase{45, false}, CandidateCase{50, false},
                                         CandidateCase{55, false}, CandidateCase{56, false},
                                         CandidateCase{64, false}, CandidateCase{4000, false}),
                         [](const testing::TestParamInfo<CandidateCase>& info) {
                             return std::to_string(info.param.before_the_end) + "BitsBeforeTheEnd";
                         });

}  // namespace
