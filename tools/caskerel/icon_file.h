// The product's icon: its pictures read from the publisher's .ico and PNG files, or from a
// program's resources, and written as the resources that give a program its icon.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/caskerel/resource_tree.h"

// One picture of an icon, as an .ico file's directory and an icon group describe it; `data` is a
// PNG file or a DIB (BITMAPINFOHEADER, colours, XOR and AND masks), as Windows reads either.
struct IconImage {
    uint32_t width = 0, height = 0;  // 1 to 256
    uint8_t color_count = 0;         // 0 from 256 colours up
    uint16_t planes = 1, bit_count = 0;
    std::string data;
};

// Limits on a publisher's icon files, together: an icon of every size Windows shows (16 to 256
// pixels, at 32 bits a pixel) takes under 400 KB as bitmaps and far less as PNG.
constexpr uintmax_t MAX_ICON_BYTES = 1024 * 1024;
constexpr size_t MAX_ICON_IMAGES = 32;

// The pictures of the files, in order: each an .ico file (every picture it holds) or a PNG
// file (one picture of its size), told apart by their first bytes, whatever their names.
// Throws a CommandError naming the file and what is wrong with it: unreadable, neither format,
// a picture that is cut short, that is not the size its directory says, or larger than 256
// pixels; or more than MAX_ICON_BYTES or MAX_ICON_IMAGES pictures in all.
std::vector<IconImage> read_icon_files(const std::vector<std::filesystem::path>& paths);

// The pictures of the first icon group among `resources` (the one the shell shows for the
// file), in its order; none when there is no group. Throws a CommandError naming `path` when
// the group is damaged or names a picture that is missing.
std::vector<IconImage> icon_of_program(const std::vector<Resource>& resources, const std::string& path);

// The icon group `group_name` (RT_GROUP_ICON) and its pictures (RT_ICON 1, 2, ...).
std::vector<Resource> icon_resources(const std::vector<IconImage>& images, const std::u16string& group_name);
