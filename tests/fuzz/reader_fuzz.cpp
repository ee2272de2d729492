// The package reader on one thread against libbz2's own file interface, BZ2_bzRead, over the
// same bytes: read for read, in the same sizes, both must deliver the same count with the same
// status and leave the same buffer, and find the stream's end at the same place. The stub's
// libbz2 has no file interface; the reader's own loop over the stream calls stands in for it.
//
// Input: a byte that picks the block size digit, a byte that seeds the read sizes, a byte that
// picks the damage and whether its place lies near where the reader hands libbz2 new input,
// four for the place, a byte of block count, a byte of noise in NOISE_STEP bytes, then the
// content. The noise follows the content, so that streams reach past the reader's window, and
// both are cut into blocks (tests/fuzz/damaged_stream.h).
#include <bzlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>

#include "package/reader.h"
#include "tests/fuzz/damaged_stream.h"
#include "tests/fuzz/fuzz_support.h"

static_assert(LIBBZ2_INPUT_SIZE == BZ_MAX_UNUSED, "the reader hands libbz2 its input as the file interface does");

namespace {

const std::string STUB = "stub";
constexpr size_t SETTINGS_BYTES = 9;
// Enough reads for every byte of the largest content one by one; then both must be done.
constexpr size_t MOST_READS = 200000;
// Up to 255 steps: past the window, and within one block at the smallest block size.
constexpr size_t NOISE_STEP = 256;
// A place near input is within NEAR_BITS either side of one of the first INPUT_BOUNDARIES
// multiples of LIBBZ2_INPUT_SIZE.
constexpr uint64_t NEAR_BITS = 16;
constexpr uint32_t INPUT_BOUNDARIES = 32;

std::string noise(size_t length, unsigned seed) {
    std::minstd_rand random(seed + 1);
    std::string bytes(length, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

uint64_t near_input_boundary(uint32_t place) {
    uint64_t boundary = 8 * uint64_t(LIBBZ2_INPUT_SIZE) * (1 + place % INPUT_BOUNDARIES);
    return boundary - NEAR_BITS + place / INPUT_BOUNDARIES % (2 * NEAR_BITS);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < SETTINGS_BYTES) return 0;
    const int level = 1 + data[0] % 9;
    std::minstd_rand sizes(data[1] + 1);
    const auto damage = Damage(data[2] % DAMAGE_KINDS);
    uint32_t raw_place = 0;
    memcpy(&raw_place, data + 3, 4);
    const uint64_t place = data[2] / DAMAGE_KINDS % 2 ? near_input_boundary(raw_place) : raw_place;
    const size_t block_count = 1 + data[7] % 8;
    const std::string content = std::string(reinterpret_cast<const char*>(data + SETTINGS_BYTES), size - SETTINGS_BYTES) +
                                noise(data[8] * NOISE_STEP, data[1]);

    FuzzStream stream;
    try {
        stream = make_stream(damage, place, level, block_count, content);
    } catch (const std::invalid_argument&) {
        return 0;  // a block without room for a false magic, or a piece beyond one block
    }
    const std::string installer = fuzz_scratch() + "/reader.exe";
    write_whole_file(installer, STUB + std::string(4, '\0') + stream.bytes);
    const long stream_start = long(STUB.size() + 4);

    PackageStream reader{};
    uint32_t total;
    if (open_package_file(reader, installer.c_str(), uint32_t(STUB.size()), total, 1) != PACKAGE_OPENED)
        fuzz_fail("the reader does not open the package");
    FILE* file = fopen(installer.c_str(), "rb");
    int expected_status = BZ_OK;
    BZFILE* file_interface = file && fseek(file, stream_start, SEEK_SET) == 0
                                 ? BZ2_bzReadOpen(&expected_status, file, 0, 1, nullptr, 0)
                                 : nullptr;
    if (!file_interface) fuzz_fail("the file interface does not open the package");

    uint64_t delivered = 0;
    for (size_t read = 0; expected_status == BZ_OK; ++read) {
        if (read == MOST_READS) fuzz_fail("the reads do not end");
        uint32_t length = read_size(sizes, delivered, stream.block_ends);
        std::string expected(length, '\xA5'), actual(length, '\xA5');
        auto expected_count = uint32_t(BZ2_bzRead(&expected_status, file_interface, expected.data(), int(length)));
        uint32_t actual_count = read_package_bytes(reader, actual.data(), length);
        if (actual_count != expected_count || reader.last_status != expected_status || actual != expected)
            fuzz_fail("read " + std::to_string(read) + " of " + std::to_string(length) + " bytes after " +
                      std::to_string(delivered) + ": " + std::to_string(actual_count) + " bytes, status " +
                      std::to_string(reader.last_status) + " from the reader, " + std::to_string(expected_count) +
                      " bytes, status " + std::to_string(expected_status) + " from the file interface" +
                      (actual != expected ? "; the buffers differ" : ""));
        delivered += expected_count;
    }

    uint64_t expected_end = 0, actual_end = 0;
    bool expected_found = false;
    if (expected_status == BZ_STREAM_END) {
        void* unused = nullptr;
        int unused_count = 0, status = BZ_OK;
        BZ2_bzReadGetUnused(&status, file_interface, &unused, &unused_count);
        expected_found = status == BZ_OK;
        expected_end = uint64_t(ftell(file)) - uint64_t(unused_count);
    }
    bool actual_found = package_stream_end(reader, actual_end);
    if (actual_found != expected_found || (expected_found && actual_end != expected_end))
        fuzz_fail("the stream's end differs: " + std::to_string(actual_end) + " from the reader, " +
                  std::to_string(expected_end) + " from the file interface");
    int status;
    BZ2_bzReadClose(&status, file_interface);
    fclose(file);
    close_package(reader);
    return 0;
}
