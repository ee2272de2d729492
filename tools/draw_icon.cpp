// draw-icon OUTPUT.ico: draws the stub's icon, a cask, at 32 x 32 and 48 x 48 pixels and writes
// it as an icon file for the resource compiler. Each image is a PNG, which Windows reads in
// icons of any size since Vista: a quarter of the room of the plain bitmap.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ui/cask_picture.h"

namespace {

void put_little_endian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i) & 0xFF);
}

void put_big_endian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += char(value >> shift & 0xFF);
}

void put_chunk(std::string& png, const char* type, const std::string& data) {
    put_big_endian(png, uint32_t(data.size()));
    std::string typed = type + data;
    png += typed;
    put_big_endian(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

// The rows with one PNG filter for all of them: 0 none, 1 the left neighbour, 2 the one above,
// 3 their average, 4 Paeth's predictor.
std::string filtered_rows(const std::vector<uint8_t>& rgba, int size, int filter) {
    const size_t row_bytes = size_t(size) * 4;
    std::string out;
    for (size_t y = 0; y < size_t(size); ++y) {
        out += char(filter);
        for (size_t i = 0; i < row_bytes; ++i) {
            int value = rgba[y * row_bytes + i];
            int left = i >= 4 ? rgba[y * row_bytes + i - 4] : 0;
            int above = y > 0 ? rgba[(y - 1) * row_bytes + i] : 0;
            int corner = i >= 4 && y > 0 ? rgba[(y - 1) * row_bytes + i - 4] : 0;
            int estimate = left + above - corner;
            int paeth = std::abs(estimate - left) <= std::abs(estimate - above) &&
                                std::abs(estimate - left) <= std::abs(estimate - corner)
                            ? left
                        : std::abs(estimate - above) <= std::abs(estimate - corner) ? above
                                                                                      : corner;
            const int predicted[] = {0, left, above, (left + above) / 2, paeth};
            out += char(value - predicted[filter]);
        }
    }
    return out;
}

std::string deflated(const std::string& data, int strategy) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 9, strategy);
    std::string out(deflateBound(&stream, uLong(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A PNG of 8-bit red, green, blue and alpha, with the filter and compression that make it
// smallest.
std::string png_image(int size) {
    std::vector<uint8_t> rgba = draw_cask(size);
    std::string smallest;
    for (int filter = 0; filter <= 4; ++filter)
        for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED}) {
            std::string data = deflated(filtered_rows(rgba, size, filter), strategy);
            if (smallest.empty() || data.size() < smallest.size()) smallest = data;
        }
    std::string header;
    put_big_endian(header, uint32_t(size));
    put_big_endian(header, uint32_t(size));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits per channel, RGBA, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", smallest);
    put_chunk(png, "IEND", "");
    return png;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: draw-icon OUTPUT.ico\n");
        return 1;
    }
    const int sizes[] = {32, 48};
    std::string directory, images;
    put_little_endian(directory, 0, 2);
    put_little_endian(directory, 1, 2);  // an icon, not a cursor
    put_little_endian(directory, 2, 2);
    uint32_t offset = 6 + 16 * 2;
    for (int size : sizes) {
        std::string bytes = png_image(size);
        directory += char(size);
        directory += char(size);
        put_little_endian(directory, 0, 2);  // no palette, reserved
        put_little_endian(directory, 1, 2);  // planes
        put_little_endian(directory, 32, 2);
        put_little_endian(directory, uint32_t(bytes.size()), 4);
        put_little_endian(directory, offset, 4);
        offset += uint32_t(bytes.size());
        images += bytes;
    }
    FILE* out = fopen(argv[1], "wb");
    std::string file = directory + images;
    if (!out || fwrite(file.data(), 1, file.size(), out) != file.size() || fclose(out) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
