// Cuts a byte stream into the blocks that libbz2 makes of it. libbz2 first codes runs of
// equal bytes (a run of 4 to 255 becomes 4 bytes and a count), and a block is full when this
// coded form reaches 100000 * level - 19 bytes right after a run is written; the run then being
// gathered goes on in the next block. Replaying that stage tells which bytes each block of a
// single libbz2 stream holds, so that blocks can be compressed apart and joined into the same
// stream, bit for bit. The stream is the one written with BZ_RUN and ended with BZ_FINISH
// (BZ_FINISH with input still to come would put a last run that comes as a block fills into
// that block instead of one of its own).
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

// A block in that run-coded form: at most 100000 * level - 15 bytes, however many bytes it
// stands for (a block of one repeated byte stands for up to 51 times its size).
using BlockRuns = std::vector<unsigned char>;

class BlockSplitter {
public:
    using BlockSink = std::function<void(BlockRuns)>;

    // `level` is bzip2's block size, 1 to 9; `sink` takes each block as it fills.
    BlockSplitter(int level, BlockSink sink);

    void bytes(const unsigned char* data, size_t size);
    // The last block: what remains, with the run being gathered. Empty input has no block.
    void finish();

private:
    void start_block();
    void end_block();

    size_t full_;
    BlockSink sink_;
    BlockRuns block_;
    size_t filled_ = 0;
    unsigned char run_byte_ = 0;
    unsigned run_length_ = 0;  // 0 before the first byte
};

// The bytes that a block's runs stand for, in pieces of at most `piece_size`, to `take`.
void expand_runs(const BlockRuns& runs, size_t piece_size, const std::function<void(const unsigned char*, size_t)>& take);
