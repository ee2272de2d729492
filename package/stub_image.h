// Finds PACKAGE_OFFSET in a stub's executable image: the first four bytes of the section
// PACKAGE_OFFSET_SECTION, located through the PE section table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

struct StubImage {
    uint32_t field_position;  // file position of the four bytes
    uint32_t package_offset;  // their value
};

// Reads the headers of the executable open in `file`; nullopt when it is not a PE image
// with that section.
std::optional<StubImage> read_stub_image(FILE* file);
