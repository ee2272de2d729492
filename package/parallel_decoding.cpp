#include "package/parallel_decoding.h"

#include <cstdlib>
#include <new>

#include "package/bzip2_stream.h"

namespace {

constexpr unsigned STREAM_HEADER_BITS = 32;
constexpr uint32_t STREAM_SIGNATURE = 'B' << 16 | 'Z' << 8 | 'h';  // before the block size digit

// Scans the block that opens at decoding.next_start into `slot`: where it ends and what follows.
// Returns true when no block follows it. Only the thread that scans calls it.
bool scan_next_block(ParallelDecoding& decoding, BlockSlot& slot) {
    slot = BlockSlot{};
    slot.start_bit = decoding.next_start;
    slot.stored_crc = decoding.next_crc;
    uint64_t at = 0;
    slot.ends_with = find_next_magic(decoding.scanner, slot.start_bit + BZIP2_MAGIC_BITS, at);
    slot.end_bit = at;
    uint32_t crc = 0;
    bool crc_in_file = slot.ends_with != MAGIC_NONE &&
                       read_scanned_bits(decoding.scanner, at + BZIP2_MAGIC_BITS, BZIP2_CRC_BITS, crc);
    if (slot.ends_with == MAGIC_END) {
        slot.stored_stream_crc = crc;
        slot.trailer_in_file = crc_in_file;
    }
    decoding.next_start = at;
    decoding.next_crc = crc;
    return slot.ends_with != MAGIC_BLOCK || !crc_in_file;
}

// The next block for a worker, scanned by it when none is waiting; null when there is none or
// decoding stops. Called in the monitor.
BlockSlot* take_block(ParallelDecoding& decoding) {
    for (;;) {
        if (decoding.stopping.load(std::memory_order_relaxed)) return nullptr;
        if (decoding.blocks_taken < decoding.blocks_scanned)
            return &decoding.slots[decoding.blocks_taken++ % BLOCKS_IN_FLIGHT];
        if (decoding.scan_over) return nullptr;
        // Each worker holds at most two blocks that the reader has not passed: the one whose
        // bytes wait in its chunks, and the one it decodes.
        if (!decoding.scanning && decoding.blocks_scanned - decoding.reader_block < 2 * decoding.worker_count) {
            decoding.scanning = true;
            BlockSlot& slot = decoding.slots[decoding.blocks_scanned % BLOCKS_IN_FLIGHT];
            leave_monitor(decoding.monitor);
            bool over = scan_next_block(decoding, slot);
            enter_monitor(decoding.monitor);
            decoding.scan_over = over;
            decoding.scanning = false;
            ++decoding.blocks_scanned;
            wake_monitor(decoding.monitor);
            continue;
        }
        wait_in_monitor(decoding.monitor);
    }
}

DecodedChunk* free_chunk(DecodingWorker& worker) {
    for (DecodedChunk& chunk : worker.chunks)
        if (!chunk.in_use) return &chunk;
    return nullptr;
}

// Decodes the parsed block's bytes into the worker's chunks and hands each over as it fills,
// waiting for the reader to give a chunk back when both are full. Called in the monitor.
void decode_bytes(DecodingWorker& worker, BlockSlot& slot) {
    ParallelDecoding& decoding = *worker.decoding;
    for (;;) {
        DecodedChunk* chunk;
        while (!(chunk = free_chunk(worker))) {
            if (decoding.stopping.load(std::memory_order_relaxed)) return;
            wait_in_monitor(decoding.monitor);
        }
        chunk->in_use = true;
        leave_monitor(decoding.monitor);
        size_t produced = 0;
        BlockOutput output = decode_block_output(worker.decoder, chunk->bytes, DECODED_CHUNK_SIZE, produced);
        enter_monitor(decoding.monitor);
        chunk->length = produced;
        if (produced > 0) {
            slot.chunks[slot.chunk_count++] = chunk;
            wake_monitor(decoding.monitor);
        } else {
            chunk->in_use = false;
        }
        if (output != BLOCK_OUTPUT_FULL) {
            slot.verified = output == BLOCK_VERIFIED;
            return;
        }
        if (decoding.stopping.load(std::memory_order_relaxed)) return;
    }
}

void run_worker(void* argument) {
    DecodingWorker& worker = *static_cast<DecodingWorker*>(argument);
    ParallelDecoding& decoding = *worker.decoding;
    enter_monitor(decoding.monitor);
    while (BlockSlot* slot = take_block(decoding)) {
        leave_monitor(decoding.monitor);
        bool parsed = slot->ends_with != MAGIC_NONE && parse_block(worker.decoder, slot->start_bit, slot->end_bit);
        enter_monitor(decoding.monitor);
        slot->parse = parsed ? BLOCK_PARSED : BLOCK_NOT_PARSED;
        if (parsed) decode_bytes(worker, *slot);
        slot->finished = true;
        wake_monitor(decoding.monitor);
    }
    leave_monitor(decoding.monitor);
    finish_block(worker.decoder);
}

// Gives each worker its memory and its own handle on the file; false when either cannot be had.
bool prepare_workers(ParallelDecoding& decoding, const char* path, unsigned threads, bool fast) {
    size_t memory = decoding_thread_memory(decoding.level, fast);
    size_t libbz2_memory = block_decoder_memory(decoding.level, fast);
    for (unsigned i = 0; i < threads; ++i) {
        DecodingWorker& worker = decoding.workers[i];
        worker.decoding = &decoding;
        worker.memory = static_cast<unsigned char*>(malloc(memory));
        if (!worker.memory) return false;
        ++decoding.worker_count;
        unsigned char* feed = worker.memory + libbz2_memory;
        unsigned char* chunk_bytes = feed + BLOCK_FEED_SIZE + 1;
        for (DecodedChunk& chunk : worker.chunks) {
            chunk = DecodedChunk{chunk_bytes, 0, false};
            chunk_bytes += DECODED_CHUNK_SIZE;
        }
        if (!open_block_decoder(worker.decoder, path, decoding.stream_start, decoding.level, fast, &decoding.stopping,
                                worker.memory, feed))
            return false;
    }
    return true;
}

// Stops the workers, waits for their end and releases everything.
void end_decoding(ParallelDecoding* decoding) {
    if (decoding->monitor) {
        enter_monitor(decoding->monitor);
        decoding->stopping = true;
        wake_monitor(decoding->monitor);
        leave_monitor(decoding->monitor);
    }
    for (unsigned i = 0; i < decoding->worker_count; ++i) {
        DecodingWorker& worker = decoding->workers[i];
        if (worker.thread) join_thread(worker.thread);
        close_block_decoder(worker.decoder);
        free(worker.memory);
    }
    if (decoding->monitor) destroy_monitor(decoding->monitor);
    decoding->~ParallelDecoding();
    free(decoding);
}

}  // namespace

size_t decoding_thread_memory(char level, bool fast) {
    return block_decoder_memory(level, fast) + BLOCK_FEED_SIZE + 1 + CHUNKS_PER_THREAD * DECODED_CHUNK_SIZE;
}

unsigned decoding_threads(unsigned wanted, uint64_t free_memory, size_t thread_memory) {
    uint64_t threads = wanted < MAX_DECODING_THREADS ? wanted : MAX_DECODING_THREADS;
    uint64_t affordable = free_memory / 4 / thread_memory;
    if (threads > affordable) threads = affordable;
    return threads < 2 ? 1 : unsigned(threads);
}

bool start_parallel_decoding(PackageStream& stream, const char* path, uint64_t stream_start, unsigned threads) {
    void* memory = malloc(sizeof(ParallelDecoding));
    if (!memory) return false;
    auto* decoding = new (memory) ParallelDecoding{};
    decoding->stream_start = stream_start;
    start_block_scanner(decoding->scanner, stream.file);

    // The stream must open as libbz2 would read it, with a first block that another follows.
    uint32_t header = 0;
    uint64_t first_magic = 0;
    bool worth_it = read_scanned_bits(decoding->scanner, 0, STREAM_HEADER_BITS, header) &&
                    header >> 8 == STREAM_SIGNATURE && (header & 0xFF) >= '1' && (header & 0xFF) <= '9' &&
                    find_next_magic(decoding->scanner, STREAM_HEADER_BITS, first_magic) == MAGIC_BLOCK &&
                    first_magic == STREAM_HEADER_BITS &&
                    read_scanned_bits(decoding->scanner, first_magic + BZIP2_MAGIC_BITS, BZIP2_CRC_BITS,
                                      decoding->next_crc);
    if (worth_it) {
        decoding->level = char(header & 0xFF);
        decoding->next_start = first_magic;
        worth_it = !scan_next_block(*decoding, decoding->slots[0]);
        decoding->blocks_scanned = 1;
    }
    if (worth_it) {
        bool fast = decoding_thread_memory(decoding->level, true) <= DECODING_THREAD_MEMORY;
        threads = decoding_threads(threads, available_memory(), decoding_thread_memory(decoding->level, fast));
        decoding->monitor = create_monitor();
        worth_it = threads >= 2 && decoding->monitor && prepare_workers(*decoding, path, threads, fast);
    }
    for (unsigned i = 0; worth_it && i < decoding->worker_count; ++i) {
        decoding->workers[i].thread = start_thread(run_worker, &decoding->workers[i]);
        worth_it = decoding->workers[i].thread != nullptr;
    }
    if (!worth_it) {
        end_decoding(decoding);
        seek_file(stream.file, stream_start);
        return false;
    }
    stream.parallel = decoding;
    stream.decoding_threads = decoding->worker_count;
    return true;
}

void stop_parallel_decoding(PackageStream& stream) {
    end_decoding(stream.parallel);
    stream.parallel = nullptr;
    stream.decoding_threads = 1;
}
