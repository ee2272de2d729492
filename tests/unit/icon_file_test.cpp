// The publisher's icon files as caskerel build reads them: .ico files with bitmap and PNG
// pictures, PNG files, and what it refuses in them, at its limits.
#include <gtest/gtest.h>

#include "tests/support/installer_file.h"
#include "tests/unit/cli_support.h"
#include "tools/caskerel/command_error.h"
#include "tools/caskerel/icon_file.h"
#include "tools/caskerel/program_image.h"

namespace {

// Writes the low byte first, and char keeps the low eight bits of each shift. For example,
// little_endian(40, 4) gives 28 00 00 00 in hex.
std::string little_endian(uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i));
    return out;
}

// Four bytes, high byte first, as PNG stores its numbers.
std::string big_endian(uint32_t value) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out += char(value >> shift);
    return out;
}

// The start of a PNG file, all that caskerel reads of one: signature and header chunk.
std::string png(uint32_t width, uint32_t height) {
    // The IHDR data is 13 bytes: width, height, bit depth 8, colour type 6 and three zero bytes.
    // Then come a zero CRC, an IEND chunk of length 0 and another zero CRC, which makes 45 bytes
    // in all. The cases below accept these zero CRCs.
    return std::string("\x89PNG\r\n\x1A\n", 8) + big_endian(13) + "IHDR" + big_endian(width) + big_endian(height) +
           std::string("\x08\x06\0\0\0", 5) + big_endian(0) + big_endian(0) + "IEND" + big_endian(0);
}

// A bitmap as an icon holds it: its header (the height counting both masks), the colours, the
// picture and the mask, each row padded to four bytes.
std::string dib(uint32_t side, uint16_t bits, uint32_t compression = 0) {
    // A 40-byte BITMAPINFOHEADER: size, width, height of twice the side, one plane, the bit count
    // and the compression. The remaining 20 bytes are zero.
    std::string header = little_endian(40, 4) + little_endian(side, 4) + little_endian(2 * side, 4) +
                         little_endian(1, 2) + little_endian(bits, 2) + little_endian(compression, 4) +
                         std::string(20, '\0');
    // Only 1, 4 and 8 bits a pixel carry a colour table, of 2^bits four-byte entries: 4 bits gives
    // 16 colours, or 64 bytes.
    size_t colors = bits <= 8 ? size_t(1) << bits : 0;
    // Each row holds the picture, rounded up to 32 bits, plus the one-bit mask, also rounded up.
    // For side 16 at 32 bits that is 64 + 4 = 68 bytes a row, 1088 in all. BitmapCutShort keeps 40
    // + 1024 bytes and so drops the 64 mask bytes.
    size_t rows = (side * bits + 31) / 32 * 4 + (side + 31) / 32 * 4;
    return header + std::string(colors * 4 + rows * side, '\x5A');
}

struct Picture {
    uint32_t listed_side;  // as the directory gives it, 0 for 256
    std::string data;
};

std::string ico(const std::vector<Picture>& pictures) {
    // The icon directory header: reserved 0, type 1 for an icon, and the number of entries.
    std::string directory = little_endian(0, 2) + little_endian(1, 2) + little_endian(uint32_t(pictures.size()), 2);
    std::string data;
    // The first picture follows the directory: 6 bytes of header plus 16 for each entry.
    uint32_t offset = uint32_t(6 + 16 * pictures.size());
    for (const Picture& picture : pictures) {
        // Width and height both take listed_side, then colour count and reserved are 0, planes 1
        // and bit count 32. Expected bit counts such as 4 follow the bitmap rather than this 32,
        // so caskerel takes them from the picture.
        directory += std::string(2, char(picture.listed_side)) + std::string(2, '\0') + little_endian(1, 2) +
                     little_endian(32, 2) + little_endian(uint32_t(picture.data.size()), 4) + little_endian(offset, 4);
        offset += uint32_t(picture.data.size());
        data += picture.data;
    }
    return directory + data;
}

struct Seen {
    uint32_t width, height;
    uint16_t bit_count;
    // The cases show 16 for 4 bits and 2 for 1 bit, but 0 for 8 and 32 bits: 256 colours do not
    // fit in a byte.
    uint8_t color_count;
    bool operator==(const Seen&) const = default;
};

struct IconCase {
    const char* name;
    std::vector<std::string> files;
    std::vector<Seen> pictures;  // when they are taken
    std::string problem;         // when they are not: "FILE_INDEX: what"
};

void PrintTo(const IconCase& c, std::ostream* out) { *out << c.name; }

std::vector<std::string> many(size_t count, const std::string& file) { return std::vector<std::string>(count, file); }

// A problem begins with the index of the file it blames. MorePicturesThanAllowed has 33 files, so
// index 32 gets the error. In MoreBytesThanAllowed the second file alone is MAX_ICON_BYTES, and
// the 45-byte first file pushes the total over.
const IconCase CASES[] = {
    {"PngFile", {png(48, 48)}, {{48, 48, 32, 0}}, ""},
    {"IcoOfBitmapAndPng",
     {ico({{16, dib(16, 32)}, {0, png(256, 256)}, {32, dib(32, 4)}, {24, dib(24, 8)}})},
     {{16, 16, 32, 0}, {256, 256, 32, 0}, {32, 32, 4, 16}, {24, 24, 8, 0}},
     ""},
    {"IcoAndPngs", {ico({{16, dib(16, 1)}}), png(1, 1), png(32, 20)}, {{16, 16, 1, 2}, {1, 1, 32, 0}, {32, 20, 32, 0}}, ""},
    {"AsManyPicturesAsAllowed", many(MAX_ICON_IMAGES, png(16, 16)), std::vector<Seen>(MAX_ICON_IMAGES, {16, 16, 32, 0}), ""},
    {"AsManyBytesAsAllowed", {png(16, 16) + std::string(MAX_ICON_BYTES - png(16, 16).size(), '\0')}, {{16, 16, 32, 0}}, ""},
    {"TextFile", {"just text"}, {}, "0: neither an icon (.ico) nor a PNG picture"},
    {"EmptyFile", {""}, {}, "0: neither an icon (.ico) nor a PNG picture"},
    {"IcoWithoutPictures", {ico({})}, {}, "0: the icon's directory is empty or cut short"},
    {"IcoDirectoryCutShort", {ico({{16, dib(16, 32)}}).substr(0, 20)}, {}, "0: the icon's directory is empty or cut short"},
    {"PictureBeyondTheEnd", {ico({{16, dib(16, 32)}}).substr(0, 30)}, {}, "0: picture 1 of 1 lies beyond the end of the file"},
    {"BitmapCutShort",
     {ico({{16, dib(16, 32).substr(0, 40 + 16 * 16 * 4)}})},  // the mask is missing
     {},
     "0: picture 1 of 1 is a bitmap that is cut short"},
    {"CompressedBitmap",
     {ico({{16, dib(16, 8, 1)}})},
     {},
     "0: picture 1 of 1 is a bitmap that is not an icon's: one plane of 1, 4, 8, 16, 24 or 32 bits a pixel, "
     "uncompressed, with its mask"},
    {"SizeUnlikeTheDirectory",
     {ico({{32, dib(16, 32)}})},
     {},
     "0: picture 1 of 1 is 16 x 16 pixels, but the directory says 32 x 32"},
    {"PngTooLarge", {png(300, 300)}, {}, "0: the picture is 300 x 300 pixels; an icon's pictures have 1 to 256"},
    {"PngOfNoPixels", {png(0, 16)}, {}, "0: the picture is 0 x 16 pixels; an icon's pictures have 1 to 256"},
    {"PngWithoutHeader", {std::string("\x89PNG\r\n\x1A\n", 8) + "junk"}, {}, "0: the picture is a PNG picture without its header (IHDR)"},
    {"MorePicturesThanAllowed",
     many(MAX_ICON_IMAGES + 1, png(16, 16)),
     {},
     std::to_string(MAX_ICON_IMAGES) + ": more than the 32 pictures an icon may have"},
    {"MoreBytesThanAllowed",
     {png(16, 16), png(16, 16) + std::string(MAX_ICON_BYTES - png(16, 16).size(), '\0')},
     {},
     "1: the icon files are more than the 1048576 bytes an icon may take"},
};

class IconFileTest : public testing::TestWithParam<IconCase> {
protected:
    TempDir dir;
};

TEST_P(IconFileTest, ReadsOrRefuses) {
    const IconCase& c = GetParam();
    std::vector<std::filesystem::path> paths;
    for (size_t i = 0; i < c.files.size(); ++i) {
        // The files are named icon0, icon1 and so on, with no extension, so caskerel must
        // recognise each one by its content.
        paths.push_back(dir / ("icon" + std::to_string(i)));
        write_file(paths.back(), c.files[i]);
    }
    try {
        std::vector<IconImage> images = read_icon_files(paths);
        std::vector<Seen> seen;
        for (const IconImage& image : images) seen.push_back({image.width, image.height, image.bit_count, image.color_count});
        // Reaching this line when a problem was expected fails the case.
        EXPECT_EQ(c.problem, "");
        EXPECT_EQ(seen, c.pictures);
    } catch (const CommandError& error) {
        size_t colon = c.problem.find(": ");
        // A case meant to be read that threw instead has no ": " in its empty problem, so it fails
        // here and shows the error.
        ASSERT_NE(colon, std::string::npos) << error.problems()[0].what;
        // The first problem's location must be the path of the file at the index the case names.
        EXPECT_EQ(error.problems()[0].where, paths[std::stoul(c.problem.substr(0, colon))].string());
        EXPECT_EQ(error.problems()[0].what, c.problem.substr(colon + 2));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, IconFileTest, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<IconCase>& info) { return info.param.name; });

TEST(IconFile, RefusesAMissingFile) {
    TempDir dir;
    // A file that cannot be read is refused with the same exception as one with bad content.
    EXPECT_THROW(read_icon_files({dir / "missing.ico"}), CommandError);
}

// The stub's own icon, the cask, taken for a product that names none, and written back alike.
TEST(IconOfProgram, IsTheCaskOfTheStub) {
    std::vector<Resource> resources = ProgramImage(stub_path(), read_file(stub_path())).resources();
    // The stub's icon group yields two pictures: the first 32 pixels wide, the second 48 high.
    std::vector<IconImage> cask = icon_of_program(resources, stub_path());
    ASSERT_EQ(cask.size(), 2u);
    EXPECT_EQ(cask[0].width, 32u);
    EXPECT_EQ(cask[1].height, 48u);
    // Windows resource type 3 holds single icon pictures and type 14 holds icon groups. The first
    // picture is the stub's type-3 resource number 1, byte for byte.
    EXPECT_EQ(cask[0].data, find_resource(resources, resource_number(3), resource_number(1))->data);

    std::vector<IconImage> again = icon_of_program(icon_resources(cask, u"A"), "again");
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].data, cask[1].data);
    // Index 2 is the group resource, which follows the two pictures it lists. It must match the
    // stub's group byte for byte.
    EXPECT_EQ(icon_resources(again, u"A")[2].data, find_resource(resources, resource_number(14))->data)
        << "the group written is not the one windres wrote";
}

TEST(IconOfProgram, RefusesAGroupThatNamesAMissingPicture) {
    std::vector<Resource> resources = icon_resources({IconImage{16, 16, 0, 1, 32, png(16, 16)}}, u"A");
    // Removing the first resource drops the only picture and leaves a group that names it.
    resources.erase(resources.begin());
    EXPECT_THROW(icon_of_program(resources, "stub.exe"), CommandError);
    // A program with no resources simply has no icon. That is an empty result, not an error.
    EXPECT_TRUE(icon_of_program({}, "stub.exe").empty());
}

}  // namespace
