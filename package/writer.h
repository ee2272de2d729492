// Writes a package behind a stub: package_total, then one bzip2 stream of the content that
// the caller supplies in order (header, shortcut table, records).
#pragma once

#include <bzlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "package/format.h"

using HeaderText = HeaderStrings<std::string>;
using ShortcutText = ShortcutStrings<std::string>;

class PackageWriter {
public:
    // Writes package_total at the position of `out` and starts the compressed stream.
    // block_size is bzip2's, 1 to 9 (100 to 900 KB).
    PackageWriter(FILE* out, uint32_t package_total, int block_size = 9);
    ~PackageWriter();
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

    uint64_t compressed_bytes() const { return compressed_bytes_; }

private:
    bool compress(int action);

    FILE* out_;
    bz_stream stream_{};
    bool ok_ = true;
    bool finished_ = false;
    uint64_t compressed_bytes_ = 0;
    char output_[64 * 1024];
};
