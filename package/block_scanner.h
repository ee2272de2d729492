// Finds where a bzip2 stream's blocks may begin: the 48-bit block and end-of-stream magics at
// any bit position, read forward from a file through a window (package/file_window.h). Each
// find is only a candidate: the same 48 bits can occur inside a block's data, and only decoding
// the block tells. Two candidates are never closer than 45 bits: no magic's tail of 44 bits or
// more repeats the start of either magic.
#pragma once

#include <cstdint>
#include <cstdio>

#include "package/file_window.h"

enum MagicKind : unsigned char {
    MAGIC_NONE,   // the file ended first
    MAGIC_BLOCK,  // BZIP2_BLOCK_MAGIC: a block
    MAGIC_END,    // BZIP2_END_MAGIC: the stream's trailer
};

struct BlockScanner {
    FileWindow window;  // on the file from the stream's first byte on
};

// `file` stands at the stream's first byte.
void start_block_scanner(BlockScanner& scanner, FILE* file);

// The first magic that starts at stream bit `from` or later, and its bit in `at`; MAGIC_NONE
// when the file ends first. `from` never goes back before the last magic found.
MagicKind find_next_magic(BlockScanner& scanner, uint64_t from, uint64_t& at);

// `count` (1 to 32) bits from stream bit `at` on, the first the highest; false when the file
// ends first. `at` never lies before the last magic found.
bool read_scanned_bits(BlockScanner& scanner, uint64_t at, unsigned count, uint32_t& value);
