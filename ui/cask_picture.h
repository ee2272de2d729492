// The stub's icon, a cask, drawn at any size: what the native draw-icon writes into the icon
// file and what the Windows tests expect to see when the shell loads it.
#pragma once

#include <cstdint>
#include <vector>

// Red, green, blue and alpha (not premultiplied) for each pixel, rows from the top; 4 x 4
// samples a pixel.
std::vector<uint8_t> draw_cask(int size);
