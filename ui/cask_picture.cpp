/*
 * Renders the cask icon by supersampling a shape function. draw_cask visits every pixel, maps a 4
 * x 4 grid of sample points into the square from -1 to 1, and asks cask_at for each sample's
 * colour. It then averages the samples, weighted by alpha, into straight RGBA bytes. cask_at tests
 * the elliptical lid first, then the bulging body with its hoops and stave seams, and shades each
 * part by a light term that falls off to the right.
 */
#include "ui/cask_picture.h"

#include <algorithm>
#include <cmath>

namespace {

// The colour channels run from 0 to 255, while a runs from 0 to 1, as the constants and the final
// clamp use them.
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
    // This is an ellipse centred at (0, TOP), with half-axes equal to the top width (0.58 + 0.2 *
    // (1 - 0.7396), about 0.632) and 0.14; a value of 1 or less is inside it.
    double lid = (u * u) / (width * width) + (v - TOP) * (v - TOP) / (lid_height * lid_height);
    // The lid is tested before the body's vertical range, so its half above TOP still draws. Its
    // rim (lid > 0.7) gets a flat 0.7, and elsewhere u = 0.5 gives 1 - 0.15 * 1 = 0.85.
    if (lid <= 1) return shaded(LID, lid > 0.7 ? 0.7 : 1.0 - 0.15 * (u + 0.5) * (u + 0.5));
    if (v < TOP || v > BOTTOM) return CLEAR;
    double across = u / half_width(v);  // -1 at the left edge of the staves, 1 at the right
    if (std::abs(across) > 1) return CLEAR;
    double light = 0.72 + 0.38 * std::cos((across + 0.35) * 1.5);
    for (double hoop : {-0.52, 0.58})
        if (std::abs(v - hoop) < 0.075) return shaded(HOOP, light);
    // across * 3.5 spreads seven stave widths over -1 to 1, and the + 10.5 keeps fmod's argument
    // positive. At across = 0 the fraction is 0.5, the middle of a stave, while fractions near 0
    // or 1 become dark seams.
    double stave = std::abs(std::fmod(across * 3.5 + 10.5, 1.0) - 0.5);
    return shaded(WOOD, light * (stave > 0.44 ? 0.62 : 1.0));
}

}  // namespace

std::vector<uint8_t> draw_cask(int size) {
    std::vector<uint8_t> pixels;
    constexpr int SAMPLES = 4;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Colour sum = CLEAR;
            for (int sy = 0; sy < SAMPLES; ++sy)
                for (int sx = 0; sx < SAMPLES; ++sx) {
                    double u = ((x + (sx + 0.5) / SAMPLES) / size) * 2 - 1;
                    double v = ((y + (sy + 0.5) / SAMPLES) / size) * 2 - 1;
                    Colour c = cask_at(u, v);
                    // Colours are summed premultiplied, so transparent samples add nothing.
                    sum = {sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
                }
            double alpha = sum.a / (SAMPLES * SAMPLES);
            // Dividing by the summed alpha undoes the premultiplying. The clamp matters because
            // light reaches 1.10, and 8 of 16 opaque samples give alpha 0.5, stored as 128.
            auto channel = [&](double total) { return uint8_t(sum.a > 0 ? std::clamp(total / sum.a, 0.0, 255.0) : 0); };
            pixels.insert(pixels.end(), {channel(sum.r), channel(sum.g), channel(sum.b), uint8_t(alpha * 255 + 0.5)});
        }
    return pixels;
}
