#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/TextureDecompression.h"
#include "Runtime/Image/TextureFormat.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <algorithm>
#include <string>
#include <vector>

namespace
{
bool Printed(const LogCapture& capture, const std::string& text)
{
    return capture.Text().find(text) != std::string::npos;
}
} // namespace

TEST(TextureFormat, ImageSizesCountWholeBlocks)
{
    struct Case
    {
        int32_t width, height, format;
        uint64_t bytes;
    };
    const Case cases[] = {
        {3, 5, kTexFormatRGB24, 45},          {2, 2, kTexFormatARGBFloat, 64},   {1, 1, kTexFormatDXT1, 8},
        {5, 4, kTexFormatDXT5, 32},           {8, 8, kTexFormatPVRTC_2BPP_RGB, 32},  {8, 8, kTexFormatPVRTC_4BPP_RGB, 32},
        {13, 13, kTexFormatASTC_12x12_RGBA, 64}, {4, 4, 99, 0},                  {0, 4, kTexFormatRGBA32, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetTextureFormatImageSize(c.width, c.height, c.format), c.bytes) << c.format;
    // No width and height wrap the size.
    EXPECT_EQ(GetTextureFormatImageSize(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                                        kTexFormatRGBAFloat),
              std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(GetTextureFormatMinBlockSize(kTexFormatPVRTC_2BPP_RGBA), 16);
    EXPECT_EQ(GetTextureFormatMinBlockSize(kTexFormatPVRTC_4BPP_RGBA), 8);
    EXPECT_EQ(GetTextureFormatMinBlockSize(kTexFormatETC2_RGB8), 4);
    EXPECT_EQ(GetTextureFormatMinBlockSize(kTexFormatAlpha8), 1);
}

TEST(ImageBuffer, ConvertsTheUploadFallbackPairs)
{
    struct Case
    {
        int32_t from, to;
        std::vector<uint8_t> source, expected;
    };
    const auto floats = [](std::initializer_list<float> values) {
        std::vector<uint8_t> bytes(values.size() * 4);
        std::memcpy(bytes.data(), values.begin(), bytes.size());
        return bytes;
    };
    const Case cases[] = {
        {kTexFormatARGB32, kTexFormatRGBA32, {40, 10, 20, 30}, {10, 20, 30, 40}},
        {kTexFormatBGRA32, kTexFormatRGBA32, {30, 20, 10, 40}, {10, 20, 30, 40}},
        {kTexFormatBGR24, kTexFormatRGB24, {30, 20, 10}, {10, 20, 30}},
        {kTexFormatAlpha8, kTexFormatRGBA32, {77}, {0, 0, 0, 77}},
        // A 0xF, R 0x1, G 0x2, B 0x3 becomes R, G, B, A in the nibbles.
        {kTexFormatARGB4444, kTexFormatRGBA4444, {0x23, 0xF1}, {0x3F, 0x12}},
        {kTexFormatARGBFloat, kTexFormatRGBAFloat, floats({0.5f, 1.0f, 2.0f, 3.0f}), floats({1.0f, 2.0f, 3.0f, 0.5f})},
        {kTexFormatARGBFloat, kTexFormatRGBA32, floats({0.5f, 1.0f, -1.0f, 2.0f}), {255, 0, 255, 128}},
        {kTexFormatRGBA32, kTexFormatRGBAHalf, {255, 0, 0, 255}, {0x00, 0x3C, 0, 0, 0, 0, 0x00, 0x3C}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> source = c.source;
        std::vector<uint8_t> destination(c.expected.size(), 0xEE);
        ImageBuffer from(c.from, 1, 1, int32_t(source.size()), source.data());
        ImageBuffer to(c.to, 1, 1, int32_t(destination.size()), destination.data());
        to.CopyFrom(from, 0);
        EXPECT_EQ(destination, c.expected) << c.from << " -> " << c.to;
    }
}

TEST(ImageBuffer, CopiesOnlyWhatBothImagesHold)
{
    std::vector<uint8_t> source(3 * 2 * 4, 9);
    std::vector<uint8_t> destination(2 * 3 * 4, 0);
    ImageBuffer from(kTexFormatRGBA32, 3, 2, 12, source.data());
    ImageBuffer to(kTexFormatRGBA32, 2, 3, 8, destination.data());
    to.CopyFrom(from, 0);
    EXPECT_EQ(std::count(destination.begin(), destination.end(), 9), 2 * 2 * 4);
    // Block formats have no pixels to convert.
    ImageBuffer block(kTexFormatDXT1, 4, 4, 8, source.data());
    to.CopyFrom(block, 0);
    EXPECT_EQ(std::count(destination.begin(), destination.end(), 9), 2 * 2 * 4);
}

TEST(TextureDecompression, DecodesDXTBlocksAsRGBA)
{
    // Colour 0 pure red (0xF800), colour 1 pure blue (0x001F); every index 0 except pixel 1 (1)
    // and pixel 2 (3: two thirds of the way to blue in the four-colour mode).
    const uint8_t colour[8] = {0x00, 0xF8, 0x1F, 0x00, 0x34, 0x00, 0x00, 0x00};
    std::vector<uint8_t> pixels(16 * 4, 0);
    ASSERT_TRUE(DecompressTextureImage(kTexFormatDXT1, 4, 4, colour, sizeof(colour), 4, 4, pixels.data()));
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 12),
              (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255, 85, 0, 170, 255}));

    // DXT5: alpha 0 = 200, 1 = 100, all indices 1; the colour block as above.
    uint8_t dxt5[16] = {200, 100, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24};
    std::memcpy(dxt5 + 8, colour, 8);
    ASSERT_TRUE(DecompressTextureImage(kTexFormatDXT5, 4, 4, dxt5, sizeof(dxt5), 4, 4, pixels.data()));
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 100}));

    // A 2 x 2 image writes only its pixels; other formats have no decoder here.
    std::vector<uint8_t> small(2 * 2 * 4 + 4, 0xEE);
    ASSERT_TRUE(DecompressTextureImage(kTexFormatDXT1, 2, 2, colour, sizeof(colour), 2, 2, small.data()));
    EXPECT_EQ(small[16], 0xEE);
    EXPECT_FALSE(DecompressTextureImage(kTexFormatEAC_R11, 4, 4, colour, sizeof(colour), 4, 4, pixels.data()));
}

TEST(TextureDecompression, WarnsPerFamilyForUnsupportedBlockFormats)
{
    GraphicsCapabilities saved = GetGraphicsCaps();
    GetGraphicsCaps().textureFormatSupport[kTexFormatDXT5] = false;
    GetGraphicsCaps().textureFormatSupport[kTexFormatETC1_RGB8] = true;
    EXPECT_TRUE(TextureFormatNeedsDecompression(kTexFormatDXT5));
    EXPECT_FALSE(TextureFormatNeedsDecompression(kTexFormatETC1_RGB8));
    EXPECT_FALSE(TextureFormatNeedsDecompression(kTexFormatRGBA32));
    GetGraphicsCaps() = saved;

    LogCapture capture;
    WarnTextureFormatDecompressed(kTexFormatDXT3);
    WarnTextureFormatDecompressed(kTexFormatDXT5Crunched);
    WarnTextureFormatDecompressed(60);
    EXPECT_TRUE(Printed(capture, "WARNING: DXT texture format is not supported, decompressing texture\n"));
    EXPECT_TRUE(Printed(capture, "WARNING: Crunch texture format is not supported, decompressing texture\n"));
    EXPECT_TRUE(Printed(capture, "WARNING: Compressed texture format (60) is not supported, decompressing texture\n"));
}
