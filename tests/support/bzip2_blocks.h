// bzip2 streams put together from blocks compressed apart with the package writer's own parts,
// so that tests know where each block begins; and a block crafted to hold a false magic, which
// real streams meet only by chance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "package/block_compressor.h"

struct AssembledStream {
    std::string bytes;
    std::vector<uint64_t> block_bits;  // where each block's magic begins, from the stream's first bit
    uint64_t end_bit;                  // where the end magic begins
};

// One block for each piece (a piece must fit one block: a few KB do), at this block size.
std::vector<CompressedBlock> compress_pieces(const std::vector<std::string>& pieces, int level);

// The stream of these blocks, as libbz2 writes a stream: header, blocks, end magic, stream CRC.
AssembledStream join_blocks(const std::vector<CompressedBlock>& blocks, int level);

inline AssembledStream assemble_stream(const std::vector<std::string>& pieces, int level) {
    return join_blocks(compress_pieces(pieces, level), level);
}

// The same block with one more coding table, which no selector uses and whose code lengths
// spell the block magic: its bytes and CRC stay, and its bits hold a false magic. The block
// must have fewer than the 6 tables bzip2 allows (fewer than 2400 symbols do).
CompressedBlock with_false_magic(const CompressedBlock& block);
