// Decodes a package's bzip2 stream on several threads, ahead of the reader, in bounded memory.
// Worker threads take the stream's blocks in turn: the one that takes the next block also scans
// for where it ends (package/block_scanner.h), then decodes it with libbz2
// (package/block_decoder.h) into chunks of its own, which the reader takes in the stream's order
// (package/parallel_reader.h). A worker whose chunks the reader has not taken waits, so the
// decoded bytes in memory never exceed CHUNKS_PER_THREAD chunks a thread, and the compressed
// bytes are read by each worker for its own block alone: nothing grows with the package.
//
// Memory: a thread takes decoding_thread_memory() bytes, at most DECODING_THREAD_MEMORY: libbz2's
// state and tables for the stream's block size, its feed and its chunks. The fast decompressor
// (4 bytes of table per byte of block) is taken where it fits in that, up to 600 KB blocks,
// the small-memory one (2.5 bytes) for larger blocks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "package/block_decoder.h"
#include "package/block_scanner.h"
#include "package/reader.h"
#include "platform/threads.h"

// Beyond 8 threads the installation's own writing, on the window's thread, takes the bytes
// no faster than they come: more threads would only take memory.
constexpr unsigned MAX_DECODING_THREADS = 8;
constexpr size_t DECODING_THREAD_MEMORY = 3 * 1024 * 1024;
constexpr size_t DECODED_CHUNK_SIZE = 256 * 1024;
constexpr unsigned CHUNKS_PER_THREAD = 2;
// Blocks between the reader's and the last one scanned, at most.
constexpr unsigned BLOCKS_IN_FLIGHT = 2 * MAX_DECODING_THREADS;

struct DecodedChunk {
    unsigned char* bytes;  // DECODED_CHUNK_SIZE of them
    size_t length;
    bool in_use;  // being filled, or holding bytes that the reader has not taken
};

enum BlockParse : unsigned char {
    BLOCK_PARSE_PENDING,
    BLOCK_PARSED,      // libbz2 read the block's data up to the byte of the next magic
    BLOCK_NOT_PARSED,  // it is no block that ends at end_bit (or no end was found)
};

// A candidate block on its way from the scan to the reader.
struct BlockSlot {
    // From the scan.
    uint64_t start_bit;    // its magic, counted from the stream's first bit
    uint64_t end_bit;      // the next magic
    MagicKind ends_with;   // that magic's kind; MAGIC_NONE when the file ended first
    uint32_t stored_crc;   // the block's CRC as the stream stores it
    uint32_t stored_stream_crc;  // ends_with == MAGIC_END: the stream's CRC behind the end magic
    bool trailer_in_file;  // ... and the file holds it whole
    // From its worker.
    BlockParse parse;
    bool finished;  // its worker has given every byte it will give
    bool verified;  // ... all of them, its CRC matched, and it ends at end_bit
    DecodedChunk* chunks[CHUNKS_PER_THREAD];  // bytes ready for the reader, oldest first
    unsigned chunk_count;
};

struct ParallelDecoding;

struct DecodingWorker {
    ParallelDecoding* decoding;
    PlatformThread* thread;
    unsigned char* memory;  // decoding_thread_memory() bytes: libbz2's, the feed, the chunks
    BlockDecoder decoder;
    DecodedChunk chunks[CHUNKS_PER_THREAD];
};

// Where the reader stands, as the reader on one thread would stand after the same reads.
enum ReadPhase : unsigned char {
    READ_BLOCK_DATA,   // libbz2 reads the block's data
    READ_BLOCK_BYTES,  // it gives the block's bytes
    READ_TRAILER,      // it reads the end magic and the stream's CRC
    READ_ENDED,        // it has reported the end
};

struct ReadPosition {
    ReadPhase phase;
    uint64_t block;              // the block read, from 0
    uint64_t taken_from_block;   // its bytes delivered
    size_t chunk_offset;         // of its oldest chunk
    // The stream bytes that libbz2 has taken in, and that it was given: LIBBZ2_INPUT_SIZE more
    // whenever it has taken in all it was given.
    uint64_t consumed, loaded;
    uint32_t stream_crc;         // the blocks' CRCs passed, combined as libbz2 combines them
    uint64_t delivered;          // by the reads so far
};

struct ParallelDecoding {
    Monitor* monitor;
    std::atomic<bool> stopping;
    uint64_t stream_start;  // the file byte where the stream begins
    char level;             // the stream header's block size digit

    // Under the monitor.
    BlockSlot slots[BLOCKS_IN_FLIGHT];  // block n in slots[n % BLOCKS_IN_FLIGHT]
    uint64_t blocks_scanned;  // whose end is known
    uint64_t blocks_taken;    // by a worker
    uint64_t reader_block;    // the block the reader stands at; those before it are done
    bool scanning;            // a worker scans: the scanner and the next_ fields are its own
    bool scan_over;           // no block after the last one scanned

    // The scanner's, used by one thread at a time.
    BlockScanner scanner;
    uint64_t next_start;  // the magic that opens the next block to scan
    uint32_t next_crc;    // and the CRC behind it

    // The reader's, on the caller's thread.
    ReadPosition position;

    unsigned worker_count;
    DecodingWorker workers[MAX_DECODING_THREADS];
};

// A decoding thread's memory for a stream of this block size digit.
size_t decoding_thread_memory(char level, bool fast);

// How many threads decode: `wanted`, at most MAX_DECODING_THREADS, and no more than take a
// quarter of `free_memory` at `thread_memory` each (the installation and the rest of the
// system keep the other three). Fewer than 2 come out as 1: the caller's thread reads alone.
unsigned decoding_threads(unsigned wanted, uint64_t free_memory, size_t thread_memory);

// Starts decoding on up to `threads` threads (at least 2) the stream that begins at
// `stream_start` in the stream's file, where the file stands; `path` names the file for the
// workers' own handles. False when the stream is not worth it or cannot be: it is one block, it
// does not open as a bzip2 stream with a block, memory or threads cannot be had. The file then
// stands at `stream_start` again, for the caller's own reading.
bool start_parallel_decoding(PackageStream& stream, const char* path, uint64_t stream_start, unsigned threads);

// Stops the workers and releases everything; stream.parallel is null afterwards.
void stop_parallel_decoding(PackageStream& stream);
