#include "package/writer.h"

#include "package/format.h"
#include "package/little_endian.h"

PackageWriter::PackageWriter(FILE* out, uint32_t package_total, int block_size) : out_(out) {
    unsigned char total[4];
    store_little_endian(package_total, total, 4);
    ok_ = fwrite(total, 1, sizeof total, out_) == sizeof total &&
          BZ2_bzCompressInit(&stream_, block_size, 0, 0) == BZ_OK;
}

PackageWriter::~PackageWriter() { BZ2_bzCompressEnd(&stream_); }

bool PackageWriter::compress(int action) {
    for (;;) {
        stream_.next_out = output_;
        stream_.avail_out = sizeof output_;
        int status = BZ2_bzCompress(&stream_, action);
        size_t produced = sizeof output_ - stream_.avail_out;
        if (status < 0 || fwrite(output_, 1, produced, out_) != produced) return false;
        compressed_bytes_ += produced;
        if (action == BZ_RUN ? stream_.avail_in == 0 : status == BZ_STREAM_END) return true;
    }
}

void PackageWriter::bytes(const void* data, size_t size) {
    if (!ok_ || finished_) {
        ok_ = false;
        return;
    }
    const char* next = static_cast<const char*>(data);
    while (size > 0 && ok_) {
        // avail_in is 32 bits wide.
        unsigned int piece = size > (1u << 30) ? 1u << 30 : static_cast<unsigned int>(size);
        stream_.next_in = const_cast<char*>(next);
        stream_.avail_in = piece;
        ok_ = compress(BZ_RUN);
        next += piece;
        size -= piece;
    }
}

void PackageWriter::u32(uint32_t value) {
    unsigned char encoded[4];
    store_little_endian(value, encoded, 4);
    bytes(encoded, sizeof encoded);
}

void PackageWriter::string(std::string_view text) {
    if (text.size() > MAX_STRING_LENGTH) {
        ok_ = false;
        return;
    }
    unsigned char length[2];
    store_little_endian(static_cast<uint32_t>(text.size()), length, 2);
    bytes(length, sizeof length);
    bytes(text);
}

void PackageWriter::header(const HeaderText& header) {
    for (const auto& field : HEADER_FIELDS<std::string>) string(header.*field.member);
}

void PackageWriter::shortcut(const ShortcutText& shortcut) {
    for (const auto& field : SHORTCUT_FIELDS<std::string>) string(shortcut.*field.member);
}

void PackageWriter::file_record(std::string_view name, uint32_t size) {
    bytes(&RECORD_FILE, 1);
    u32(size);
    string(name);
}

void PackageWriter::file(std::string_view name, std::string_view content) {
    file_record(name, static_cast<uint32_t>(content.size()));
    bytes(content);
}

void PackageWriter::directory(std::string_view name) {
    bytes(&RECORD_DIRECTORY, 1);
    string(name);
}

void PackageWriter::parent() { bytes(&RECORD_PARENT, 1); }

bool PackageWriter::finish() {
    if (ok_ && !finished_) {
        stream_.avail_in = 0;
        ok_ = compress(BZ_FINISH);
    }
    finished_ = true;
    return ok_ && fflush(out_) == 0;
}
