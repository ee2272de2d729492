// draw-icon OUTPUT.ico: draws the stub's icon, a cask, at 32 x 32 and 48 x 48 pixels with 32
// bits per pixel, and writes it as an icon file for the resource compiler.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Colour {
    double r, g, b, a;
};

constexpr Colour CLEAR{0, 0, 0, 0};
constexpr Colour WOOD{156, 98, 48, 1};
constexpr Colour LID{196, 140, 78, 1};
constexpr Colour HOOP{84, 88, 98, 1};
constexpr double TOP = -0.86, BOTTOM = 0.9;

// Half the cask's width at height v: the staves bulge in the middle.
double half_width(double v) { return 0.58 + 0.2 * (1 - v * v); }

Colour shaded(Colour c, double factor) { return {c.r * factor, c.g * factor, c.b * factor, c.a}; }

// The colour at (u, v), both from -1 to 1, v downwards; light comes from the upper left.
Colour cask_at(double u, double v) {
    double lid_height = 0.14, width = half_width(TOP);
    double lid = (u * u) / (width * width) + (v - TOP) * (v - TOP) / (lid_height * lid_height);
    if (lid <= 1) return shaded(LID, lid > 0.7 ? 0.7 : 1.0 - 0.15 * (u + 0.5) * (u + 0.5));
    if (v < TOP || v > BOTTOM) return CLEAR;
    double across = u / half_width(v);  // -1 at the left edge of the staves, 1 at the right
    if (std::abs(across) > 1) return CLEAR;
    double light = 0.72 + 0.38 * std::cos((across + 0.35) * 1.5);
    for (double hoop : {-0.52, 0.58})
        if (std::abs(v - hoop) < 0.075) return shaded(HOOP, light);
    double stave = std::abs(std::fmod(across * 3.5 + 10.5, 1.0) - 0.5);
    return shaded(WOOD, light * (stave > 0.44 ? 0.62 : 1.0));
}

// BGRA rows from the bottom up, as the icon format stores them; 4 x 4 samples a pixel.
std::vector<uint8_t> draw(int size) {
    std::vector<uint8_t> pixels;
    constexpr int SAMPLES = 4;
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) {
            Colour sum = CLEAR;
            for (int sy = 0; sy < SAMPLES; ++sy)
                for (int sx = 0; sx < SAMPLES; ++sx) {
                    double u = ((x + (sx + 0.5) / SAMPLES) / size) * 2 - 1;
                    double v = ((y + (sy + 0.5) / SAMPLES) / size) * 2 - 1;
                    Colour c = cask_at(u, v);
                    sum = {sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
                }
            double alpha = sum.a / (SAMPLES * SAMPLES);
            auto channel = [&](double total) { return uint8_t(sum.a > 0 ? std::clamp(total / sum.a, 0.0, 255.0) : 0); };
            pixels.insert(pixels.end(), {channel(sum.b), channel(sum.g), channel(sum.r), uint8_t(alpha * 255 + 0.5)});
        }
    return pixels;
}

void put(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i) & 0xFF);
}

// One image of the file: a bitmap header of twice the height (colour and mask), the colour
// rows, and an all-clear mask, since the alpha channel carries the shape.
std::string image(int size) {
    std::string out;
    put(out, 40, 4);
    put(out, uint32_t(size), 4);
    put(out, uint32_t(size * 2), 4);
    put(out, 1, 2);
    put(out, 32, 2);
    out.append(24, '\0');  // no compression, size and resolution left to the reader, no palette
    std::vector<uint8_t> pixels = draw(size);
    out.append(pixels.begin(), pixels.end());
    int mask_row = ((size + 31) / 32) * 4;
    out.append(size_t(mask_row * size), '\0');
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: draw-icon OUTPUT.ico\n");
        return 1;
    }
    const int sizes[] = {32, 48};
    std::string directory, images;
    put(directory, 0, 2);
    put(directory, 1, 2);  // an icon, not a cursor
    put(directory, 2, 2);
    uint32_t offset = 6 + 16 * 2;
    for (int size : sizes) {
        std::string bytes = image(size);
        directory += char(size);
        directory += char(size);
        put(directory, 0, 2);  // no palette, reserved
        put(directory, 1, 2);  // planes
        put(directory, 32, 2);
        put(directory, uint32_t(bytes.size()), 4);
        put(directory, offset, 4);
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
