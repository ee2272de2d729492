// The package, the uninstall log and the executable headers store numbers little-endian.
#pragma once

#include <cstdint>

inline uint32_t load_little_endian(const unsigned char* bytes, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

inline void store_little_endian(uint32_t value, unsigned char* bytes, int count) {
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}
