// The parallel reader against the reader on one thread, on any stream: read for read, in the
// same sizes, both must deliver the same count with the same status and leave the same buffer,
// and find the stream's end at the same place.
//
// Input: a byte of settings (2 to 5 decoding threads, the block size digit), a byte that seeds
// the read sizes, a byte that picks the damage and four for its place, a byte of block count,
// then the content, cut into that many blocks (each compressed apart and joined, so that a
// stream of a few KB has several) or, for one kind of damage, taken as the stream itself.
#include <bzlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>

#include "package/bzip2_stream.h"
#include "package/reader.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/bzip2_blocks.h"

namespace {

const std::string STUB = "stub";
constexpr size_t SETTINGS_BYTES = 8;
// Enough reads for every byte of the largest content one by one; then both must be done.
constexpr size_t MOST_READS = 200000;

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

uint64_t bit_at(const std::string& bytes, uint64_t at) {
    return uint64_t(static_cast<unsigned char>(bytes[at / 8]) >> (7 - at % 8) & 1);
}

// Sets `count` bits from bit `at` on to `value`, as far as the bytes go.
void put_bits(std::string& bytes, uint64_t at, uint64_t value, unsigned count) {
    for (unsigned i = 0; i < count && (at + i) / 8 < bytes.size(); ++i) {
        auto& byte = reinterpret_cast<unsigned char&>(bytes[(at + i) / 8]);
        unsigned mask = 0x80 >> (at + i) % 8;
        byte = static_cast<unsigned char>(value >> (count - 1 - i) & 1 ? byte | mask : byte & ~mask);
    }
}

void flip_bit(std::string& bytes, uint64_t at) { put_bits(bytes, at, bit_at(bytes, at) ^ 1, 1); }

// `bytes` with `count` bits of `value` put in at bit `at`, what followed moved behind them.
std::string insert_bits(const std::string& bytes, uint64_t at, uint64_t value, unsigned count) {
    std::string out(bytes.size() + (count + 7) / 8, '\0');
    for (uint64_t i = 0; i < at; ++i) put_bits(out, i, bit_at(bytes, i), 1);
    put_bits(out, at, value, count);
    for (uint64_t i = at; i < bytes.size() * 8; ++i) put_bits(out, i + count, bit_at(bytes, i), 1);
    return out;
}

struct FuzzStream {
    std::string bytes;
    std::vector<uint64_t> block_ends;  // where each block's bytes end in the content delivered
};

FuzzStream make_stream(Damage damage, uint64_t place, int level, size_t block_count, const std::string& content) {
    if (damage == DAMAGE_RAW) return {content, {}};
    std::vector<std::string> pieces;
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
        blocks[chosen].bit_count /= 2;
        blocks[chosen].bits.resize((blocks[chosen].bit_count + 7) / 8);
    }
    AssembledStream stream = join_blocks(blocks, level);

    FuzzStream made;
    uint64_t delivered = 0;
    for (const std::string& piece : pieces) made.block_ends.push_back(delivered += piece.size());
    made.bytes = stream.bytes;
    uint64_t bit = place % (stream.bytes.size() * 8);
    switch (damage) {
    case DAMAGE_CUT: made.bytes.resize(bit / 8); break;
    case DAMAGE_FLIP: flip_bit(made.bytes, bit); break;
    case DAMAGE_BLOCK_MAGIC_OVER: put_bits(made.bytes, bit, BZIP2_BLOCK_MAGIC, BZIP2_MAGIC_BITS); break;
    case DAMAGE_END_MAGIC_OVER: put_bits(made.bytes, bit, BZIP2_END_MAGIC, BZIP2_MAGIC_BITS); break;
    case DAMAGE_BLOCK_MAGIC_INSERTED: made.bytes = insert_bits(made.bytes, bit, BZIP2_BLOCK_MAGIC, BZIP2_MAGIC_BITS); break;
    case DAMAGE_STREAM_CRC: flip_bit(made.bytes, stream.end_bit + BZIP2_MAGIC_BITS + place % BZIP2_CRC_BITS); break;
    case DAMAGE_BYTES_AFTER: made.bytes += stream.bytes + std::string(place % 9000, 'x'); break;
    default: break;
    }
    return made;
}

// The next read's size: a few at random, and often one that ends where a block's bytes end.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < SETTINGS_BYTES) return 0;
    const unsigned threads = 2 + data[0] % 4;
    const int level = 1 + data[0] / 4 % 9;
    std::minstd_rand sizes(data[1] + 1);
    const auto damage = Damage(data[2] % DAMAGE_KINDS);
    uint64_t place = 0;
    memcpy(&place, data + 3, 4);
    const size_t block_count = 2 + data[7] % 7;
    const std::string content(reinterpret_cast<const char*>(data + SETTINGS_BYTES), size - SETTINGS_BYTES);

    FuzzStream stream;
    try {
        stream = make_stream(damage, place, level, block_count, content);
    } catch (const std::invalid_argument&) {
        return 0;  // a block without room for a false magic
    }
    const std::string installer = fuzz_scratch() + "/parallel-reader.exe";
    write_whole_file(installer, STUB + std::string(4, '\0') + stream.bytes);

    PackageStream alone{}, parallel{};
    uint32_t total;
    if (open_package_file(alone, installer.c_str(), uint32_t(STUB.size()), total, 1) != PACKAGE_OPENED ||
        open_package_file(parallel, installer.c_str(), uint32_t(STUB.size()), total, threads) != PACKAGE_OPENED)
        fuzz_fail("cannot open the package");
    uint64_t delivered = 0;
    for (size_t read = 0; alone.last_status == BZ_OK; ++read) {
        if (read == MOST_READS) fuzz_fail("the reads do not end");
        uint32_t length = read_size(sizes, delivered, stream.block_ends);
        std::string expected(length, '\xA5'), actual(length, '\xA5');
        uint32_t expected_count = read_package_bytes(alone, expected.data(), length);
        uint32_t actual_count = read_package_bytes(parallel, actual.data(), length);
        if (actual_count != expected_count || parallel.last_status != alone.last_status || actual != expected)
            fuzz_fail("read " + std::to_string(read) + " of " + std::to_string(length) + " bytes after " +
                      std::to_string(delivered) + ": " + std::to_string(actual_count) + " bytes, status " +
                      std::to_string(parallel.last_status) + " in parallel, " + std::to_string(expected_count) +
                      " bytes, status " + std::to_string(alone.last_status) + " alone" +
                      (actual != expected ? "; the buffers differ" : ""));
        delivered += expected_count;
    }
    uint64_t expected_end = 0, actual_end = 0;
    bool expected_found = package_stream_end(alone, expected_end), actual_found = package_stream_end(parallel, actual_end);
    if (expected_found != actual_found || expected_end != actual_end) fuzz_fail("the stream's end differs");
    close_package(alone);
    close_package(parallel);
    return 0;
}
