// Finds PACKAGE_OFFSET in a stub's executable image: the first four bytes of the section
// PACKAGE_OFFSET_SECTION, located through the PE section table. Also finds the Authenticode
// signature that a publisher may append to a finished installer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

// The certificate table that signing appends: the optional header's data directory 4, which
// unlike the other directories holds a file position. Zero in an unsigned image.
struct CertificateTable {
    uint32_t position = 0;
    uint32_t size = 0;
};

struct StubImage {
    uint32_t field_position;  // file position of the four bytes
    uint32_t package_offset;  // their value
    CertificateTable certificate_table;
};

// Reads the headers of the executable open in `file`; nullopt when it is not a PE image
// with that section.
std::optional<StubImage> read_stub_image(FILE* file);

// Whether the bytes from `end` to the end of a file of `file_size` bytes are exactly the
// certificate table after the zero to seven bytes that align it to eight: what signing adds.
bool is_certificate_table_after(const CertificateTable& table, uint64_t end, uint64_t file_size);
