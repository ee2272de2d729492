// The scanner finds every magic, at any bit, wherever its window's edge falls, and no more.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "package/block_scanner.h"
#include "package/bzip2_stream.h"
#include "tests/support/installer_file.h"
#include "tests/unit/test_support.h"

namespace {

struct PlantedMagic {
    uint64_t bit;
    MagicKind kind;
};

void put_bits(std::string& bytes, uint64_t at, uint64_t value, unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        auto& byte = reinterpret_cast<unsigned char&>(bytes[(at + i) / 8]);
        unsigned mask = 0x80 >> (at + i) % 8;
        byte = static_cast<unsigned char>(value >> (count - 1 - i) & 1 ? byte | mask : byte & ~mask);
    }
}

class BlockScannerTest : public testing::Test {
protected:
    // Scans `bytes` from the first bit on and returns every magic it finds, in order.
    std::vector<PlantedMagic> scan(const std::string& bytes) {
        write_file(path, bytes);
        std::unique_ptr<FILE, decltype(&fclose)> file(fopen(path.c_str(), "rb"), &fclose);
        auto scanner = std::make_unique<BlockScanner>();
        start_block_scanner(*scanner, file.get());
        std::vector<PlantedMagic> found;
        uint64_t at = 0;
        for (uint64_t from = 0;; from = at + 1) {
            MagicKind kind = find_next_magic(*scanner, from, at);
            if (kind == MAGIC_NONE) return found;
            found.push_back({at, kind});
        }
    }

    TempDir dir;
    std::string path = dir / "stream";
};

bool operator==(const PlantedMagic& a, const PlantedMagic& b) { return a.bit == b.bit && a.kind == b.kind; }

void PrintTo(const PlantedMagic& magic, std::ostream* out) {
    *out << (magic.kind == MAGIC_BLOCK ? "block" : "end") << " magic at bit " << magic.bit;
}

TEST_F(BlockScannerTest, FindsEveryMagicAtEveryBitAcrossTheWindowsEdge) {
    const uint64_t edge = FILE_WINDOW_SIZE * 8;
    std::vector<PlantedMagic> planted = {{3, MAGIC_BLOCK}, {8 * 1000, MAGIC_END}};
    // Each bit of a byte, the first ones across the window's edge.
    for (unsigned r = 0; r < 8; ++r)
        planted.push_back({edge - 40 + 100 * r + r, r % 2 ? MAGIC_END : MAGIC_BLOCK});
    // As close as two magics come: a block magic's last 3 bits are its first 3.
    planted.push_back({3 * edge, MAGIC_BLOCK});
    planted.push_back({3 * edge + 45, MAGIC_BLOCK});
    std::string bytes = incompressible_bytes(4 * FILE_WINDOW_SIZE + 9);
    // Filling the file's last bit.
    planted.push_back({bytes.size() * 8 - BZIP2_MAGIC_BITS, MAGIC_END});
    for (const PlantedMagic& magic : planted)
        put_bits(bytes, magic.bit, magic.kind == MAGIC_BLOCK ? BZIP2_BLOCK_MAGIC : BZIP2_END_MAGIC, BZIP2_MAGIC_BITS);

    EXPECT_EQ(scan(bytes), planted);
}

TEST_F(BlockScannerTest, AMagicCutByTheFilesEndIsNone) {
    std::string bytes = incompressible_bytes(100);
    put_bits(bytes, bytes.size() * 8 - BZIP2_MAGIC_BITS + 1, BZIP2_BLOCK_MAGIC >> 1, BZIP2_MAGIC_BITS - 1);
    EXPECT_EQ(scan(bytes), std::vector<PlantedMagic>{});
}

TEST_F(BlockScannerTest, ReadsBitsBehindTheLastMagicFound) {
    std::string bytes = incompressible_bytes(FILE_WINDOW_SIZE + 100);
    const uint64_t magic = FILE_WINDOW_SIZE * 8 - 50;  // its CRC lies in the next window
    put_bits(bytes, magic, BZIP2_BLOCK_MAGIC, BZIP2_MAGIC_BITS);
    put_bits(bytes, magic + BZIP2_MAGIC_BITS, 0xC0FFEE42, BZIP2_CRC_BITS);
    write_file(path, bytes);
    std::unique_ptr<FILE, decltype(&fclose)> file(fopen(path.c_str(), "rb"), &fclose);
    auto scanner = std::make_unique<BlockScanner>();
    start_block_scanner(*scanner, file.get());

    uint64_t at = 0;
    ASSERT_EQ(find_next_magic(*scanner, 0, at), MAGIC_BLOCK);
    ASSERT_EQ(at, magic);
    uint32_t crc = 0;
    ASSERT_TRUE(read_scanned_bits(*scanner, at + BZIP2_MAGIC_BITS, BZIP2_CRC_BITS, crc));
    EXPECT_EQ(crc, 0xC0FFEE42u);
    EXPECT_FALSE(read_scanned_bits(*scanner, bytes.size() * 8 - 4, 5, crc));
}

}  // namespace
