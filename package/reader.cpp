#include "package/reader.h"

#include <cstdlib>

#include "package/little_endian.h"
#include "package/parallel_decoding.h"
#include "package/parallel_reader.h"
#include "platform/threads.h"

namespace {

// The bytes thrown away at a time where reading goes on from the stream's start.
constexpr uint32_t SKIP_SIZE = 65536;

// Starts libbz2's small-memory decompressor on the stream, which begins where the file stands.
bool start_decompressing(PackageStream& stream) {
    stream.decoding_threads = 1;
    start_file_window(stream.input, stream.file);
    stream.bz = bz_stream{};
    stream.last_status = BZ2_bzDecompressInit(&stream.bz, 0, 1);
    return stream.last_status == BZ_OK;
}

uint64_t taken_in(const bz_stream& bz) { return uint64_t(bz.total_in_hi32) << 32 | bz.total_in_lo32; }

// Hands libbz2 the stream's next LIBBZ2_INPUT_SIZE bytes, fewer where the file ends, none after.
void give_input(PackageStream& stream) {
    uint64_t first = taken_in(stream.bz);
    hold_bytes(stream.input, first, first + LIBBZ2_INPUT_SIZE);
    size_t at = size_t(first - stream.input.start);
    size_t held = stream.input.filled - at;
    stream.bz.next_in = reinterpret_cast<char*>(stream.input.bytes + at);
    stream.bz.avail_in = unsigned(held < LIBBZ2_INPUT_SIZE ? held : LIBBZ2_INPUT_SIZE);
}

// Whether the file holds a stream byte that libbz2 has not been given, once it has taken in all
// that it was.
bool input_left(PackageStream& stream) {
    uint64_t first = taken_in(stream.bz);
    return hold_bytes(stream.input, first, first + 1);
}

// Decodes as BZ2_bzRead decodes: libbz2 gets more input whenever it has taken in all it got,
// the file's end while it still wants input and has room for output is the stream cut short,
// and a read that ends in an error delivers nothing, whatever libbz2 wrote.
uint32_t decompress(PackageStream& stream, void* destination, uint32_t length) {
    bz_stream& bz = stream.bz;
    bz.next_out = static_cast<char*>(destination);
    bz.avail_out = length;
    for (;;) {
        if (bz.avail_in == 0) give_input(stream);
        if (ferror(stream.file)) {
            stream.last_status = BZ_IO_ERROR;
            return 0;
        }
        int status = BZ2_bzDecompress(&bz);
        if (status == BZ_OK && bz.avail_in == 0 && bz.avail_out > 0 && !input_left(stream))
            status = BZ_UNEXPECTED_EOF;
        stream.last_status = status;
        if (status != BZ_OK && status != BZ_STREAM_END) return 0;
        if (status == BZ_STREAM_END || bz.avail_out == 0) return length - bz.avail_out;
    }
}

// Where the parallel reading is in doubt, this thread takes over from the stream's start and
// reads past the bytes already delivered; the next read then meets what it would have met had
// it read alone from the start. False, with the status of the failure, when it cannot.
bool continue_on_this_thread(PackageStream& stream) {
    uint64_t delivered = stream.parallel->position.delivered;
    stop_parallel_decoding(stream);
    if (!seek_file(stream.file, stream.stream_start)) {
        stream.last_status = BZ_IO_ERROR;
        return false;
    }
    if (!start_decompressing(stream)) return false;
    void* skipped = malloc(SKIP_SIZE);
    if (!skipped) {
        stream.last_status = BZ_MEM_ERROR;
        return false;
    }
    while (delivered > 0 && stream.last_status == BZ_OK) {
        uint32_t count = delivered < SKIP_SIZE ? uint32_t(delivered) : SKIP_SIZE;
        decompress(stream, skipped, count);
        delivered -= count;
    }
    free(skipped);
    return stream.last_status == BZ_OK;
}

// Decodes as the reader on one thread does, leaving its status in last_status.
uint32_t read_decoded(PackageStream& stream, void* destination, uint32_t length) {
    if (stream.parallel) {
        uint32_t delivered;
        if (read_in_parallel(*stream.parallel, static_cast<unsigned char*>(destination), length, delivered,
                             stream.last_status))
            return delivered;
        if (!continue_on_this_thread(stream)) return 0;
    }
    return decompress(stream, destination, length);
}

}  // namespace

PackageOpenResult open_package_file(PackageStream& stream, const char* path, uint32_t offset,
                                    uint32_t& package_total, unsigned threads) {
    stream = PackageStream{};
    stream.file = fopen(path, "rb");
    if (!stream.file) return PACKAGE_NOT_READABLE;
    // The window is the buffer: the C runtime's own would copy every byte once more.
    setvbuf(stream.file, nullptr, _IONBF, 0);

    // The C runtime lets a seek pass the end of the file, so a stub without a package is found
    // by the missing total rather than by the position.
    fseek(stream.file, long(offset), SEEK_SET);
    unsigned char total[4];
    if (ftell(stream.file) != long(offset) || fread(total, 1, sizeof total, stream.file) != sizeof total)
        return PACKAGE_MISSING;
    package_total = load_little_endian(total, 4);
    stream.stream_start = uint64_t(offset) + sizeof total;

    if (threads == 0) threads = usable_processors();
    if (threads >= 2 && start_parallel_decoding(stream, path, stream.stream_start, threads)) return PACKAGE_OPENED;
    return start_decompressing(stream) ? PACKAGE_OPENED : PACKAGE_DAMAGED;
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
    position = stream.stream_start + taken_in(stream.bz);
    return true;
}

void close_package(PackageStream& stream) {
    if (stream.parallel) stop_parallel_decoding(stream);
    // Where decompression never began on this thread, libbz2 finds no state and changes nothing.
    BZ2_bzDecompressEnd(&stream.bz);
    if (stream.file) fclose(stream.file);
    stream.file = nullptr;
}
