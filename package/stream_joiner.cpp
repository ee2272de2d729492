/*
 * Builds a bzip2 stream bit by bit in a 64 KiB buffer, which is written to the file each time it
 * fills. The constructor puts the "BZh" header and level digit first. block places each compressed
 * block's bits right after the previous block's and folds the block CRC into the stream CRC.
 * finish adds the end marker, the stream CRC and zero padding, then flushes the rest. Once ok_ is
 * false, no further bytes reach the file.
 */
#include "package/stream_joiner.h"

#include <algorithm>

#include "package/bzip2_stream.h"

namespace {

constexpr size_t WRITE_SIZE = 64 * 1024;

}  // namespace

StreamJoiner::StreamJoiner(FILE* out, int level) : out_(out) {
    buffer_.reserve(WRITE_SIZE);
    for (unsigned char c : {'B', 'Z', 'h'}) byte(c);
    // The level becomes one ASCII digit, so level 5 gives '5'.
    byte(static_cast<unsigned char>('0' + level));
}

void StreamJoiner::byte(unsigned char value) {
    buffer_.push_back(value);
    if (buffer_.size() == WRITE_SIZE) flush();
}

void StreamJoiner::flush() {
    // After one failed write, every later flush skips writing.
    if (ok_ && fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size()) ok_ = false;
    bytes_written_ += buffer_.size();
    buffer_.clear();
}

void StreamJoiner::bits(uint64_t value, unsigned count) {
    for (unsigned i = count; i-- > 0;) {
        // Bits are taken from the highest of the `count` bits down and fill partial_ from bit 7;
        // with partial_bits_ at 3, the next bit lands on mask 0x10.
        partial_ |= (value >> i & 1) << (7 - partial_bits_);
        if (++partial_bits_ == 8) {
            byte(partial_);
            partial_ = 0;
            partial_bits_ = 0;
        }
    }
}

void StreamJoiner::block(const CompressedBlock& block) {
    if (!block.ok) ok_ = false;
    if (!ok_) return;
    stream_crc_ = combine_block_crc(stream_crc_, block.crc);
    // Whole bytes of the block, each split across the partial byte and the next, straight
    // into the buffer (the partial byte in a local: the stores could change members, as far as
    // the compiler knows).
    const unsigned char* in = block.bits.data();
    const unsigned char* whole_end = in + block.bit_count / 8;
    unsigned shift = partial_bits_;
    unsigned char partial = partial_;
    while (in < whole_end) {
        size_t at = buffer_.size();
        // Each chunk is capped at the room left in the buffer, so the buffer never grows past
        // WRITE_SIZE and a full one is flushed before the next chunk.
        size_t count = std::min<size_t>(WRITE_SIZE - at, whole_end - in);
        buffer_.resize(at + count);
        for (unsigned char *out = buffer_.data() + at, *end = out + count; out < end; ++out, ++in) {
            *out = static_cast<unsigned char>(partial | *in >> shift);
            // With shift 3, an input byte's top five bits complete the current output byte and its
            // low three move to the top of the next. With shift 0, the shift by 8 is done in int
            // and the cast leaves 0.
            partial = static_cast<unsigned char>(*in << (8 - shift));
        }
        if (buffer_.size() == WRITE_SIZE) flush();
    }
    partial_ = partial;
    unsigned rest = block.bit_count % 8;
    // The block's last `rest` bits sit in the high bits of its next byte; with rest 3, `*in >> 5`
    // brings them down for bits().
    if (rest > 0) bits(*in >> (8 - rest), rest);
}

void StreamJoiner::finish() {
    bits(BZIP2_END_MAGIC, BZIP2_MAGIC_BITS);
    bits(stream_crc_, BZIP2_CRC_BITS);
    // Zero bits pad the trailer to a whole byte before the final flush.
    if (partial_bits_ > 0) bits(0, 8 - partial_bits_);
    flush();
}
