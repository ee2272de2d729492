#include "package/block_splitter.h"

#include <algorithm>

namespace {

// A run is written when it cannot grow further: a different byte comes, or it is this long.
constexpr unsigned LONGEST_RUN = 255;
// A written run takes at most this many bytes: 4 copies of the byte and a count.
constexpr size_t LONGEST_CODED_RUN = 5;

}  // namespace

BlockSplitter::BlockSplitter(int level, BlockSink sink)
    : full_(100000 * size_t(level) - 19), sink_(std::move(sink)) {
    start_block();
}

void BlockSplitter::start_block() {
    block_.resize(full_ - 1 + LONGEST_CODED_RUN);
    filled_ = 0;
}

void BlockSplitter::write_run() {
    unsigned char* out = block_.data() + filled_;
    unsigned copies = std::min(run_length_, 4u);
    std::fill_n(out, copies, run_byte_);
    filled_ += copies;
    if (run_length_ >= 4) block_[filled_++] = static_cast<unsigned char>(run_length_ - 4);
}

void BlockSplitter::bytes(const unsigned char* data, size_t size) {
    for (const unsigned char* end = data + size; data < end; ++data) {
        if (*data == run_byte_ && run_length_ != 0 && run_length_ < LONGEST_RUN) {
            ++run_length_;
            continue;
        }
        if (run_length_ != 0) {
            write_run();
            if (filled_ >= full_) {
                block_.resize(filled_);
                sink_(std::move(block_));
                start_block();
            }
        }
        run_byte_ = *data;
        run_length_ = 1;
    }
}

void BlockSplitter::finish() {
    if (run_length_ == 0) return;
    write_run();
    run_length_ = 0;
    block_.resize(filled_);
    sink_(std::move(block_));
    start_block();
}

void expand_runs(const BlockRuns& runs, size_t piece_size, const std::function<void(const unsigned char*, size_t)>& take) {
    std::vector<unsigned char> piece;
    piece.reserve(piece_size + LONGEST_RUN);
    int last = -1;      // the byte before, or -1 where a count has just ended a run
    unsigned same = 0;  // how many times it came in a row
    for (size_t i = 0; i < runs.size(); ++i) {
        unsigned char byte = runs[i];
        same = byte == last ? same + 1 : 1;
        last = byte;
        piece.push_back(byte);
        if (same == 4) {
            if (++i < runs.size()) piece.insert(piece.end(), runs[i], byte);
            last = -1;
        }
        if (piece.size() >= piece_size) {
            take(piece.data(), piece.size());
            piece.clear();
        }
    }
    if (!piece.empty()) take(piece.data(), piece.size());
}
