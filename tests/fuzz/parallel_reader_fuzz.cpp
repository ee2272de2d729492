// The parallel reader against the reader on one thread, on any stream: read for read, in the
// same sizes, both must deliver the same count with the same status and leave the same buffer,
// and find the stream's end at the same place.
//
// Input: a byte of settings (2 to 5 decoding threads, the block size digit), a byte that seeds
// the read sizes, a byte that picks the damage and four for its place, a byte of block count,
// then the content, cut into that many blocks (each compressed apart and joined, so that a
// stream of a few KB has several) or, for one kind of damage, taken as the stream itself.
#include <bzlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>

#include "package/reader.h"
#include "tests/fuzz/damaged_stream.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const std::string STUB = "stub";
constexpr size_t SETTINGS_BYTES = 8;
// Enough reads for every byte of the largest content one by one; then both must be done.
constexpr size_t MOST_READS = 200000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < SETTINGS_BYTES) return 0;
    const unsigned threads = 2 + data[0] % 4;
    const int level = 1 + data[0] / 4 % 9;
    std::minstd_rand sizes(data[1] + 1);
    const auto damage = Damage(data[2] % DAMAGE_KINDS);
    uint64_t place = 0;
    memcpy(&place, data + 3, 4);
    const size_t block_count = 2 + data[7] % 7;
    const std::string content(reinterpret_cast<const char*>(data + SETTINGS_BYTES), size - SETTINGS_BYTES);

    FuzzStream stream;
    try {
        stream = make_stream(damage, place, level, block_count, content);
    } catch (const std::invalid_argument&) {
        return 0;  // a block without room for a false magic
    }
    const std::string installer = fuzz_scratch() + "/parallel-reader.exe";
    write_whole_file(installer, STUB + std::string(4, '\0') + stream.bytes);

    PackageStream alone{}, parallel{};
    uint32_t total;
    if (open_package_file(alone, installer.c_str(), uint32_t(STUB.size()), total, 1) != PACKAGE_OPENED ||
        open_package_file(parallel, installer.c_str(), uint32_t(STUB.size()), total, threads) != PACKAGE_OPENED)
        fuzz_fail("cannot open the package");
    uint64_t delivered = 0;
    for (size_t read = 0; alone.last_status == BZ_OK; ++read) {
        if (read == MOST_READS) fuzz_fail("the reads do not end");
        uint32_t length = read_size(sizes, delivered, stream.block_ends);
        std::string expected(length, '\xA5'), actual(length, '\xA5');
        uint32_t expected_count = read_package_bytes(alone, expected.data(), length);
        uint32_t actual_count = read_package_bytes(parallel, actual.data(), length);
        if (actual_count != expected_count || parallel.last_status != alone.last_status || actual != expected)
            fuzz_fail("read " + std::to_string(read) + " of " + std::to_string(length) + " bytes after " +
                      std::to_string(delivered) + ": " + std::to_string(actual_count) + " bytes, status " +
                      std::to_string(parallel.last_status) + " in parallel, " + std::to_string(expected_count) +
                      " bytes, status " + std::to_string(alone.last_status) + " alone" +
                      (actual != expected ? "; the buffers differ" : ""));
        delivered += expected_count;
    }
    uint64_t expected_end = 0, actual_end = 0;
    bool expected_found = package_stream_end(alone, expected_end), actual_found = package_stream_end(parallel, actual_end);
    if (expected_found != actual_found || expected_end != actual_end) fuzz_fail("the stream's end differs");
    close_package(alone);
    close_package(parallel);
    return 0;
}
