#include "package/parallel_reader.h"

#include <bzlib.h>

#include <cstring>

#include "package/bzip2_stream.h"

namespace {

enum ReadStep {
    STEP_NEEDS_INPUT,  // libbz2 has taken in all the input it was given
    STEP_OUTPUT_FULL,  // the read is full and libbz2 stops inside a block's bytes
    STEP_ENDED,        // libbz2 reports the stream's end
    STEP_IN_DOUBT,     // the next step is not sure
};

// libbz2 takes in stream bytes up to `needed` as far as it was given them; true when it got
// them all.
bool take_in(ReadPosition& at, uint64_t needed) {
    at.consumed = at.loaded < needed ? at.loaded : needed;
    return at.consumed == needed;
}

// The reader's block once scanned; null when the scan ended before it.
BlockSlot* scanned_block(ParallelDecoding& decoding) {
    uint64_t block = decoding.position.block;
    while (block >= decoding.blocks_scanned && !decoding.scan_over) wait_in_monitor(decoding.monitor);
    return block < decoding.blocks_scanned ? &decoding.slots[block % BLOCKS_IN_FLIGHT] : nullptr;
}

// Copies bytes of the block's oldest chunk, outside the monitor (the worker leaves a chunk
// alone until it is given back), and gives the chunk back once it is all taken.
void take_bytes(ParallelDecoding& decoding, BlockSlot& slot, unsigned char*& out, size_t& wanted) {
    ReadPosition& at = decoding.position;
    DecodedChunk* chunk = slot.chunks[0];
    size_t count = chunk->length - at.chunk_offset < wanted ? chunk->length - at.chunk_offset : wanted;
    leave_monitor(decoding.monitor);
    memcpy(out, chunk->bytes + at.chunk_offset, count);
    enter_monitor(decoding.monitor);
    out += count;
    wanted -= count;
    at.chunk_offset += count;
    at.taken_from_block += count;
    if (at.chunk_offset == chunk->length) {
        for (unsigned i = 1; i < slot.chunk_count; ++i) slot.chunks[i - 1] = slot.chunks[i];
        --slot.chunk_count;
        chunk->in_use = false;
        at.chunk_offset = 0;
        wake_monitor(decoding.monitor);
    }
}

// Follows libbz2 from where the reader stands until the read is full, it needs more input, the
// stream ends, or a step is in doubt. Called in the monitor.
ReadStep advance(ParallelDecoding& decoding, unsigned char*& out, size_t& wanted) {
    ReadPosition& at = decoding.position;
    for (;;) {
        BlockSlot& slot = decoding.slots[at.block % BLOCKS_IN_FLIGHT];
        switch (at.phase) {
        case READ_BLOCK_DATA: {
            BlockSlot* block = scanned_block(decoding);
            if (!block) return STEP_IN_DOUBT;
            while (block->parse == BLOCK_PARSE_PENDING) wait_in_monitor(decoding.monitor);
            if (block->parse != BLOCK_PARSED) return STEP_IN_DOUBT;
            // libbz2 has read the block's data once it holds the byte that ends it.
            if (!take_in(at, (block->end_bit + 7) / 8)) return STEP_NEEDS_INPUT;
            at.phase = READ_BLOCK_BYTES;
            at.taken_from_block = 0;
            at.chunk_offset = 0;
            break;
        }
        case READ_BLOCK_BYTES:
            // A full read stops libbz2 before a block's first byte; after that it learns, with
            // the next byte it would give, whether the block goes on.
            if (wanted == 0 && at.taken_from_block == 0) return STEP_OUTPUT_FULL;
            while (slot.chunk_count == 0 && !slot.finished) wait_in_monitor(decoding.monitor);
            if (slot.chunk_count > 0) {
                if (wanted == 0) return STEP_OUTPUT_FULL;
                take_bytes(decoding, slot, out, wanted);
                break;
            }
            // Every byte is out: libbz2 checks the block's CRC and reads on.
            if (!slot.verified) return STEP_IN_DOUBT;
            at.stream_crc = combine_block_crc(at.stream_crc, slot.stored_crc);
            if (slot.ends_with == MAGIC_END) {
                at.phase = READ_TRAILER;
                break;
            }
            decoding.reader_block = ++at.block;
            wake_monitor(decoding.monitor);
            at.phase = READ_BLOCK_DATA;
            break;
        case READ_TRAILER:
            if (!slot.trailer_in_file || slot.stored_stream_crc != at.stream_crc) return STEP_IN_DOUBT;
            if (!take_in(at, (slot.end_bit + BZIP2_TRAILER_BITS + 7) / 8)) return STEP_NEEDS_INPUT;
            at.phase = READ_ENDED;
            return STEP_ENDED;
        case READ_ENDED:
            return STEP_ENDED;
        }
    }
}

}  // namespace

bool read_in_parallel(ParallelDecoding& decoding, unsigned char* destination, uint32_t length, uint32_t& delivered,
                      int& status) {
    ReadPosition& at = decoding.position;
    unsigned char* out = destination;
    size_t wanted = length;
    ReadStep step;
    enter_monitor(decoding.monitor);
    do {
        // The reader on one thread gives libbz2 more input whenever it has taken in all it was
        // given. That stops at the file's end, but the stream's steps never need bytes past it:
        // those that would are in doubt.
        if (at.consumed == at.loaded) at.loaded += LIBBZ2_INPUT_SIZE;
        step = advance(decoding, out, wanted);
    } while (step == STEP_NEEDS_INPUT && wanted > 0);
    leave_monitor(decoding.monitor);
    // In doubt, the bytes copied so far are libbz2's, in their places: the sequential read of
    // the same request meets nothing before the step in doubt and writes them all again.
    if (step == STEP_IN_DOUBT) return false;
    delivered = uint32_t(length - wanted);
    status = step == STEP_ENDED ? BZ_STREAM_END : BZ_OK;
    at.delivered += delivered;
    return true;
}

bool parallel_stream_end(const ParallelDecoding& decoding, uint64_t& position) {
    if (decoding.position.phase != READ_ENDED) return false;
    position = decoding.stream_start + decoding.position.consumed;
    return true;
}
