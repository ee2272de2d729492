/*
 * Builds bzip2 streams for tests out of blocks compressed one piece at a time, and rewrites a
 * compressed block so that its bits hold a false block magic. compress_pieces splits and
 * compresses each piece into exactly one block. join_blocks passes those blocks to a StreamJoiner
 * and records the bit at which each one starts. with_false_magic reads the block's header with
 * block_layout, then writes it again with a BitWriter, adding one coding table whose code lengths
 * spell the magic.
 */
#include "tests/support/bzip2_blocks.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "package/block_splitter.h"
#include "package/bzip2_stream.h"
#include "package/stream_joiner.h"

namespace {

class BitWriter {
public:
    // Appends the low `count` bits of `value`, most significant first, filling each byte from its
    // top bit and adding a zero byte at every 8-bit boundary; put(5, 3) on an empty writer gives
    // the byte 0xA0 and size_ 3.
    void put(uint64_t value, unsigned count) {
        for (unsigned i = count; i-- > 0;) {
            if (size_ % 8 == 0) bytes_.push_back(0);
            if (value >> i & 1) bytes_.back() |= static_cast<unsigned char>(0x80 >> size_ % 8);
            ++size_;
        }
    }
    // Bits [from, to) of `bits`.
    void copy(const std::vector<unsigned char>& bits, uint64_t from, uint64_t to) {
        for (uint64_t at = from; at < to; ++at) put(read_bits(bits, at, 1), 1);
    }
    // size_ counts bits, so the last byte may end in unused zero bits; the block is marked ok.
    CompressedBlock block(uint32_t crc) const { return {true, bytes_, size_, crc}; }

private:
    std::vector<unsigned char> bytes_;
    uint64_t size_ = 0;
};

// A block's header up to its coding tables, as libbz2 lays it out.
struct BlockLayout {
    unsigned symbols;       // in each coding table: the bytes in use and two
    uint64_t groups_at;     // the 3 bits that count the coding tables
    unsigned groups;
    uint64_t tables_end;    // the first bit after the coding tables
};

BlockLayout block_layout(const CompressedBlock& block) {
    const std::vector<unsigned char>& bits = block.bits;
    // Skips the fixed fields ahead of the bitmap of used bytes: the magic, the block CRC, one bit
    // and a 24-bit value.
    uint64_t at = BZIP2_MAGIC_BITS + BZIP2_CRC_BITS + 1 + 24;  // magic, CRC, randomised, origPtr
    auto take = [&](unsigned count) {
        uint64_t value = read_bits(bits, at, count);
        at += count;
        return value;
    };
    BlockLayout layout{};
    uint64_t ranges = take(16);
    for (int range = 0; range < 16; ++range)
        if (ranges >> (15 - range) & 1) layout.symbols += unsigned(__builtin_popcountll(take(16)));
    layout.symbols += 2;
    layout.groups_at = at;
    layout.groups = unsigned(take(3));
    uint64_t selectors = take(15);
    // Each selector is written in unary, as ones ended by a zero, so only its bits are skipped.
    for (uint64_t i = 0; i < selectors; ++i)
        while (take(1) == 1) {
        }
    for (unsigned group = 0; group < layout.groups; ++group) {
        // Each table opens with a 5-bit length, and each symbol then takes two-bit steps beginning
        // with 1 until a 0 closes it; only the bits are consumed here.
        take(5);
        for (unsigned symbol = 0; symbol < layout.symbols; ++symbol)
            while (take(1) == 1) take(1);
    }
    layout.tables_end = at;
    return layout;
}

}  // namespace

std::vector<CompressedBlock> compress_pieces(const std::vector<std::string>& pieces, int level) {
    std::vector<CompressedBlock> blocks;
    for (const std::string& piece : pieces) {
        std::vector<BlockRuns> runs;
        BlockSplitter splitter(level, [&](BlockRuns block) { runs.push_back(std::move(block)); });
        splitter.bytes(reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
        splitter.finish();
        // A second block would break the one-to-one match between pieces and block_bits that tests
        // rely on.
        if (runs.size() != 1) throw std::invalid_argument("a piece must make one block");
        blocks.push_back(compress_block(runs[0], level));
        if (!blocks.back().ok) throw std::runtime_error("libbz2 could not compress a piece");
    }
    return blocks;
}

AssembledStream join_blocks(const std::vector<CompressedBlock>& blocks, int level) {
    AssembledStream stream;
    char* bytes = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&bytes, &size);
    if (!out) throw std::runtime_error("cannot open a memory stream");
    {
        // The joiner lives in its own scope so that it is destroyed before fclose; open_memstream
        // makes `bytes` and `size` valid only once the stream is closed, which is why the copy
        // comes after fclose.
        StreamJoiner joiner(out, level);
        // Positions count from the stream's first bit, past the header; each block starts where
        // the previous one's bit_count ends.
        uint64_t at = BZIP2_HEADER_BYTES * 8;
        for (const CompressedBlock& block : blocks) {
            stream.block_bits.push_back(at);
            at += block.bit_count;
            joiner.block(block);
        }
        stream.end_bit = at;
        joiner.finish();
        if (!joiner.ok()) throw std::runtime_error("cannot join the blocks");
    }
    fclose(out);
    stream.bytes.assign(bytes, size);
    free(bytes);
    return stream;
}

CompressedBlock with_false_magic(const CompressedBlock& block) {
    BlockLayout layout = block_layout(block);
    if (layout.groups >= 6) throw std::invalid_argument("the block has every coding table bzip2 allows");
    BitWriter out;
    out.copy(block.bits, 0, layout.groups_at);
    // The selectors copied next stay the same, so none of them picks the new last table.
    out.put(layout.groups + 1, 3);
    out.copy(block.bits, layout.groups_at + 3, layout.tables_end);

    // A code length starts at 5 bits' worth and each symbol's ends with a 0; before it, 10
    // adds one and 11 takes one away. The magic's bits read as such, from a length of 10.
    const unsigned first_length = 10;
    out.put(first_length, 5);
    int length = first_length;
    unsigned symbols = 0;
    // Traced: magic bits 0,1,1,1,0 from length 10 go as follows: the 0 closes a symbol at 10, "11"
    // lowers the length to 9, "10" raises it to 10, and the last 0 closes a second symbol.
    for (unsigned bit = 0; bit < BZIP2_MAGIC_BITS;) {
        uint64_t one = BZIP2_BLOCK_MAGIC >> (BZIP2_MAGIC_BITS - 1 - bit) & 1;
        if (one == 0) {
            out.put(0, 1);
            ++symbols;
            ++bit;
            continue;
        }
        // The magic's last bit may open a step whose second bit lies after it.
        uint64_t down = bit + 1 < BZIP2_MAGIC_BITS ? BZIP2_BLOCK_MAGIC >> (BZIP2_MAGIC_BITS - 2 - bit) & 1 : 0;
        out.put(2 | down, 2);
        length += down ? -1 : 1;
        if (length < 1 || length > 20) throw std::logic_error("the magic makes a code length bzip2 refuses");
        bit += 2;
    }
    // The spelling must close fewer symbols than the table has; each remaining symbol gets a lone
    // 0, which keeps the length last reached.
    if (symbols >= layout.symbols) throw std::invalid_argument("the block uses too few symbols to spell the magic");
    for (; symbols < layout.symbols; ++symbols) out.put(0, 1);

    // The coded data follows unchanged; the CRC covers the uncompressed bytes, so it is passed
    // through.
    out.copy(block.bits, layout.tables_end, block.bit_count);
    return out.block(block.crc);
}
