#include "package/reader.h"

#include <cstdlib>

#include "package/little_endian.h"
#include "package/parallel_decoding.h"
#include "package/parallel_reader.h"
#include "platform/threads.h"

namespace {

// The bytes thrown away at a time where reading goes on from the stream's start.
constexpr int SKIP_SIZE = 65536;

// The file interface on the stream where the file stands: the small-memory decompressor.
bool open_file_interface(PackageStream& stream) {
    stream.reader = BZ2_bzReadOpen(&stream.last_status, stream.file, 0, 1, nullptr, 0);
    stream.decoding_threads = 1;
    return stream.reader != nullptr;
}

// Where the parallel reading is in doubt, the file interface takes over from the stream's
// start and reads past the bytes already delivered; the next read then meets what the file
// interface would have met. False, with the status of the failure, when it cannot.
bool continue_on_this_thread(PackageStream& stream) {
    uint64_t delivered = stream.parallel->position.delivered;
    uint64_t stream_start = stream.parallel->stream_start;
    stop_parallel_decoding(stream);
    if (!seek_file(stream.file, stream_start)) {
        stream.last_status = BZ_IO_ERROR;
        return false;
    }
    if (!open_file_interface(stream)) return false;
    void* skipped = malloc(SKIP_SIZE);
    if (!skipped) {
        stream.last_status = BZ_MEM_ERROR;
        return false;
    }
    while (delivered > 0 && stream.last_status == BZ_OK) {
        int count = delivered < uint64_t(SKIP_SIZE) ? int(delivered) : SKIP_SIZE;
        BZ2_bzRead(&stream.last_status, stream.reader, skipped, count);
        delivered -= uint64_t(count);
    }
    free(skipped);
    return stream.last_status == BZ_OK;
}

// Decodes as BZ2_bzRead does, leaving its status in last_status.
uint32_t read_decoded(PackageStream& stream, void* destination, uint32_t length) {
    if (stream.parallel) {
        uint32_t delivered;
        if (read_in_parallel(*stream.parallel, static_cast<unsigned char*>(destination), length, delivered,
                             stream.last_status))
            return delivered;
        if (!continue_on_this_thread(stream)) return 0;
    }
    return uint32_t(BZ2_bzRead(&stream.last_status, stream.reader, destination, int(length)));
}

}  // namespace

PackageOpenResult open_package_file(PackageStream& stream, const char* path, uint32_t offset,
                                    uint32_t& package_total, unsigned threads) {
    stream = PackageStream{};
    stream.file = fopen(path, "rb");
    if (!stream.file) return PACKAGE_NOT_READABLE;
    // bzip2 asks for 5000 bytes at a time, which through the C runtime's 4 KB buffer are two
    // reads of the file each: system calls, dear under Wine.
    setvbuf(stream.file, nullptr, _IOFBF, PACKAGE_FILE_BUFFER_SIZE);

    // The C runtime lets a seek pass the end of the file, so a stub without a package is found
    // by the missing total rather than by the position.
    fseek(stream.file, long(offset), SEEK_SET);
    unsigned char total[4];
    if (ftell(stream.file) != long(offset) || fread(total, 1, sizeof total, stream.file) != sizeof total)
        return PACKAGE_MISSING;
    package_total = load_little_endian(total, 4);

    if (threads == 0) threads = usable_processors();
    if (threads >= 2 && start_parallel_decoding(stream, path, uint64_t(offset) + sizeof total, threads))
        return PACKAGE_OPENED;
    return open_file_interface(stream) ? PACKAGE_OPENED : PACKAGE_DAMAGED;
}

PackageOpenResult read_package_head(PackageStream& stream, PackageHead& head) {
    for (const auto& field : HEADER_FIELDS<char*>) head.header.*field.member = read_package_string(stream);

    head.shortcut_count = int32_t(read_package_u32(stream));
    if (head.shortcut_count > MAX_SHORTCUTS) return PACKAGE_DAMAGED;
    for (int32_t i = 0; i < head.shortcut_count && !stream.incomplete; ++i)
        for (const auto& field : SHORTCUT_FIELDS<char*>)
            head.shortcut_table[i].*field.member = read_package_string(stream);
    return stream.incomplete ? PACKAGE_DAMAGED : PACKAGE_OPENED;
}

void free_package_head(PackageHead& head) {
    for (const auto& field : HEADER_FIELDS<char*>) free(head.header.*field.member);
    for (ShortcutEntry& entry : head.shortcut_table)
        for (const auto& field : SHORTCUT_FIELDS<char*>) free(entry.*field.member);
    head = PackageHead{};
}

uint32_t read_package_bytes(PackageStream& stream, void* destination, uint32_t length) {
    if (length == 0) {
        stream.last_status = BZ_OK;
        return 0;
    }
    if (stream.final_status != BZ_OK) {
        stream.last_status = stream.final_status;
        stream.incomplete = true;
        return 0;
    }
    uint32_t delivered = read_decoded(stream, destination, length);
    if (stream.last_status != BZ_OK) stream.final_status = stream.last_status;
    if (delivered != length) stream.incomplete = true;
    return delivered;
}

uint32_t read_package_u32(PackageStream& stream) {
    unsigned char bytes[4] = {0, 0, 0, 0};
    read_package_bytes(stream, bytes, sizeof bytes);
    return load_little_endian(bytes, 4);
}

char* read_package_string(PackageStream& stream) {
    unsigned char length_field[2];
    uint32_t length = 0;
    if (read_package_bytes(stream, length_field, sizeof length_field) == sizeof length_field)
        length = load_little_endian(length_field, 2);

    char* text = static_cast<char*>(malloc(length + 1));
    if (!text) {
        stream.last_status = stream.final_status = BZ_MEM_ERROR;
        stream.incomplete = true;
        return nullptr;
    }
    text[read_package_bytes(stream, text, length)] = '\0';
    return text;
}

bool package_stream_end(const PackageStream& stream, uint64_t& position) {
    if (stream.final_status != BZ_STREAM_END) return false;
    if (stream.parallel) return parallel_stream_end(*stream.parallel, position);
    // The library reads ahead in blocks; what it holds unused lies behind the end. Nothing has
    // called it since it reported the end, so it can still tell.
    void* unused = nullptr;
    int unused_count = 0;
    int status;
    BZ2_bzReadGetUnused(&status, stream.reader, &unused, &unused_count);
    if (status != BZ_OK) return false;
    position = uint64_t(ftell(stream.file)) - uint64_t(unused_count);
    return true;
}

void close_package(PackageStream& stream) {
    if (stream.parallel) stop_parallel_decoding(stream);
    if (stream.reader) BZ2_bzReadClose(&stream.last_status, stream.reader);
    if (stream.file) fclose(stream.file);
    stream.reader = nullptr;
    stream.file = nullptr;
}
