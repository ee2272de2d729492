/*
 * Compresses blocks with compress_block on a pool of threads fed through a mutex-guarded queue,
 * while the caller keeps each task's future in submission order and passes results to done_ oldest
 * first. With one thread or none, no thread starts and submit compresses on the caller's thread.
 */
#include "package/block_workers.h"

BlockWorkers::BlockWorkers(unsigned threads, int level, BlockDone done)
    : level_(level), most_in_hand_(2 * size_t(threads)), done_(std::move(done)) {
    if (threads > 1)
        for (unsigned i = 0; i < threads; ++i) threads_.emplace_back(&BlockWorkers::work, this);
}

BlockWorkers::~BlockWorkers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Queued tasks are dropped unrun, so each worker returns at its next wake without taking
        // one.
        queue_.clear();
    }
    queued_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void BlockWorkers::work() {
    for (;;) {
        std::packaged_task<CompressedBlock()> task;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
}

void BlockWorkers::hand_on_oldest() {
    CompressedBlock block = in_hand_.front().get();
    in_hand_.pop_front();
    done_(block);
}

void BlockWorkers::submit(BlockRuns runs) {
    if (threads_.empty()) {
        done_(compress_block(runs, level_));
        return;
    }
    std::packaged_task<CompressedBlock()> task([runs = std::move(runs), level = level_] {
        return compress_block(runs, level);
    });
    in_hand_.push_back(task.get_future());
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    queued_.notify_one();
    // The oldest block goes on when blocks in hand reach most_in_hand_ (8 with 4 threads) or it is
    // already done. A ready later block waits behind an unfinished older one, which keeps the
    // order.
    while (!in_hand_.empty() && (in_hand_.size() >= most_in_hand_ ||
                                 in_hand_.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready))
        hand_on_oldest();
}

void BlockWorkers::finish() {
    while (!in_hand_.empty()) hand_on_oldest();
}
