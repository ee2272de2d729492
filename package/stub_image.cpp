/*
 * Locates the package offset field in a PE executable through positioned reads only. It follows
 * the DOS header's pointer to the PE signature, then reads the COFF header, the optional header's
 * certificate-table directory and the section table. It stops at the first section whose
 * eight-byte name equals PACKAGE_OFFSET_SECTION. A failed seek or short read at any step gives
 * nullopt. is_certificate_table_after separately tests whether a file's tail is only the aligned
 * certificate table.
 */
#include "package/stub_image.h"

#include <cstring>

#include "package/little_endian.h"
#include "package/package_offset.h"
#include "package/pe_format.h"

namespace {

// The certificate table starts on an eight-byte boundary of the file.
constexpr uint32_t CERTIFICATE_TABLE_ALIGNMENT = 8;

bool read_at(FILE* file, uint32_t position, void* destination, size_t size) {
    // The read fails on a seek error or when fewer than `size` bytes arrive, as at the end of the
    // file.
    return fseek(file, long(position), SEEK_SET) == 0 && fread(destination, 1, size, file) == size;
}

CertificateTable read_certificate_table(FILE* file, uint32_t optional_header, uint32_t optional_header_size) {
    unsigned char magic[2];
    // An empty table is returned for an unknown optional header magic, or one too small to hold
    // the certificate entry. It is also returned when the directory count does not reach that
    // entry.
    if (optional_header_size < 2 || !read_at(file, optional_header, magic, 2)) return {};
    uint32_t kind = load_little_endian(magic, 2);
    uint32_t directories = kind == PE32_MAGIC ? PE32_DATA_DIRECTORIES : kind == PE32_PLUS_MAGIC ? PE32_PLUS_DATA_DIRECTORIES : 0;
    // The directory count comes just before the directories.
    uint32_t entry = directories + CERTIFICATE_TABLE_DIRECTORY * DATA_DIRECTORY_SIZE;
    unsigned char count[4], table[DATA_DIRECTORY_SIZE];
    if (directories == 0 || optional_header_size < entry + DATA_DIRECTORY_SIZE ||
        !read_at(file, optional_header + directories - 4, count, 4) ||
        load_little_endian(count, 4) <= CERTIFICATE_TABLE_DIRECTORY ||
        !read_at(file, optional_header + entry, table, sizeof table))
        return {};
    return {load_little_endian(table, 4), load_little_endian(table + 4, 4)};
}

}  // namespace

std::optional<StubImage> read_stub_image(FILE* file) {
    unsigned char dos_magic[2], pointer[4];
    if (!read_at(file, 0, dos_magic, 2) || memcmp(dos_magic, "MZ", 2) != 0) return std::nullopt;
    if (!read_at(file, PE_HEADER_POINTER, pointer, 4)) return std::nullopt;
    uint32_t pe_header = load_little_endian(pointer, 4);

    unsigned char signature[4], coff[COFF_HEADER_SIZE];
    if (!read_at(file, pe_header, signature, 4) || memcmp(signature, "PE\0\0", 4) != 0) return std::nullopt;
    if (!read_at(file, pe_header + PE_SIGNATURE_SIZE, coff, sizeof coff)) return std::nullopt;
    uint32_t section_count = load_little_endian(coff + COFF_SECTION_COUNT, 2);
    uint32_t optional_header_size = load_little_endian(coff + COFF_OPTIONAL_HEADER_SIZE, 2);
    // Capping the count bounds the section-table walk below.
    if (section_count > MAX_SECTIONS) return std::nullopt;

    uint32_t optional_header = pe_header + PE_SIGNATURE_SIZE + COFF_HEADER_SIZE;
    CertificateTable certificate_table = read_certificate_table(file, optional_header, optional_header_size);
    // The section table starts right after the optional header, at the size the COFF header
    // declares.
    uint32_t table = optional_header + optional_header_size;
    for (uint32_t i = 0; i < section_count; ++i) {
        unsigned char section[SECTION_HEADER_SIZE];
        if (!read_at(file, table + i * SECTION_HEADER_SIZE, section, sizeof section)) return std::nullopt;
        // The extra zeroed byte terminates an eight-byte name that has no terminator of its own,
        // so strcmp stays within the array.
        char name[9] = {};
        memcpy(name, section, 8);
        if (strcmp(name, PACKAGE_OFFSET_SECTION) != 0) continue;
        uint32_t raw_size = load_little_endian(section + SECTION_RAW_SIZE, 4);
        uint32_t raw_position = load_little_endian(section + SECTION_RAW_POSITION, 4);
        unsigned char value[4];
        // The section must hold at least the four bytes of the value.
        if (raw_size < 4 || !read_at(file, raw_position, value, 4)) return std::nullopt;
        return StubImage{raw_position, load_little_endian(value, 4), certificate_table};
    }
    return std::nullopt;
}

bool is_certificate_table_after(const CertificateTable& table, uint64_t end, uint64_t file_size) {
    // Rounds up to a multiple of eight; an end of 1001 gives 1008.
    uint64_t aligned_end = (end + CERTIFICATE_TABLE_ALIGNMENT - 1) / CERTIFICATE_TABLE_ALIGNMENT *
                           CERTIFICATE_TABLE_ALIGNMENT;
    // With end 1001, a table at 1008 of 200 bytes and a file of 1208 bytes, the result is true. An
    // unsigned image's zero size always gives false.
    return table.size > 0 && table.position == aligned_end && uint64_t(table.position) + table.size == file_size;
}
