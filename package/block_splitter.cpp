#include "package/block_splitter.h"

#include <cstring>

namespace {

// A run is written when it cannot grow further: a different byte comes, or it is this long.
constexpr unsigned LONGEST_RUN = 255;
// A written run takes at most this many bytes: 4 copies of the byte and a count.
constexpr size_t LONGEST_CODED_RUN = 5;

// Writes a run of `length` (1 to 255) times `byte` at `out` as libbz2 codes it, and returns the
// bytes written.
size_t write_run(unsigned char* out, unsigned char byte, unsigned length) {
    if (length < 4) {
        for (unsigned i = 0; i < length; ++i) out[i] = byte;
        return length;
    }
    out[0] = out[1] = out[2] = out[3] = byte;
    out[4] = static_cast<unsigned char>(length - 4);
    return LONGEST_CODED_RUN;
}

}  // namespace

BlockSplitter::BlockSplitter(int level, BlockSink sink)
    : full_(100000 * size_t(level) - 19), sink_(std::move(sink)) {
    start_block();
}

void BlockSplitter::start_block() {
    block_.resize(full_ - 1 + LONGEST_CODED_RUN);
    filled_ = 0;
}

void BlockSplitter::end_block() {
    block_.resize(filled_);
    sink_(std::move(block_));
    start_block();
}

void BlockSplitter::bytes(const unsigned char* data, size_t size) {
    // The loop keeps the state in locals: stores through the block's byte pointer could
    // otherwise change the members, as far as the compiler knows.
    unsigned char* block = block_.data();
    size_t filled = filled_;
    const size_t full = full_;
    unsigned char run_byte = run_byte_;
    unsigned run_length = run_length_;
    for (const unsigned char* end = data + size; data < end; ++data) {
        if (*data == run_byte && run_length != 0 && run_length < LONGEST_RUN) {
            ++run_length;
            continue;
        }
        if (run_length == 1) {
            block[filled++] = run_byte;
        } else if (run_length != 0) {
            filled += write_run(block + filled, run_byte, run_length);
        }
        if (filled >= full) {
            filled_ = filled;
            end_block();
            block = block_.data();
            filled = 0;
        }
        run_byte = *data;
        run_length = 1;
    }
    filled_ = filled;
    run_byte_ = run_byte;
    run_length_ = run_length;
}

void BlockSplitter::finish() {
    if (run_length_ == 0) return;
    filled_ += write_run(block_.data() + filled_, run_byte_, run_length_);
    run_length_ = 0;
    end_block();
}

void expand_runs(const BlockRuns& runs, size_t piece_size, const std::function<void(const unsigned char*, size_t)>& take) {
    std::vector<unsigned char> piece(piece_size + LONGEST_RUN);
    unsigned char* out = piece.data();
    size_t filled = 0;
    int last = -1;      // the byte before, or -1 where a count has just ended a run
    unsigned same = 0;  // how many times it came in a row
    for (const unsigned char *in = runs.data(), *end = in + runs.size(); in < end;) {
        unsigned char byte = *in++;
        same = byte == last ? same + 1 : 1;
        last = byte;
        out[filled++] = byte;
        if (same == 4) {
            if (in < end) {
                memset(out + filled, byte, *in);
                filled += *in++;
            }
            last = -1;
        }
        if (filled >= piece_size) {
            take(out, filled);
            filled = 0;
        }
    }
    if (filled > 0) take(out, filled);
}
