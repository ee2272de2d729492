// Streams for the readers' differential targets: a content cut into blocks, each compressed
// apart and joined (so that a stream of a few KB has several), then damaged at a place, or the
// content itself as the stream; and read sizes that often end where a block's bytes end.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

enum Damage {
    DAMAGE_NONE,
    DAMAGE_CUT,                  // the stream ends at the bit
    DAMAGE_FLIP,                 // the bit flipped
    DAMAGE_BLOCK_MAGIC_OVER,     // a block magic written over the bits from there
    DAMAGE_END_MAGIC_OVER,       // an end magic written over them
    DAMAGE_BLOCK_MAGIC_INSERTED, // a block magic put in there
    DAMAGE_FALSE_MAGIC_BLOCK,    // a block that holds a false magic, and is sound
    DAMAGE_BLOCK_REPEATED,       // a sound stream with a block twice
    DAMAGE_BLOCK_DROPPED,        // a sound stream without one block
    DAMAGE_BLOCK_CUT_SHORT,      // a block's bits cut in half, running into the next block
    DAMAGE_STREAM_CRC,           // a bit of the stream's CRC flipped
    DAMAGE_BYTES_AFTER,          // the stream twice, and bytes after it
    DAMAGE_RAW,                  // the content itself as the stream
    DAMAGE_KINDS,
};

struct FuzzStream {
    std::string bytes;
    std::vector<uint64_t> block_ends;  // where each block's bytes end in the content delivered
};

// The content in up to `block_count` blocks, in a stream whose header says `level`, damaged at
// bit `place` (taken modulo the stream's length) or at a block chosen by it. Throws
// std::invalid_argument where a block has no room for a false magic, or a piece does not fit
// one block.
FuzzStream make_stream(Damage damage, uint64_t place, int level, size_t block_count, const std::string& content);

// The next read's size: a few at random, and often one that ends where a block's bytes end.
uint32_t read_size(std::minstd_rand& sizes, uint64_t delivered, const std::vector<uint64_t>& block_ends);
