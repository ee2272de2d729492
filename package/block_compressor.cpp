#include "package/block_compressor.h"

#include <bzlib.h>

#include "package/bzip2_stream.h"

namespace {

constexpr size_t FEED_SIZE = 64 * 1024;

// libbz2's output for `runs`: one stream of one block, whole.
bool compress_stream(const BlockRuns& runs, int level, std::vector<unsigned char>& stream) {
    bz_stream bz{};
    if (BZ2_bzCompressInit(&bz, level, 0, 0) != BZ_OK) return false;
    stream.resize(runs.size() + runs.size() / 16 + 1024);
    size_t produced = 0;
    bool ok = true;
    auto compress = [&](const unsigned char* data, size_t size, int action) {
        bz.next_in = const_cast<char*>(reinterpret_cast<const char*>(data));
        bz.avail_in = static_cast<unsigned>(size);
        for (;;) {
            if (produced == stream.size()) stream.resize(stream.size() * 2);
            bz.next_out = reinterpret_cast<char*>(stream.data() + produced);
            bz.avail_out = static_cast<unsigned>(stream.size() - produced);
            int status = BZ2_bzCompress(&bz, action);
            produced = stream.size() - bz.avail_out;
            if (status < 0) return false;
            if (action == BZ_RUN ? bz.avail_in == 0 : status == BZ_STREAM_END) return true;
        }
    };
    expand_runs(runs, FEED_SIZE, [&](const unsigned char* data, size_t size) {
        ok = ok && compress(data, size, BZ_RUN);
    });
    ok = ok && compress(nullptr, 0, BZ_FINISH);
    BZ2_bzCompressEnd(&bz);
    stream.resize(produced);
    return ok;
}

}  // namespace

CompressedBlock compress_block(const BlockRuns& runs, int level) {
    CompressedBlock block;
    std::vector<unsigned char> stream;
    const uint64_t start = BZIP2_HEADER_BYTES * 8;
    if (!compress_stream(runs, level, stream) ||
        stream.size() * 8 < start + BZIP2_MAGIC_BITS + BZIP2_CRC_BITS + BZIP2_TRAILER_BITS)
        return block;
    block.crc = uint32_t(read_bits(stream, start + BZIP2_MAGIC_BITS, BZIP2_CRC_BITS));
    // The trailer ends 0 to 7 zero bits before the end. Its magic and CRC match at exactly
    // one of those places: the magic does not repeat itself at a shift of fewer than 8 bits.
    // (In a stream of one block, the stream's CRC is the block's.)
    uint64_t end = stream.size() * 8;
    for (int padding = 0; padding < 8; ++padding) {
        uint64_t trailer = end - padding - BZIP2_TRAILER_BITS;
        if (read_bits(stream, trailer, BZIP2_MAGIC_BITS) == BZIP2_END_MAGIC &&
            read_bits(stream, trailer + BZIP2_MAGIC_BITS, BZIP2_CRC_BITS) == block.crc &&
            read_bits(stream, end - padding, padding) == 0) {
            block.bit_count = trailer - start;
            stream.resize((trailer + 7) / 8);
            stream.erase(stream.begin(), stream.begin() + BZIP2_HEADER_BYTES);
            block.bits = std::move(stream);
            block.ok = true;
            return block;
        }
    }
    return block;
}
