#include "package/block_decoder.h"

#include "platform/threads.h"

namespace {

constexpr unsigned STREAM_HEADER_BYTES = 4;
// libbz2's decompressor state (its DState, 64,144 bytes on 64-bit systems), besides the tables
// of the block's size.
constexpr size_t DECOMPRESSOR_STATE_BYTES = 65536;
// Each piece handed to libbz2 is aligned for any type.
constexpr size_t ALIGNMENT = 16;

void* allocate(void* opaque, int items, int size) {
    auto& decoder = *static_cast<BlockDecoder*>(opaque);
    size_t bytes = (size_t(items) * size_t(size) + ALIGNMENT - 1) & ~(ALIGNMENT - 1);
    size_t capacity = block_decoder_memory(decoder.level, decoder.fast);
    if (items <= 0 || size <= 0 || bytes > capacity - decoder.memory_used) return nullptr;
    void* piece = decoder.memory + decoder.memory_used;
    decoder.memory_used += bytes;
    return piece;
}

// The memory goes back all at once, when the next block begins.
void release(void*, void*) {}

// Fills the feed with the next bytes of the block's own stream: the header first, then the
// stream's bytes from the block's magic on, shifted so that the magic starts the byte. False
// when nothing is left to feed or the file cannot give it.
bool feed_more(BlockDecoder& decoder) {
    unsigned char* out = decoder.feed;
    size_t count = 0;
    if (!decoder.header_fed) {
        const unsigned char header[STREAM_HEADER_BYTES] = {'B', 'Z', 'h', static_cast<unsigned char>(decoder.level)};
        for (unsigned char byte : header) out[count++] = byte;
        decoder.header_fed = true;
    }
    size_t more = BLOCK_FEED_SIZE - count < decoder.left ? BLOCK_FEED_SIZE - count : size_t(decoder.left);
    if (more > 0) {
        unsigned char* bytes = out + count;
        if (decoder.shift == 0) {
            if (fread(bytes, 1, more, decoder.file) != more) return false;
        } else {
            // Each byte fed takes the low bits of one stream byte and the high bits of the
            // next: the last one read waits in `carry` for its successor.
            bytes[0] = decoder.carry;
            if (fread(bytes + 1, 1, more, decoder.file) != more) return false;
            for (size_t i = 0; i < more; ++i)
                bytes[i] = static_cast<unsigned char>(bytes[i] << decoder.shift | bytes[i + 1] >> (8 - decoder.shift));
            decoder.carry = bytes[more];
        }
        decoder.left -= more;
        count += more;
    }
    decoder.bz.next_in = reinterpret_cast<char*>(out);
    decoder.bz.avail_in = unsigned(count);
    return count > 0;
}

uint64_t total_in(const bz_stream& bz) { return uint64_t(bz.total_in_hi32) << 32 | bz.total_in_lo32; }

}  // namespace

size_t block_decoder_memory(char level, bool fast) {
    size_t block = size_t(level - '0') * 100000;
    // The fast decompressor's 32-bit entry per byte of block, or the small one's 16 bits and
    // a half, as libbz2 allocates them.
    size_t tables = fast ? 4 * block : 2 * block + ALIGNMENT + ((1 + block) >> 1);
    return DECOMPRESSOR_STATE_BYTES + tables + ALIGNMENT;
}

bool open_block_decoder(BlockDecoder& decoder, const char* path, uint64_t stream_start, char level, bool fast,
                        const std::atomic<bool>* stopping, unsigned char* memory, unsigned char* feed) {
    decoder = BlockDecoder{};
    decoder.file = fopen(path, "rb");
    if (!decoder.file) return false;
    // The feed is the buffer: the C runtime's own would copy every byte once more.
    setvbuf(decoder.file, nullptr, _IONBF, 0);
    decoder.stream_start = stream_start;
    decoder.level = level;
    decoder.fast = fast;
    decoder.stopping = stopping;
    decoder.memory = memory;
    decoder.feed = feed;
    return true;
}

void close_block_decoder(BlockDecoder& decoder) {
    finish_block(decoder);
    if (decoder.file) fclose(decoder.file);
    decoder.file = nullptr;
}

bool parse_block(BlockDecoder& decoder, uint64_t start, uint64_t end) {
    finish_block(decoder);
    decoder.memory_used = 0;
    decoder.bz = bz_stream{};
    decoder.bz.bzalloc = allocate;
    decoder.bz.bzfree = release;
    decoder.bz.opaque = &decoder;
    if (BZ2_bzDecompressInit(&decoder.bz, 0, decoder.fast ? 0 : 1) != BZ_OK) return false;
    decoder.decompressing = true;
    decoder.shift = unsigned(start % 8);
    decoder.left = (end + BLOCK_LOOKAHEAD_BITS - start + 7) / 8;
    decoder.header_fed = false;
    if (!seek_file(decoder.file, decoder.stream_start + start / 8)) return false;
    if (decoder.shift != 0 && fread(&decoder.carry, 1, 1, decoder.file) != 1) return false;

    // With no room for output, libbz2 reads the block's data and stops where its bytes would
    // begin, having taken only the bytes it needed.
    const uint64_t parsed_bytes = (STREAM_HEADER_BYTES * 8 + end - start + 7) / 8;
    char no_room;
    decoder.bz.next_out = &no_room;
    decoder.bz.avail_out = 0;
    for (;;) {
        if (decoder.bz.avail_in == 0 && !feed_more(decoder)) return false;
        if (BZ2_bzDecompress(&decoder.bz) != BZ_OK) return false;
        if (decoder.bz.avail_in > 0) return total_in(decoder.bz) == parsed_bytes;
        if (decoder.stopping->load(std::memory_order_relaxed)) return false;
    }
}

BlockOutput decode_block_output(BlockDecoder& decoder, unsigned char* out, size_t size, size_t& produced) {
    decoder.bz.next_out = reinterpret_cast<char*>(out);
    decoder.bz.avail_out = unsigned(size);
    for (;;) {
        int status = BZ2_bzDecompress(&decoder.bz);
        produced = size - decoder.bz.avail_out;
        if (status != BZ_OK) return BLOCK_BROKEN;
        if (decoder.bz.avail_in > 0) {
            if (decoder.bz.avail_out == 0) return BLOCK_OUTPUT_FULL;
            continue;
        }
        // Input runs short only after the block's bytes and their CRC, in the fields that
        // follow the magic behind it: whatever remains is the look-ahead.
        if (decoder.left == 0) return BLOCK_VERIFIED;
        if (!feed_more(decoder)) return BLOCK_BROKEN;
    }
}

void finish_block(BlockDecoder& decoder) {
    if (decoder.decompressing) BZ2_bzDecompressEnd(&decoder.bz);
    decoder.decompressing = false;
}
