#include "package/reader.h"

#include <cstdlib>

#include "package/little_endian.h"

PackageOpenResult open_package_file(PackageStream& stream, const char* path, uint32_t offset,
                                    uint32_t& package_total) {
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

    stream.reader = BZ2_bzReadOpen(&stream.last_status, stream.file, 0, 1, nullptr, 0);
    return stream.reader ? PACKAGE_OPENED : PACKAGE_DAMAGED;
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
    uint32_t delivered = uint32_t(BZ2_bzRead(&stream.last_status, stream.reader, destination, int(length)));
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
    if (stream.reader) BZ2_bzReadClose(&stream.last_status, stream.reader);
    if (stream.file) fclose(stream.file);
    stream.reader = nullptr;
    stream.file = nullptr;
}
