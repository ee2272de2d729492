/*
 * Computes the optional header's checksum over a program's bytes, fed in file order through
 * PeChecksum::add, then writes it into an image held in memory or into an open file.
 */
#include "tools/caskerel/pe_checksum.h"

#include <unistd.h>

#include "package/little_endian.h"

namespace {

constexpr uint32_t CHECKSUM_SIZE = 4;
constexpr size_t READ_CHUNK_SIZE = 64 * 1024;

// Adds the carries above bit 16 back in until none remain; for example, 0x1FFFF becomes 0xFFFF + 1
// = 0x10000, then 0x0000 + 1 = 0x0001.
uint64_t fold(uint64_t sum) {
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return sum;
}

}  // namespace

void PeChecksum::add(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t i = 0;
    // A chunk starting at an odd file position opens with the high byte of a word whose low byte
    // the previous chunk added at its end, so this byte goes in shifted by 8.
    if (position_ % 2 != 0 && size > 0) sum_ += uint64_t(bytes[i++]) << 8;
    for (; i + 1 < size; i += 2) sum_ += bytes[i] | uint32_t(bytes[i + 1]) << 8;
    // A lone byte at the end is a word's low byte; the next call adds its high byte.
    if (i < size) sum_ += bytes[i];
    // The field's bytes were added with the rest; they count as zeros.
    for (uint64_t at = field_position_; at < field_position_ + CHECKSUM_SIZE; ++at)
        if (at >= position_ && at - position_ < size) sum_ -= uint64_t(bytes[at - position_]) << (at % 2 * 8);
    position_ += size;
}

// The folded sum plus the length in bytes; for example, a sum folding to 0x1234 over a 0x600-byte
// file gives 0x1834.
uint32_t PeChecksum::value() const { return uint32_t(fold(sum_) + position_); }

void seal_checksum(std::string& image, uint32_t field_position) {
    PeChecksum checksum(field_position);
    checksum.add(image.data(), image.size());
    store_little_endian(checksum.value(), reinterpret_cast<unsigned char*>(image.data()) + field_position,
                        CHECKSUM_SIZE);
}

bool seal_file_checksum(int fd, uint32_t field_position) {
    PeChecksum checksum(field_position);
    char buffer[READ_CHUNK_SIZE];
    off_t position = 0;
    // pread at explicit positions reads from the file's start whatever the descriptor's offset,
    // and stops when it returns 0.
    for (ssize_t got; (got = pread(fd, buffer, sizeof buffer, position)) != 0; position += got) {
        if (got < 0) return false;
        checksum.add(buffer, size_t(got));
    }
    unsigned char value[CHECKSUM_SIZE];
    store_little_endian(checksum.value(), value, CHECKSUM_SIZE);
    // A short write counts as a failure, like an error.
    return pwrite(fd, value, CHECKSUM_SIZE, field_position) == CHECKSUM_SIZE;
}
