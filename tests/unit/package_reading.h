// A package's stream read to its end in reads of given sizes, every read kept: by the package
// reader, or by libbz2's own file interface, which the reader's loop stands in for. The tests
// of both readers hold one reading to another read for read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a read did: its count, its status, and the whole buffer afterwards (filled with 0xA5
// before).
struct Read {
    uint32_t delivered;
    int status;
    std::string buffer;
    bool operator==(const Read&) const = default;
};

struct Reading {
    unsigned threads;  // that decoded when the stream was opened
    std::vector<Read> reads;
    bool end_found;
    uint64_t end;
    bool threads_at_the_end;  // the threads still decoded after the last read
};

// Reads the package at `offset` in `path` with up to `threads` decoding threads, in reads of
// the sizes given in turn, until one reports anything but BZ_OK.
Reading read_package(const std::string& path, uint32_t offset, unsigned threads, const std::vector<uint32_t>& sizes);

// The same with BZ2_bzRead on the stream behind package_total, with the small-memory
// decompressor, on one thread.
Reading read_with_file_interface(const std::string& path, uint32_t offset, const std::vector<uint32_t>& sizes);

// Fails the test at the first read in which the two differ, and where their ends differ.
void expect_same_reads(const Reading& actual, const Reading& expected);

// Pieces of noise of uneven sizes, each a block: 82 KB of stream, its magics at uneven bits,
// the reader's window passed.
std::vector<std::string> noise_pieces();

// The bytes of all the pieces.
uint32_t total_size(const std::vector<std::string>& pieces);

// Noise pieces with a last one of a length chosen so that, in their stream at block size 9, the
// trailer lies in the same LIBBZ2_INPUT_SIZE bytes of input as the end of the last block's
// data, or, `in_the_next_input`, reaches into the next. The read that delivers the last byte
// meets the end in the first case only.
std::vector<std::string> pieces_with_the_trailer(bool in_the_next_input);
