// Decodes one block of a bzip2 stream apart from the others, with libbz2. A candidate block
// runs from one magic that the scanner found to the next; it is fed to libbz2 as a stream of
// its own: the stream's 4-byte header, then the file's bits from the block's magic on, shifted
// to start at bit 32, up to BLOCK_LOOKAHEAD_BITS past the next magic. Every bit fed is the
// stream's own, so the bytes libbz2 makes of the block are the ones it makes of the same block
// inside the whole stream, whether the candidate proves true or not.
//
// A candidate is a true block when libbz2 ends reading it in the byte that holds the next magic
// (it takes bytes only as it needs their bits), and, after the block's bytes and their CRC, reads
// a magic at the bit where it ended: that magic is less than 8 bits from the one found, and no
// two magics are that close (package/block_scanner.h), so the block ends exactly where the next
// candidate begins.
//
// Memory: libbz2's state and tables come from the decoder's own block (block_decoder_memory),
// handed out as libbz2 asks, so that decoding any number of blocks asks the heap for nothing.
#pragma once

#include <bzlib.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The stream bytes fed to libbz2 at a time.
constexpr size_t BLOCK_FEED_SIZE = 64 * 1024;
// The next candidate's magic and 8 bits more: where the block ends up to 7 bits after the
// candidate, libbz2 still reads a whole magic there.
constexpr unsigned BLOCK_LOOKAHEAD_BITS = 56;

struct BlockDecoder {
    FILE* file;              // the decoder's own handle on the installer
    uint64_t stream_start;   // the file byte where the bzip2 stream begins
    char level;              // the stream header's block size digit, '1' to '9'
    bool fast;               // libbz2's fast decompressor, else its small-memory one
    const std::atomic<bool>* stopping;  // set when decoding should end at once
    unsigned char* memory;   // block_decoder_memory(level, fast) bytes for libbz2
    size_t memory_used;
    unsigned char* feed;     // BLOCK_FEED_SIZE + 1 bytes
    bz_stream bz;
    bool decompressing;      // bz holds libbz2's state for a block
    // The block being fed.
    unsigned shift;          // the block's magic starts at this bit of its byte
    unsigned char carry;     // the stream byte read last, whose low bits open the next byte fed
    uint64_t left;           // bytes of the block's stream still to feed
    bool header_fed;
};

// The bytes that libbz2's state and tables take for a stream of this block size digit.
size_t block_decoder_memory(char level, bool fast);

// Opens the decoder's own handle on the installer at `path`; `memory` and `feed` belong to the
// caller. False when the file cannot be opened.
bool open_block_decoder(BlockDecoder& decoder, const char* path, uint64_t stream_start, char level, bool fast,
                        const std::atomic<bool>* stopping, unsigned char* memory, unsigned char* feed);
void close_block_decoder(BlockDecoder& decoder);

// Reads the candidate block from stream bit `start` (its magic) to `end` (the next candidate's
// magic) up to where its bytes begin. False when it is no block that ends there: libbz2 finds
// its data broken, ends it in another byte, or needs more bits; or the file cannot give them.
bool parse_block(BlockDecoder& decoder, uint64_t start, uint64_t end);

enum BlockOutput {
    BLOCK_OUTPUT_FULL,  // `out` is full and the block goes on
    BLOCK_VERIFIED,     // the block's last bytes are out: its CRC matched and it ends at `end`
    BLOCK_BROKEN,       // libbz2 found the block broken after the bytes it gave
};

// The parsed block's next bytes, up to `size` of them, into `out`; `produced` says how many.
BlockOutput decode_block_output(BlockDecoder& decoder, unsigned char* out, size_t size, size_t& produced);

// Ends libbz2's work on the block, whatever became of it.
void finish_block(BlockDecoder& decoder);
