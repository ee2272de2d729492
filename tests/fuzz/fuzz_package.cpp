/*
 * Turns fuzz input into a package stream and builds a minimal stub image. fuzz_package_stream
 * takes its mode from the low two bits of the first byte. For modes 0 to 2 it compresses the
 * remaining input with libbzip2 at block size 1, then cuts it or flips a bit using the
 * little-endian position in bytes 1 and 2. fuzz_stub builds a fixed 512-byte image whose single
 * section holds four bytes giving the stub's size.
 */
#include "tests/fuzz/fuzz_package.h"

#include <bzlib.h>

#include <cstring>
#include <vector>

#include "package/little_endian.h"
#include "package/package_offset.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string compress(const std::string& content) {
    // The buffer exceeds the content by 1% plus 600 bytes, and any compression failure ends the
    // run through fuzz_fail.
    std::vector<char> out(content.size() + content.size() / 100 + 600);
    unsigned int length = unsigned(out.size());
    if (BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(content.data()), unsigned(content.size()), 1,
                                 0, 0) != BZ_OK)
        fuzz_fail("cannot compress the content");
    return {out.data(), length};
}

// Little-endian, so bytes 0x34, 0x12 give 0x1234.
size_t position_at(const uint8_t* data) { return size_t(data[0]) | size_t(data[1]) << 8; }

}  // namespace

std::string fuzz_package_stream(const uint8_t* data, size_t size) {
    if (size == 0) return {};
    int mode = data[0] & 3;
    if (mode == 3) return {reinterpret_cast<const char*>(data + 1), size - 1};
    size_t skip = mode == 0 ? 1 : 3;
    if (size < skip) return {};
    std::string stream = compress({reinterpret_cast<const char*>(data + skip), size - skip});
    // The cut length ranges from 0 to the full size, so position 300 on a 100-byte stream keeps
    // 300 % 101 = 98 bytes.
    if (mode == 1) stream.resize(position_at(data + 1) % (stream.size() + 1));
    // The byte index wraps from position/8, while the bit within it comes from the low three bits
    // of the first position byte.
    if (mode == 2) stream[position_at(data + 1) / 8 % stream.size()] ^= char(1 << (data[1] & 7));
    return stream;
}

std::string fuzz_stub() {
    // "MZ", the PE header at 0x40 with one section and no optional header, the section table
    // entry of PACKAGE_OFFSET_SECTION pointing at four bytes at 0x100.
    constexpr uint32_t SIZE = 0x200, PE = 0x40, SECTION = PE + 24, VALUE = 0x100;
    std::string stub(SIZE, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(stub.data());
    memcpy(bytes, "MZ", 2);
    // The offset at 0x3C points to the PE signature. The section table starts 24 bytes later
    // because the optional header size stays zero.
    store_little_endian(PE, bytes + 0x3C, 4);
    memcpy(bytes + PE, "PE\0\0", 4);
    store_little_endian(0x8664, bytes + PE + 4, 2);
    store_little_endian(1, bytes + PE + 6, 2);
    // The name is copied without its terminating null.
    memcpy(bytes + SECTION, PACKAGE_OFFSET_SECTION, sizeof PACKAGE_OFFSET_SECTION - 1);
    store_little_endian(4, bytes + SECTION + 16, 4);  // raw size
    store_little_endian(VALUE, bytes + SECTION + 20, 4);  // raw position
    // The section's four bytes hold 0x200, the stub's own length.
    store_little_endian(SIZE, bytes + VALUE, 4);
    return stub;
}
