// The layout of a Windows program's file (PE/COFF) as far as caskerel reads and rewrites it.
// The optional header of PE32 and PE32+ differs only in its data directories' place.
#pragma once

#include <cstdint>

// Where the DOS header keeps the position of "PE\0\0", which the COFF header follows.
constexpr uint32_t PE_HEADER_POINTER = 0x3C;
constexpr uint32_t PE_SIGNATURE_SIZE = 4;
constexpr uint32_t COFF_HEADER_SIZE = 20;
// In the COFF header: the count of sections, the size of the optional header behind it.
constexpr uint32_t COFF_SECTION_COUNT = 2;
constexpr uint32_t COFF_OPTIONAL_HEADER_SIZE = 16;
constexpr uint32_t SECTION_HEADER_SIZE = 40;
constexpr uint16_t MAX_SECTIONS = 96;

// In the optional header.
constexpr uint32_t OPTIONAL_SIZE_OF_INITIALIZED_DATA = 8;
constexpr uint32_t OPTIONAL_SECTION_ALIGNMENT = 32;
constexpr uint32_t OPTIONAL_FILE_ALIGNMENT = 36;
constexpr uint32_t OPTIONAL_SIZE_OF_IMAGE = 56;
constexpr uint32_t OPTIONAL_CHECKSUM = 64;
// Where the data directories begin, by the optional header's magic number; the count of them
// comes just before.
constexpr uint32_t PE32_MAGIC = 0x10B, PE32_DATA_DIRECTORIES = 96;
constexpr uint32_t PE32_PLUS_MAGIC = 0x20B, PE32_PLUS_DATA_DIRECTORIES = 112;
constexpr uint32_t DATA_DIRECTORY_SIZE = 8;
constexpr uint32_t RESOURCE_DIRECTORY = 2;
// Unlike the others it holds a file position, not an address.
constexpr uint32_t CERTIFICATE_TABLE_DIRECTORY = 4;
constexpr uint32_t BASE_RELOCATION_DIRECTORY = 5;

// A section's header: its name, then these.
constexpr uint32_t SECTION_VIRTUAL_SIZE = 8;
constexpr uint32_t SECTION_RVA = 12;
constexpr uint32_t SECTION_RAW_SIZE = 16;
constexpr uint32_t SECTION_RAW_POSITION = 20;
constexpr uint32_t SECTION_CHARACTERISTICS = 36;
constexpr uint32_t SECTION_INITIALIZED_DATA = 0x40;
