/*
 * Reads icon pictures from .ico and PNG files, or from a program's own icon resources, and turns a
 * list of pictures back into numbered RT_ICON resources plus one icon group. describe_picture is
 * the common check: it reads a picture's own header (a PNG's IHDR or a DIB's BITMAPINFOHEADER) and
 * fills in width, height, planes, bits and colours. read_ico compares those with the file's
 * directory, and icon_resources writes them into the group. read_icon_files spreads one byte
 * budget, MAX_ICON_BYTES, and the MAX_ICON_IMAGES count over all the files it is given. At the
 * first problem it throws a CommandError naming the file.
 */
#include "tools/caskerel/icon_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "package/little_endian.h"
#include "package/program_resources.h"
#include "tools/caskerel/command_error.h"

namespace {

// An .ico file and an icon group open alike: a zero, the type 1 (icons), the count of pictures;
// then a directory entry for each, 16 bytes in a file (ending with the picture's place in it),
// 14 in a group (ending with the number of its RT_ICON resource).
constexpr size_t ICON_HEADER_SIZE = 6;
constexpr size_t FILE_ENTRY_SIZE = 16;
constexpr size_t GROUP_ENTRY_SIZE = 14;
constexpr uint32_t ICON_TYPE = 1;

// The largest side a picture may have; a directory byte of 0 stands for it.
constexpr uint32_t MAX_ICON_SIDE = 256;
// The array also holds a trailing NUL, so its length of eight is given apart in
// PNG_SIGNATURE_SIZE.
constexpr char PNG_SIGNATURE[] = "\x89PNG\r\n\x1A\n";
constexpr size_t PNG_SIGNATURE_SIZE = 8;
// The signature, then the first chunk's length and type, which must be the 13 bytes of IHDR:
// width and height (u32 big-endian) first.
constexpr size_t PNG_HEADER_END = PNG_SIGNATURE_SIZE + 8 + 13;
// BITMAPINFOHEADER, the least header a DIB in an icon has; its height counts both masks.
constexpr uint32_t DIB_HEADER_SIZE = 40;
// BI_RGB in the header's compression field; compressed bitmaps are refused.
constexpr uint32_t DIB_UNCOMPRESSED = 0;

// These read without bounds checks, so each caller first makes sure that `at` plus the width lies
// inside `bytes`.
uint32_t u16(const std::string& bytes, size_t at) {
    return load_little_endian(reinterpret_cast<const unsigned char*>(bytes.data()) + at, 2);
}
uint32_t u32(const std::string& bytes, size_t at) {
    return load_little_endian(reinterpret_cast<const unsigned char*>(bytes.data()) + at, 4);
}
// Used for the PNG header's fields, which are big-endian, unlike the icon structures.
uint32_t big_endian_u32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// compare clamps the length to the string, so data shorter than eight bytes compares unequal
// instead of being read past its end.
bool is_png(const std::string& bytes) { return bytes.compare(0, PNG_SIGNATURE_SIZE, PNG_SIGNATURE) == 0; }

// A DIB's rows are padded to four bytes.
uint64_t row_bytes(uint64_t width, uint64_t bits) { return (width * bits + 31) / 32 * 4; }

// Fills in the picture's size, planes, bits and colours from its own bytes; what is wrong with
// them, or nothing.
std::optional<std::string> describe_picture(IconImage& image) {
    const std::string& data = image.data;
    uint64_t width, height;
    if (is_png(data)) {
        // 13 is IHDR's fixed data length; checking that the size is at least 29 (8 + 8 + 13) also
        // covers the width and height read next.
        if (data.size() < PNG_HEADER_END || big_endian_u32(data, PNG_SIGNATURE_SIZE) != 13 ||
            data.compare(PNG_SIGNATURE_SIZE + 4, 4, "IHDR") != 0)
            return "a PNG picture without its header (IHDR)";
        width = big_endian_u32(data, PNG_SIGNATURE_SIZE + 8);
        height = big_endian_u32(data, PNG_SIGNATURE_SIZE + 12);
        // A PNG is listed as one plane of 32 bits with no palette, whatever its IHDR says.
        image.planes = 1;
        image.bit_count = 32;
        image.color_count = 0;
    } else {
        // The first u32 is the header's own size: at least 40 and within the data, so the fixed
        // fields read below, up to offset 36, lie inside it.
        if (data.size() < DIB_HEADER_SIZE || u32(data, 0) < DIB_HEADER_SIZE || u32(data, 0) > data.size())
            return "neither a PNG picture nor a bitmap (DIB) with its header";
        uint32_t header_size = u32(data, 0), bits = u16(data, 14), colors_used = u32(data, 32);
        int32_t signed_height = int32_t(u32(data, 8));
        width = u32(data, 4);
        // The stored height covers the colour bitmap and the mask stacked, so a header of 32 x 64
        // is a 32 x 32 picture. A height of zero or below gives 0, which the size check at the end
        // refuses.
        height = signed_height > 0 ? uint64_t(signed_height) / 2 : 0;
        // biClrUsed may not exceed what the bit depth can index: at 4 bits, more than 16 is
        // refused.
        if (u16(data, 12) != 1 || u32(data, 16) != DIB_UNCOMPRESSED || signed_height % 2 != 0 ||
            (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) ||
            (bits <= 8 && colors_used > (1u << bits)))
            return "a bitmap that is not an icon's: one plane of 1, 4, 8, 16, 24 or 32 bits a pixel, uncompressed, "
                   "with its mask";
        // Palette entries are biClrUsed, or all 2^bits when it is 0, and there are none above 8
        // bits: at 8 bits with biClrUsed 0 that is 256 entries of 4 bytes.
        uint64_t colors = bits <= 8 ? (colors_used ? colors_used : 1u << bits) : 0;
        // Runs only for sides in range, which keeps the products small; other sides are reported
        // by the check below. For 32 x 32 at 32 bits: 40 + (128 + 4) * 32 = 4264 bytes are needed.
        if (width >= 1 && width <= MAX_ICON_SIDE && height >= 1 && height <= MAX_ICON_SIDE &&
            header_size + colors * 4 + (row_bytes(width, bits) + row_bytes(width, 1)) * height > data.size())
            return "a bitmap that is cut short";
        image.planes = 1;
        image.bit_count = uint16_t(bits);
        // The directory's colour count is one byte, so it is set only below 8 bits (2 or 16); 8
        // bits and more store 0.
        image.color_count = bits < 8 ? uint8_t(1u << bits) : 0;
    }
    if (width < 1 || width > MAX_ICON_SIDE || height < 1 || height > MAX_ICON_SIDE)
        return std::to_string(width) + " x " + std::to_string(height) + " pixels; an icon's pictures have 1 to " +
               std::to_string(MAX_ICON_SIDE);
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    return std::nullopt;
}

// A directory gives 256 pixels as 0.
uint32_t side_from_directory(uint32_t byte) { return byte == 0 ? MAX_ICON_SIDE : byte; }

// The file's bytes, when they are at most `room`.
std::string read_icon_file(const std::filesystem::path& path, uintmax_t room) {
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(path, error);
    std::ifstream in(path, std::ios::binary);
    if (error || !in) throw CommandError(EXIT_BAD_DATA, path.string(), std::string("cannot read: ") + strerror(errno));
    std::string bytes;
    // The size is checked before reading, so a file too large is never read in. The check is made
    // again on what was read, because the file may have grown since file_size.
    if (size <= room) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // room is what the earlier files left of a budget shared by all of them, so the message speaks
    // of the icon files together.
    if (size > room || bytes.size() > room)
        throw CommandError(EXIT_BAD_DATA, path.string(),
                           "the icon files are more than the " + std::to_string(MAX_ICON_BYTES) +
                               " bytes an icon may take");
    return bytes;
}

// The pictures of an .ico file, each checked against its directory entry.
std::vector<IconImage> read_ico(const std::string& bytes, const std::string& where) {
    // The caller has checked that the six-byte header is there. With 3 pictures the directory
    // needs 6 + 3 * 16 = 54 bytes.
    size_t count = u16(bytes, 4);
    if (count == 0 || bytes.size() < ICON_HEADER_SIZE + count * FILE_ENTRY_SIZE)
        throw CommandError(EXIT_BAD_DATA, where, "the icon's directory is empty or cut short");
    std::vector<IconImage> images;
    for (size_t i = 0; i < count; ++i) {
        size_t entry = ICON_HEADER_SIZE + i * FILE_ENTRY_SIZE;
        std::string picture = "picture " + std::to_string(i + 1) + " of " + std::to_string(count);
        // Offsets 8 and 12 of a file entry give the picture's byte size and its place in the file.
        uint32_t size = u32(bytes, entry + 8), position = u32(bytes, entry + 12);
        // size is compared with what lies after position, once position is known to be within the
        // file, so size + position is never computed and cannot overflow.
        if (size == 0 || position > bytes.size() || size > bytes.size() - position)
            throw CommandError(EXIT_BAD_DATA, where, picture + " lies beyond the end of the file");
        IconImage image;
        image.data = bytes.substr(position, size);
        if (std::optional<std::string> problem = describe_picture(image))
            throw CommandError(EXIT_BAD_DATA, where, picture + " is " + *problem);
        // Bytes 0 and 1 of an entry give width and height, 0 meaning 256; they must agree with the
        // picture's own header.
        uint32_t listed_width = side_from_directory(static_cast<unsigned char>(bytes[entry]));
        uint32_t listed_height = side_from_directory(static_cast<unsigned char>(bytes[entry + 1]));
        if (listed_width != image.width || listed_height != image.height)
            throw CommandError(EXIT_BAD_DATA, where,
                               picture + " is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                                   " pixels, but the directory says " + std::to_string(listed_width) + " x " +
                                   std::to_string(listed_height));
        images.push_back(std::move(image));
    }
    return images;
}

}  // namespace

std::vector<IconImage> read_icon_files(const std::vector<std::filesystem::path>& paths) {
    std::vector<IconImage> images;
    // Each file may use only what the earlier files left of this budget.
    uintmax_t room = MAX_ICON_BYTES;
    for (const std::filesystem::path& path : paths) {
        std::string bytes = read_icon_file(path, room);
        room -= bytes.size();
        std::vector<IconImage> found;
        // A PNG file is a single picture; an .ico file begins with a reserved 0 and the type 1.
        if (is_png(bytes)) {
            IconImage image;
            image.data = std::move(bytes);
            if (std::optional<std::string> problem = describe_picture(image))
                throw CommandError(EXIT_BAD_DATA, path.string(), "the picture is " + *problem);
            found.push_back(std::move(image));
        } else if (bytes.size() >= ICON_HEADER_SIZE && u16(bytes, 0) == 0 && u16(bytes, 2) == ICON_TYPE) {
            found = read_ico(bytes, path.string());
        } else {
            throw CommandError(EXIT_BAD_DATA, path.string(), "neither an icon (.ico) nor a PNG picture");
        }
        // Checked once each file's pictures are read, so the error names the file that went past
        // the limit.
        if (images.size() + found.size() > MAX_ICON_IMAGES)
            throw CommandError(EXIT_BAD_DATA, path.string(),
                               "more than the " + std::to_string(MAX_ICON_IMAGES) + " pictures an icon may have");
        for (IconImage& image : found) images.push_back(std::move(image));
    }
    return images;
}

std::vector<IconImage> icon_of_program(const std::vector<Resource>& resources, const std::string& path) {
    // A program without an icon group yields an empty list rather than an error.
    const Resource* group = find_resource(resources, resource_number(RESOURCE_ICON_GROUP));
    if (!group) return {};
    const std::string& bytes = group->data;
    // A group shorter than its header reads as a count of 0, so it is reported as damaged, as is
    // one that lists more than MAX_ICON_IMAGES pictures.
    size_t count = bytes.size() >= ICON_HEADER_SIZE ? u16(bytes, 4) : 0;
    if (count == 0 || count > MAX_ICON_IMAGES || bytes.size() < ICON_HEADER_SIZE + count * GROUP_ENTRY_SIZE)
        throw CommandError(EXIT_BAD_DATA, path, "its icon group is damaged");
    std::vector<IconImage> images;
    for (size_t i = 0; i < count; ++i) {
        // Offset 12 of a 14-byte group entry holds the number of the picture's RT_ICON resource.
        ResourceId number = resource_number(uint16_t(u16(bytes, ICON_HEADER_SIZE + i * GROUP_ENTRY_SIZE + 12)));
        const Resource* picture = find_resource(resources, resource_number(RESOURCE_ICON), number);
        IconImage image;
        if (picture) image.data = picture->data;
        // A missing picture and one that describe_picture refuses give the same error. The group
        // entry's own width, height and bits are not used; describe_picture fills them in from the
        // picture.
        if (!picture || describe_picture(image))
            throw CommandError(EXIT_BAD_DATA, path, "picture " + std::to_string(i + 1) + " of its icon is damaged");
        images.push_back(std::move(image));
    }
    return images;
}

// Numbers the pictures 1, 2, ... in order as RT_ICON resources and adds the group last. The images
// are taken as describe_picture filled them in.
std::vector<Resource> icon_resources(const std::vector<IconImage>& images, const std::u16string& group_name) {
    std::vector<Resource> resources;
    // Zero-filled, so the reserved first u16 of the header and byte 3 of each entry stay 0.
    std::string group(ICON_HEADER_SIZE + images.size() * GROUP_ENTRY_SIZE, '\0');
    auto* out = reinterpret_cast<unsigned char*>(group.data());
    store_little_endian(ICON_TYPE, out + 2, 2);
    store_little_endian(uint32_t(images.size()), out + 4, 2);
    for (size_t i = 0; i < images.size(); ++i) {
        const IconImage& image = images[i];
        uint16_t number = uint16_t(i + 1);
        unsigned char* entry = out + ICON_HEADER_SIZE + i * GROUP_ENTRY_SIZE;
        // A side of 256 becomes 0 in the byte, which is how a directory gives 256 pixels;
        // side_from_directory reads it back.
        entry[0] = uint8_t(image.width);  // 256 as 0
        entry[1] = uint8_t(image.height);
        entry[2] = image.color_count;
        store_little_endian(image.planes, entry + 4, 2);
        store_little_endian(image.bit_count, entry + 6, 2);
        // The entry ends with the picture's RT_ICON number, the one icon_of_program looks up.
        store_little_endian(uint32_t(image.data.size()), entry + 8, 4);
        store_little_endian(number, entry + 12, 2);
        resources.push_back({resource_number(RESOURCE_ICON), resource_number(number), RESOURCE_LANGUAGE, image.data});
    }
    // The group is named by group_name rather than numbered, and it follows its pictures.
    resources.push_back({resource_number(RESOURCE_ICON_GROUP), {group_name, 0}, RESOURCE_LANGUAGE, group});
    return resources;
}
