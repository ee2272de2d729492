/*
 * Builds damaged test streams. make_stream splits the content into near-equal pieces and may
 * repeat or drop one. It compresses each piece as its own block, may alter a chosen block, and
 * joins the blocks under a header giving `level`. It then damages the joined bytes at a bit
 * derived from `place`. It also records where each piece ends in the content, which read_size uses
 * to end reads at block boundaries. Bits are addressed most significant first within each byte.
 */
#include "tests/fuzz/damaged_stream.h"

#include <algorithm>

#include "package/bzip2_stream.h"
#include "tests/support/bzip2_blocks.h"

namespace {

// Bit 0 is the top bit of byte 0, and bit 9 is mask 0x40 of byte 1.
uint64_t bit_at(const std::string& bytes, uint64_t at) {
    return uint64_t(static_cast<unsigned char>(bytes[at / 8]) >> (7 - at % 8) & 1);
}

// Sets `count` bits from bit `at` on to `value`, as far as the bytes go.
void put_bits(std::string& bytes, uint64_t at, uint64_t value, unsigned count) {
    // Bits past the last byte are dropped, so writes near the end are truncated. Bits of `value`
    // are taken from bit count-1 down to bit 0.
    for (unsigned i = 0; i < count && (at + i) / 8 < bytes.size(); ++i) {
        auto& byte = reinterpret_cast<unsigned char&>(bytes[(at + i) / 8]);
        unsigned mask = 0x80 >> (at + i) % 8;
        // With at 3, count 4 and value 0b1010, masks 0x10, 0x08, 0x04 and 0x02 of byte 0 become 1,
        // 0, 1, 0.
        byte = static_cast<unsigned char>(value >> (count - 1 - i) & 1 ? byte | mask : byte & ~mask);
    }
}

void flip_bit(std::string& bytes, uint64_t at) { put_bits(bytes, at, bit_at(bytes, at) ^ 1, 1); }

// `bytes` with `count` bits of `value` put in at bit `at`, what followed moved behind them.
std::string insert_bits(const std::string& bytes, uint64_t at, uint64_t value, unsigned count) {
    // Grows by whole bytes rounded up, so 10 inserted bits add 2 bytes, and the spare tail bits
    // stay zero.
    std::string out(bytes.size() + (count + 7) / 8, '\0');
    for (uint64_t i = 0; i < at; ++i) put_bits(out, i, bit_at(bytes, i), 1);
    put_bits(out, at, value, count);
    // Every original bit from `at` on lands `count` places later, which the extra bytes always
    // have room for.
    for (uint64_t i = at; i < bytes.size() * 8; ++i) put_bits(out, i + count, bit_at(bytes, i), 1);
    return out;
}

}  // namespace

FuzzStream make_stream(Damage damage, uint64_t place, int level, size_t block_count, const std::string& content) {
    if (damage == DAMAGE_RAW) return {content, {}};
    std::vector<std::string> pieces;
    // Piece i spans [size*i/count, size*(i+1)/count), so 10 bytes in 3 pieces give 3, 3 and 4.
    // Capping count at the content size keeps every piece non-empty, and empty content gives no
    // pieces.
    for (size_t i = 0, count = std::min(block_count, content.size()); i < count; ++i)
        pieces.push_back(content.substr(content.size() * i / count, content.size() * (i + 1) / count -
                                                                        content.size() * i / count));
    size_t chosen = pieces.empty() ? 0 : place % pieces.size();
    if (damage == DAMAGE_BLOCK_REPEATED && !pieces.empty()) pieces.insert(pieces.begin() + long(chosen), pieces[chosen]);
    if (damage == DAMAGE_BLOCK_DROPPED && !pieces.empty()) pieces.erase(pieces.begin() + long(chosen));
    // A block's bits do not depend on the block size it was compressed at, only the memory
    // that compressing takes, which the smallest keeps fast; the stream's header says `level`.
    std::vector<CompressedBlock> blocks = compress_pieces(pieces, 1);
    if (damage == DAMAGE_FALSE_MAGIC_BLOCK && !blocks.empty()) blocks[chosen] = with_false_magic(blocks[chosen]);
    if (damage == DAMAGE_BLOCK_CUT_SHORT && !blocks.empty()) {
        // Keeping only the bytes that cover half the bits makes the block stop mid-data, so the
        // next block's bits follow directly.
        blocks[chosen].bit_count /= 2;
        blocks[chosen].bits.resize((blocks[chosen].bit_count + 7) / 8);
    }
    AssembledStream stream = join_blocks(blocks, level);

    FuzzStream made;
    uint64_t delivered = 0;
    // Running totals of the final pieces, so pieces of 3, 3 and 4 give 3, 6 and 10.
    for (const std::string& piece : pieces) made.block_ends.push_back(delivered += piece.size());
    made.bytes = stream.bytes;
    // One damage bit for the whole stream, reducing `place` modulo its bit length.
    uint64_t bit = place % (stream.bytes.size() * 8);
    switch (damage) {
    // Keeps only the whole bytes before the chosen bit's byte.
    case DAMAGE_CUT: made.bytes.resize(bit / 8); break;
    case DAMAGE_FLIP: flip_bit(made.bytes, bit); break;
    case DAMAGE_BLOCK_MAGIC_OVER: put_bits(made.bytes, bit, BZIP2_BLOCK_MAGIC, BZIP2_MAGIC_BITS); break;
    case DAMAGE_END_MAGIC_OVER: put_bits(made.bytes, bit, BZIP2_END_MAGIC, BZIP2_MAGIC_BITS); break;
    case DAMAGE_BLOCK_MAGIC_INSERTED: made.bytes = insert_bits(made.bytes, bit, BZIP2_BLOCK_MAGIC, BZIP2_MAGIC_BITS); break;
    // The CRC bits are taken to start right after the end magic that begins at end_bit.
    case DAMAGE_STREAM_CRC: flip_bit(made.bytes, stream.end_bit + BZIP2_MAGIC_BITS + place % BZIP2_CRC_BITS); break;
    // Appends a second copy and 0 to 8999 filler bytes.
    case DAMAGE_BYTES_AFTER: made.bytes += stream.bytes + std::string(place % 9000, 'x'); break;
    default: break;
    }
    return made;
}

// Draws one of eight cases. Three in eight end the read at the next block end after `delivered`,
// and past the last end they take 1 to 3 bytes.
uint32_t read_size(std::minstd_rand& sizes, uint64_t delivered, const std::vector<uint64_t>& block_ends) {
    switch (sizes() % 8) {
    case 0: return 1;
    case 1: return 1 + sizes() % 16;
    case 2: return 4990 + sizes() % 20;
    case 3: return 32768;
    case 4: return 1 + sizes() % 70000;
    default:
        for (uint64_t end : block_ends)
            if (end > delivered) return uint32_t(end - delivered);
        return 1 + sizes() % 3;
    }
}
