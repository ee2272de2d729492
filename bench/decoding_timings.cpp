// decoding-timings SETUP OFFSET REST_MS: times, on one thread under Wine, the decoding of each
// block of SETUP's package as the stub's decoding threads decode it (package/block_decoder.h),
// with libbz2's fast decompressor and with its small-memory one (the median of 3 each, on the
// clock), and works out how long the installation would take on 1, 2, 4 and 8 cores. REST_MS is
// the installation's own work besides decoding, measured beside it: the installation on one
// core less the decoding alone on one core, spread over the package's bytes as the reader takes
// them.
//
// On one core the reader decodes with the small-memory decompressor on the installation's
// thread: decoding and the rest add up. On more, one thread a core decodes the blocks in turn,
// each block going to the first free thread, but at most two blocks a thread wait for the reader;
// the reader takes each block's bytes once it is decoded and spends the rest's share on them;
// and no installation beats the whole work shared evenly over the cores.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <queue>
#include <vector>

#include "bench/milliseconds.h"
#include "package/block_decoder.h"
#include "package/block_scanner.h"
#include "package/bzip2_stream.h"

namespace {

constexpr int REPEATS = 3;
constexpr size_t OUTPUT_SIZE = 256 * 1024;

struct BlockTimes {
    double fast_ms, small_ms;
    uint64_t bytes;
};

// Decodes the block from `start` to `end` REPEATS times in the decoder's mode; the median
// milliseconds, or a negative number when it is no block.
double decoding_ms(BlockDecoder& decoder, uint64_t start, uint64_t end, uint64_t& bytes) {
    static unsigned char output[OUTPUT_SIZE];
    std::vector<double> times;
    for (int i = 0; i < REPEATS; ++i) {
        double begin = now_ms();
        bytes = 0;
        BlockOutput result = BLOCK_BROKEN;
        if (parse_block(decoder, start, end)) {
            size_t produced = 0;
            do {
                result = decode_block_output(decoder, output, OUTPUT_SIZE, produced);
                bytes += produced;
            } while (result == BLOCK_OUTPUT_FULL);
        }
        if (result != BLOCK_VERIFIED) return -1;
        times.push_back(now_ms() - begin);
    }
    std::nth_element(times.begin(), times.begin() + REPEATS / 2, times.end());
    return times[REPEATS / 2];
}

double projected_ms(const std::vector<BlockTimes>& blocks, unsigned threads, double rest_ms) {
    double small = 0, fast = 0;
    uint64_t bytes = 0;
    for (const BlockTimes& b : blocks) {
        small += b.small_ms;
        fast += b.fast_ms;
        bytes += b.bytes;
    }
    if (threads == 1) return small + rest_ms;
    const double rest_per_byte = rest_ms / double(bytes);
    std::priority_queue<double, std::vector<double>, std::greater<>> free_at;
    for (unsigned i = 0; i < threads; ++i) free_at.push(0);
    std::vector<double> taken(blocks.size());
    double reader = 0;
    for (size_t k = 0; k < blocks.size(); ++k) {
        double start = free_at.top();
        free_at.pop();
        if (k >= 2 * threads) start = std::max(start, taken[k - 2 * threads]);
        double done = start + blocks[k].fast_ms;
        free_at.push(done);
        reader = taken[k] = std::max(reader, done) + rest_per_byte * double(blocks[k].bytes);
    }
    return std::max(reader, (fast + rest_ms) / threads);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: decoding-timings SETUP OFFSET REST_MS\n");
        return 2;
    }
    const uint64_t stream_start = strtoull(argv[2], nullptr, 10) + 4;
    const double rest_ms = std::max(0.0, atof(argv[3]));
    FILE* file = fopen(argv[1], "rb");
    uint32_t header = 0;
    auto scanner = std::make_unique<BlockScanner>();
    if (!file || fseek(file, long(stream_start), SEEK_SET) != 0) {
        fprintf(stderr, "decoding-timings: %s: cannot be read\n", argv[1]);
        return 1;
    }
    start_block_scanner(*scanner, file);
    if (!read_scanned_bits(*scanner, 0, 32, header)) return 1;
    const char level = char(header & 0xFF);

    std::atomic<bool> stopping = false;
    BlockDecoder fast, small;
    std::unique_ptr<unsigned char[]> fast_memory(new unsigned char[block_decoder_memory(level, true)]);
    std::unique_ptr<unsigned char[]> small_memory(new unsigned char[block_decoder_memory(level, false)]);
    std::unique_ptr<unsigned char[]> feed(new unsigned char[BLOCK_FEED_SIZE + 1]);
    if (!open_block_decoder(fast, argv[1], stream_start, level, true, &stopping, fast_memory.get(), feed.get()) ||
        !open_block_decoder(small, argv[1], stream_start, level, false, &stopping, small_memory.get(), feed.get()))
        return 1;

    std::vector<BlockTimes> blocks;
    double longest = 0;
    uint64_t start = 0, end = 0;
    MagicKind next = find_next_magic(*scanner, 32, start);
    while (next == MAGIC_BLOCK) {
        next = find_next_magic(*scanner, start + BZIP2_MAGIC_BITS, end);
        BlockTimes times{};
        times.fast_ms = decoding_ms(fast, start, end, times.bytes);
        times.small_ms = decoding_ms(small, start, end, times.bytes);
        if (times.fast_ms < 0 || times.small_ms < 0) {
            fprintf(stderr, "decoding-timings: %s: the block at bit %llu is damaged\n", argv[1], (unsigned long long)start);
            return 1;
        }
        longest = std::max(longest, times.fast_ms);
        blocks.push_back(times);
        start = end;
    }
    close_block_decoder(fast);
    close_block_decoder(small);
    fclose(file);
    if (next != MAGIC_END || blocks.empty()) {
        fprintf(stderr, "decoding-timings: %s: the stream does not end as it should\n", argv[1]);
        return 1;
    }

    double fast_total = 0, small_total = 0;
    for (const BlockTimes& b : blocks) {
        fast_total += b.fast_ms;
        small_total += b.small_ms;
    }
    printf("blocks %zu\nfast %.0f\nsmall %.0f\nlongest %.0f\n", blocks.size(), fast_total, small_total, longest);
    for (unsigned threads : {1u, 2u, 4u, 8u}) printf("cores%u %.0f\n", threads, projected_ms(blocks, threads, rest_ms));
}
