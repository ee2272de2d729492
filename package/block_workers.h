// Compresses blocks on worker threads and hands them back in the order they came, on the
// caller's thread. At most two blocks a thread are in hand at once, so memory stays bounded
// however large the input. One thread compresses on the caller's thread, with no other.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "package/block_compressor.h"

class BlockWorkers {
public:
    using BlockDone = std::function<void(const CompressedBlock&)>;

    BlockWorkers(unsigned threads, int level, BlockDone done);
    ~BlockWorkers();
    BlockWorkers(const BlockWorkers&) = delete;
    BlockWorkers& operator=(const BlockWorkers&) = delete;

    // Queues a block; `done` gets the blocks before it that are ready, and waits for the
    // oldest when too many are in hand.
    void submit(BlockRuns runs);
    // Waits for every block and hands it on.
    void finish();

private:
    void work();
    void hand_on_oldest();

    const int level_;
    const size_t most_in_hand_;
    BlockDone done_;
    std::deque<std::future<CompressedBlock>> in_hand_;

    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::packaged_task<CompressedBlock()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
