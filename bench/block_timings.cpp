// block-timings LEVEL [REPEATS] < CONTENT: times the steps of `caskerel build -j` on CONTENT, a
// package's decompressed stream, all on one thread: cutting each block, compressing it (the
// median of REPEATS, default 3), joining it into the stream. Times are the thread's processor
// time, which other work on a shared machine disturbs less than the clock. From those times it works out how long the steps would take with 1, 2, 4 and 8
// threads compressing on as many cores: blocks go to the first free thread in order, at most
// two a thread are in hand, and no build beats the total work shared evenly over the cores.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <functional>
#include <iostream>
#include <iterator>
#include <queue>
#include <string>
#include <vector>

#include "package/block_compressor.h"
#include "package/block_splitter.h"
#include "package/stream_joiner.h"

namespace {

struct BlockSteps {
    double cut = 0, compress = 0, join = 0;  // seconds
};

double thread_seconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::vector<BlockSteps> time_blocks(const std::string& content, int level, int repeats) {
    std::vector<BlockSteps> blocks;
    FILE* nowhere = fopen("/dev/null", "wb");
    StreamJoiner joiner(nowhere, level);
    double cut_start = thread_seconds();
    BlockSplitter splitter(level, [&](BlockRuns runs) {
        BlockSteps steps;
        steps.cut = thread_seconds() - cut_start;
        CompressedBlock block;
        std::vector<double> times;
        for (int i = 0; i < repeats; ++i) {
            double start = thread_seconds();
            block = compress_block(runs, level);
            times.push_back(thread_seconds() - start);
        }
        std::nth_element(times.begin(), times.begin() + repeats / 2, times.end());
        steps.compress = times[repeats / 2];
        double start = thread_seconds();
        joiner.block(block);
        steps.join = thread_seconds() - start;
        blocks.push_back(steps);
        cut_start = thread_seconds();
    });
    // In the pieces that caskerel build reads files in.
    constexpr size_t PIECE = 64 * 1024;
    for (size_t at = 0; at < content.size(); at += PIECE)
        splitter.bytes(reinterpret_cast<const unsigned char*>(content.data()) + at, std::min(PIECE, content.size() - at));
    splitter.finish();
    joiner.finish();
    fclose(nowhere);
    return blocks;
}

// The caller's thread cuts and joins; `threads` others compress, each taking the oldest block
// waiting. One thread does everything on the caller's thread.
double projected_seconds(const std::vector<BlockSteps>& blocks, unsigned threads) {
    double work = 0;
    for (const BlockSteps& b : blocks) work += b.cut + b.compress + b.join;
    if (threads == 1) return work;
    std::priority_queue<double, std::vector<double>, std::greater<>> free_at;
    for (unsigned i = 0; i < threads; ++i) free_at.push(0);
    std::vector<double> done(blocks.size());
    std::deque<size_t> in_hand;
    double caller = 0;
    auto hand_on_oldest = [&] {
        caller = std::max(caller, done[in_hand.front()]) + blocks[in_hand.front()].join;
        in_hand.pop_front();
    };
    for (size_t k = 0; k < blocks.size(); ++k) {
        caller += blocks[k].cut;
        double start = std::max(caller, free_at.top());
        free_at.pop();
        done[k] = start + blocks[k].compress;
        free_at.push(done[k]);
        in_hand.push_back(k);
        while (!in_hand.empty() && (in_hand.size() >= 2 * threads || done[in_hand.front()] <= caller)) hand_on_oldest();
    }
    while (!in_hand.empty()) hand_on_oldest();
    return std::max(caller, work / threads);
}

}  // namespace

int main(int argc, char** argv) {
    int level = argc >= 2 ? atoi(argv[1]) : 0;
    int repeats = argc == 3 ? atoi(argv[2]) : 3;
    if (argc > 3 || level < 1 || level > 9 || repeats < 1) {
        fprintf(stderr, "usage: block-timings LEVEL [REPEATS] < CONTENT\n");
        return 1;
    }
    std::string content{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    std::vector<BlockSteps> blocks = time_blocks(content, level, repeats);
    if (blocks.empty()) {
        fprintf(stderr, "block-timings: no content\n");
        return 1;
    }
    double cut = 0, compress = 0, join = 0, longest = 0;
    for (const BlockSteps& b : blocks) {
        cut += b.cut;
        compress += b.compress;
        join += b.join;
        longest = std::max(longest, b.compress);
    }
    printf("blocks %zu\n", blocks.size());
    printf("cut %.3f\ncompress %.3f\njoin %.3f\nlongest %.3f\n", cut, compress, join, longest);
    for (unsigned threads : {1u, 2u, 4u, 8u}) printf("threads%u %.3f\n", threads, projected_seconds(blocks, threads));
}
