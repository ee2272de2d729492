// The frame of a bzip2 stream around its blocks: a 4-byte header ("BZh" and the level as a
// digit), the blocks one right after the other at any bit position, each opening with a
// 48-bit magic and its 32-bit CRC, then a trailer of a 48-bit magic and the stream's CRC, and
// zero bits to the end of the last byte. Bits go from the high bit of each byte down.
#pragma once

#include <cstdint>
#include <vector>

constexpr unsigned BZIP2_HEADER_BYTES = 4;
constexpr unsigned BZIP2_MAGIC_BITS = 48;
constexpr unsigned BZIP2_CRC_BITS = 32;
constexpr unsigned BZIP2_TRAILER_BITS = BZIP2_MAGIC_BITS + BZIP2_CRC_BITS;
constexpr uint64_t BZIP2_BLOCK_MAGIC = 0x314159265359;
constexpr uint64_t BZIP2_END_MAGIC = 0x177245385090;

inline uint32_t combine_block_crc(uint32_t stream_crc, uint32_t block_crc) {
    return (stream_crc << 1 | stream_crc >> 31) ^ block_crc;
}

// `count` (up to 64) bits from bit `at` on, the first the highest; bits past the end read as 0.
inline uint64_t read_bits(const std::vector<unsigned char>& bytes, uint64_t at, unsigned count) {
    uint64_t value = 0;
    for (uint64_t bit = at; bit < at + count; ++bit) {
        unsigned one = bit / 8 < bytes.size() ? bytes[bit / 8] >> (7 - bit % 8) & 1 : 0;
        value = value << 1 | one;
    }
    return value;
}
