// One block compressed on its own. A bzip2 block's bits depend on its bytes alone, not on
// where it stands in the stream, so libbz2 compressing the block as a stream of one block
// gives the bits that a single stream would carry for it: they lie between the stream's
// 32-bit header and its 80-bit trailer.
#pragma once

#include <cstdint>
#include <vector>

#include "package/block_splitter.h"

struct CompressedBlock {
    bool ok = false;                // false when libbz2 failed
    std::vector<unsigned char> bits;  // from the high bit of the first byte on
    uint64_t bit_count = 0;
    uint32_t crc = 0;               // the block's CRC, which the stream's CRC combines
};

// `runs` is a block that BlockSplitter made at this `level`; it is not empty.
CompressedBlock compress_block(const BlockRuns& runs, int level);
