/*
 * Reads a package's bzip2 stream to its end in two ways: by the package reader, and by libbz2's
 * BZ2_bzRead file interface. Each read's count, status and whole buffer is recorded, so
 * expect_same_reads can compare the two readings read for read. Both loops take read sizes from
 * the list in turn, wrapping round, and stop at the first status other than BZ_OK. Each then
 * records where the stream ended. The noise helpers build incompressible pieces that give streams
 * with blocks and a trailer at chosen places.
 */
#include "tests/unit/package_reading.h"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "package/bzip2_stream.h"
#include "package/reader.h"
#include "tests/support/bzip2_blocks.h"
#include "tests/support/installer_file.h"

// Where a read meets the stream's end depends on how much input libbz2 is handed at a time (see
// pieces_with_the_trailer). So the reader's input size must equal the file interface's
// BZ_MAX_UNUSED for the two readings to match.
static_assert(LIBBZ2_INPUT_SIZE == BZ_MAX_UNUSED, "the reader hands libbz2 its input as the file interface does");

Reading read_package(const std::string& path, uint32_t offset, unsigned threads, const std::vector<uint32_t>& sizes) {
    Reading reading{};
    PackageStream stream{};
    uint32_t package_total;
    EXPECT_EQ(open_package_file(stream, path.c_str(), offset, package_total, threads), PACKAGE_OPENED);
    reading.threads = stream.decoding_threads;
    // Sizes repeat modulo their count, so {7, 5000} reads 7, 5000, 7, 5000 and so on; sizes must
    // not be empty.
    for (size_t i = 0; stream.last_status == BZ_OK; ++i) {
        uint32_t size = sizes[i % sizes.size()];
        // The 0xA5 fill makes bytes that a read left unwritten show up when buffers are compared.
        std::string buffer(size, '\xA5');
        uint32_t delivered = read_package_bytes(stream, buffer.data(), size);
        reading.reads.push_back({delivered, stream.last_status, std::move(buffer)});
    }
    reading.end_found = package_stream_end(stream, reading.end);
    // Taken before close_package, which ends the stream.
    reading.threads_at_the_end = stream.parallel != nullptr;
    close_package(stream);
    return reading;
}

Reading read_with_file_interface(const std::string& path, uint32_t offset, const std::vector<uint32_t>& sizes) {
    Reading reading{};
    reading.threads = 1;
    FILE* file = fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr);
    if (!file) return reading;
    int status = BZ_OK;
    // The stream begins four bytes past offset, after the four bytes that follow the stub. The
    // last two arguments to BZ2_bzReadOpen ask for the small-memory decompressor and no verbosity.
    // If fseek fails, bz stays null and nothing is read.
    BZFILE* bz = fseek(file, long(offset) + 4, SEEK_SET) == 0 ? BZ2_bzReadOpen(&status, file, 0, 1, nullptr, 0)
                                                                 : nullptr;
    EXPECT_NE(bz, nullptr);
    for (size_t i = 0; bz && status == BZ_OK; ++i) {
        uint32_t size = sizes[i % sizes.size()];
        std::string buffer(size, '\xA5');
        auto delivered = uint32_t(BZ2_bzRead(&status, bz, buffer.data(), int(size)));
        reading.reads.push_back({delivered, status, std::move(buffer)});
    }
    if (bz && status == BZ_STREAM_END) {
        void* unused = nullptr;
        int unused_count = 0, unused_status = BZ_OK;
        // The end is the file position less the input libbz2 fetched but did not use. For example,
        // ftell at 5000 with 300 unused bytes puts the end at byte 4700.
        BZ2_bzReadGetUnused(&unused_status, bz, &unused, &unused_count);
        reading.end_found = unused_status == BZ_OK;
        reading.end = uint64_t(ftell(file)) - uint64_t(unused_count);
    }
    if (bz) BZ2_bzReadClose(&status, bz);
    fclose(file);
    return reading;
}

void expect_same_reads(const Reading& actual, const Reading& expected) {
    EXPECT_EQ(actual.reads.size(), expected.reads.size());
    for (size_t i = 0; i < std::min(actual.reads.size(), expected.reads.size()); ++i) {
        const Read &a = actual.reads[i], &e = expected.reads[i];
        // Only the first differing read is reported; the break keeps one divergence from failing
        // every later read too.
        if (a == e) continue;
        ADD_FAILURE() << "read " << i << " of " << e.buffer.size() << " bytes: " << a.delivered << " bytes, status "
                      << a.status << " against " << e.delivered << " bytes, status " << e.status
                      << (a.buffer != e.buffer ? "; the buffers differ" : "");
        break;
    }
    EXPECT_EQ(actual.end_found, expected.end_found);
    EXPECT_EQ(actual.end, expected.end);
}

std::vector<std::string> noise_pieces() {
    std::vector<std::string> pieces;
    uint32_t seed = 1;
    // Fixed sizes and seeds 1 to 6 give the same pieces on every call.
    for (size_t size : {30000, 1, 12345, 1000, 40000, 7}) pieces.push_back(incompressible_bytes(size, seed++));
    return pieces;
}

uint32_t total_size(const std::vector<std::string>& pieces) {
    return uint32_t(std::accumulate(pieces.begin(), pieces.end(), size_t(0),
                                    [](size_t sum, const std::string& piece) { return sum + piece.size(); }));
}

std::vector<std::string> pieces_with_the_trailer(bool in_the_next_input) {
    for (size_t last = 1000;;) {
        std::vector<std::string> pieces = noise_pieces();
        pieces.back() = incompressible_bytes(last, 99);
        const AssembledStream stream = assemble_stream(pieces, 9);
        // Bits round up to bytes. For example, end_bit 801 gives data_end 101, the byte count that
        // holds the last data bit.
        uint64_t data_end = (stream.end_bit + 7) / 8, trailer_end = (stream.end_bit + BZIP2_TRAILER_BITS + 7) / 8;
        // Compares which LIBBZ2_INPUT_SIZE-byte input holds the last data byte and which holds the
        // last trailer byte. With 5000-byte inputs, data_end 5000 and trailer_end 5010 give inputs
        // 0 and 1, so the trailer reaches into the next input.
        if (((data_end - 1) / LIBBZ2_INPUT_SIZE != (trailer_end - 1) / LIBBZ2_INPUT_SIZE) == in_the_next_input)
            return pieces;
        // Towards the next boundary of the inputs: the stream grows about a byte a byte of noise.
        uint64_t to_boundary = LIBBZ2_INPUT_SIZE - data_end % LIBBZ2_INPUT_SIZE;
        // Steps to 8 bytes short of the boundary so as not to jump past it, then one byte at a
        // time once within 8.
        last += to_boundary > 8 ? to_boundary - 8 : 1;
    }
}
