// The stub file's icon as the shell finds it: the cask of draw-icon, at the sizes the shell
// asks for, read by Windows from the PNG images in the file.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tests/e2e/installer_test.h"
#include "ui/cask_picture.h"

namespace {

constexpr uint32_t BACKGROUND = 0x2060A0;

int channel(uint32_t rgb, int shift) { return int(rgb >> shift & 0xFF); }

// The icon drawn over BACKGROUND, as 0xRRGGBB.
std::vector<uint32_t> shown(HICON icon, int size) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB};
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    auto* pixels = static_cast<uint32_t*>(bits);
    std::fill(pixels, pixels + size * size, BACKGROUND);
    DrawIconEx(memory, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    GdiFlush();
    std::vector<uint32_t> result(pixels, pixels + size * size);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    for (uint32_t& pixel : result) pixel &= 0xFFFFFF;
    return result;
}

// The picture draw-icon made, blended over BACKGROUND.
std::vector<uint32_t> expected(int size) {
    std::vector<uint8_t> rgba = draw_cask(size);
    std::vector<uint32_t> result;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        int alpha = rgba[i + 3];
        uint32_t pixel = 0;
        for (int c = 0; c < 3; ++c) {
            int shift = 16 - 8 * c;
            pixel |= uint32_t((rgba[i + c] * alpha + channel(BACKGROUND, shift) * (255 - alpha) + 127) / 255) << shift;
        }
        result.push_back(pixel);
    }
    return result;
}

TEST(StubIconTest, TheShellFindsOneIconInTheStub) {
    EXPECT_EQ(ExtractIconExA(stub_path().c_str(), -1, nullptr, nullptr, 0), 1u);
    HICON large = nullptr, small = nullptr;
    ASSERT_EQ(ExtractIconExA(stub_path().c_str(), 0, &large, &small, 1), 2u);
    EXPECT_NE(large, nullptr);
    EXPECT_NE(small, nullptr);
    DestroyIcon(large);
    DestroyIcon(small);
}

class StubIconSizeTest : public testing::TestWithParam<int> {};

TEST_P(StubIconSizeTest, ShowsTheCaskPixelForPixel) {
    const int size = GetParam();
    HMODULE stub =
        LoadLibraryExA(stub_path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(stub, nullptr);
    auto icon = static_cast<HICON>(LoadImageA(stub, "A", IMAGE_ICON, size, size, 0));
    ASSERT_NE(icon, nullptr);
    std::vector<uint32_t> seen = shown(icon, size), drawn = expected(size);
    DestroyIcon(icon);
    FreeLibrary(stub);

    // Blending may round a step either way.
    int differing = 0;
    for (size_t i = 0; i < seen.size(); ++i)
        for (int shift : {0, 8, 16}) differing += std::abs(channel(seen[i], shift) - channel(drawn[i], shift)) > 2;
    EXPECT_EQ(differing, 0);
    // The picture is there, not a blank: the background at the corner, brown wood in the middle.
    EXPECT_EQ(seen[0], BACKGROUND);
    uint32_t middle = seen[size_t(size / 2) * size + size / 2];
    EXPECT_GT(channel(middle, 16), channel(middle, 8));
    EXPECT_GT(channel(middle, 8), channel(middle, 0));
}

INSTANTIATE_TEST_SUITE_P(ShellSizes, StubIconSizeTest, testing::Values(32, 48));

}  // namespace
