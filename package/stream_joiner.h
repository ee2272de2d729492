// Joins compressed blocks, in order, into one bzip2 stream written to a file: the header, each
// block's bits right behind the last one's, and the trailer with the stream's CRC. Whole bytes
// go out as they are made, so the stream is never held.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "package/block_compressor.h"

class StreamJoiner {
public:
    StreamJoiner(FILE* out, int level);

    void block(const CompressedBlock& block);
    void finish();

    // False once a block was broken or a write failed.
    bool ok() const { return ok_; }
    uint64_t bytes_written() const { return bytes_written_; }

private:
    void bits(uint64_t value, unsigned count);
    void byte(unsigned char value);
    void flush();

    FILE* out_;
    bool ok_ = true;
    uint32_t stream_crc_ = 0;
    unsigned char partial_ = 0;  // bits not yet a whole byte, from the high bit down
    unsigned partial_bits_ = 0;  // 0 to 7
    std::vector<unsigned char> buffer_;
    uint64_t bytes_written_ = 0;
};
