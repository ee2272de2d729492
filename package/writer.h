// Writes a package behind a stub: package_total, then one bzip2 stream of the content that
// the caller supplies in order (header, shortcut table, records). The stream is the one that
// libbz2 alone would write, byte for byte, however many threads compress its blocks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "package/block_splitter.h"
#include "package/block_workers.h"
#include "package/format.h"
#include "package/stream_joiner.h"

// bzip2's block size in units of 100 KB where none is asked for. The stub's small-memory
// decoder reads smaller blocks faster, larger ones compress better (bench/block-size.sh).
constexpr int DEFAULT_BLOCK_SIZE = 5;

class PackageWriter {
public:
    // Writes package_total at the position of `out` and starts the compressed stream.
    // block_size is bzip2's, 1 to 9 (100 to 900 KB); `threads` compress blocks side by side,
    // and 1 compresses on the caller's thread.
    PackageWriter(FILE* out, uint32_t package_total, int block_size = DEFAULT_BLOCK_SIZE, unsigned threads = 1);
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

    void bytes(const void* data, size_t size);
    void bytes(std::string_view data) { bytes(data.data(), data.size()); }
    void u32(uint32_t value);
    // Longer strings cannot be encoded; they make the writer fail.
    void string(std::string_view text);

    void header(const HeaderText& header);
    void shortcut(const ShortcutText& shortcut);
    // A file record whose `size` content bytes the caller writes next with bytes().
    void file_record(std::string_view name, uint32_t size);
    void file(std::string_view name, std::string_view content);
    void directory(std::string_view name);
    void parent();

    // Ends the stream and flushes it. False when anything failed on the way.
    bool finish();

    // The stream's bytes written so far.
    uint64_t compressed_bytes() const { return joiner_.bytes_written(); }

private:
    FILE* out_;
    bool ok_ = true;
    bool finished_ = false;
    StreamJoiner joiner_;
    BlockWorkers workers_;
    BlockSplitter splitter_;
};
