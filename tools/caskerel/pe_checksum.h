// The checksum in a Windows program's optional header, as Windows' CheckSumMappedFile computes
// it: the file's 16-bit little-endian words added with the carry folded back in, the checksum
// field itself counted as zeros, then the file's length added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class PeChecksum {
public:
    // `field_position`: where the checksum lies in the file.
    explicit PeChecksum(uint64_t field_position) : field_position_(field_position) {}

    // The file's next bytes.
    void add(const void* data, size_t size);
    uint32_t value() const;

private:
    uint64_t field_position_;
    uint64_t position_ = 0;
    uint64_t sum_ = 0;  // folded only at the end: 64 bits hold the words of 2^48 bytes
};

// Writes the checksum of the program `image` into it.
void seal_checksum(std::string& image, uint32_t field_position);

// Writes the checksum of the whole file open as `fd` into it, reading it back from the start.
// False when reading or writing fails.
bool seal_file_checksum(int fd, uint32_t field_position);
