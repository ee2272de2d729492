#include "package/stub_image.h"

#include <cstring>

#include "package/little_endian.h"
#include "package/package_offset.h"

namespace {

constexpr uint32_t PE_HEADER_POINTER = 0x3C;
constexpr uint32_t COFF_HEADER_SIZE = 20;
constexpr uint32_t SECTION_HEADER_SIZE = 40;
constexpr uint16_t MAX_SECTIONS = 96;

bool read_at(FILE* file, uint32_t position, void* destination, size_t size) {
    return fseek(file, long(position), SEEK_SET) == 0 && fread(destination, 1, size, file) == size;
}

}  // namespace

std::optional<StubImage> read_stub_image(FILE* file) {
    unsigned char dos_magic[2], pointer[4];
    if (!read_at(file, 0, dos_magic, 2) || memcmp(dos_magic, "MZ", 2) != 0) return std::nullopt;
    if (!read_at(file, PE_HEADER_POINTER, pointer, 4)) return std::nullopt;
    uint32_t pe_header = load_little_endian(pointer, 4);

    unsigned char signature[4], coff[COFF_HEADER_SIZE];
    if (!read_at(file, pe_header, signature, 4) || memcmp(signature, "PE\0\0", 4) != 0) return std::nullopt;
    if (!read_at(file, pe_header + 4, coff, sizeof coff)) return std::nullopt;
    uint32_t section_count = load_little_endian(coff + 2, 2);
    uint32_t optional_header_size = load_little_endian(coff + 16, 2);
    if (section_count > MAX_SECTIONS) return std::nullopt;

    uint32_t table = pe_header + 4 + COFF_HEADER_SIZE + optional_header_size;
    for (uint32_t i = 0; i < section_count; ++i) {
        unsigned char section[SECTION_HEADER_SIZE];
        if (!read_at(file, table + i * SECTION_HEADER_SIZE, section, sizeof section)) return std::nullopt;
        char name[9] = {};
        memcpy(name, section, 8);
        if (strcmp(name, PACKAGE_OFFSET_SECTION) != 0) continue;
        uint32_t raw_size = load_little_endian(section + 16, 4);
        uint32_t raw_position = load_little_endian(section + 20, 4);
        unsigned char value[4];
        if (raw_size < 4 || !read_at(file, raw_position, value, 4)) return std::nullopt;
        return StubImage{raw_position, load_little_endian(value, 4)};
    }
    return std::nullopt;
}
