/*
 * Pins down exact results for texture format arithmetic, format predicates, pixel conversion and
 * DXT decoding. Most tests walk a table of cases and stream the format or the dimensions into the
 * failure message, so a broken row can be found without a debugger. Size expectations are computed
 * by hand from each format's bit rate or block size, and image expectations are compared byte for
 * byte with small buffers that the test owns. The tests are independent of each other, apart from
 * the shared graphics capabilities, which the last one changes and puts back.
 */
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
// Searches the whole captured log, so neither the order of messages nor unrelated output around
// them matters.
bool Printed(const LogCapture& capture, const std::string& text)
{
    return capture.Text().find(text) != std::string::npos;
}
} // namespace

TEST(TextureFormat, ImageSizesFollowEachFamilysRule)
{
    struct Case
    {
        int32_t width, height, format;
        uint64_t bytes;
    };
    // The same 5 x 5 extent shows the two rules: DXT1 rounds up to 2 x 2 blocks of 8 bytes, 32 in
    // all, while ETC1 takes 25 pixels at 4 bits, 100 bits, rounded up to 13 bytes. PVRTC raises
    // small images to a minimum extent first: 4 x 4 counts as 8 x 8 at 4 bits or 16 x 8 at 2 bits,
    // 32 bytes either way.
    const Case cases[] = {
        // Whole 4 x 4 blocks.
        {5, 5, kTexFormatDXT1, 32}, {1, 1, kTexFormatDXT5, 16}, {5, 4, kTexFormatATC_RGBA, 32}, {6, 2, kTexFormatATC_RGB, 16},
        // Bit rate over a minimum extent, no padding to whole blocks.
        {5, 5, kTexFormatETC1_RGB8, 13}, {2, 2, kTexFormatETC1_RGB8, 8}, {5, 5, kTexFormatEAC_RG11, 25},
        {6, 6, kTexFormatETC2_RGBA8, 36}, {4, 4, kTexFormatPVRTC_4BPP_RGB, 32}, {4, 4, kTexFormatPVRTC_2BPP_RGBA, 32},
        {32, 32, kTexFormatPVRTC_2BPP_RGB, 256},
        // Whole ASTC blocks of each edge.
        {10, 10, kTexFormatASTC_6x6_RGBA, 64}, {13, 1, kTexFormatASTC_12x12_RGB, 32}, {5, 5, kTexFormatASTC_4x4_RGB, 64},
        // Pixels.
        {3, 2, kTexFormatRGB24, 18}, {7, 1, kTexFormatRGBAFloat, 112}, {3, 3, 21, 18}, {2, 1, kTexFormatRGBFloat, 24},
        // No size rule.
        {8, 8, 22, 0}, {8, 8, 60, 0}, {8, 8, 61, 0}, {8, 8, kTexFormatDXT1Crunched, 0}, {4, 4, 99, 0},
        {0, 4, kTexFormatRGBA32, 0}, {4, -1, kTexFormatDXT1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetTextureFormatImageSize(c.width, c.height, c.format), c.bytes)
            << c.width << " x " << c.height << " format " << c.format;
    EXPECT_EQ(GetTextureFormatRowBytes(5, kTexFormatRGBAHalf), 40u);
    // A block format has no row of single pixels, so its row size is 0 and callers cannot use it
    // as a pitch.
    EXPECT_EQ(GetTextureFormatRowBytes(8, kTexFormatDXT1), 0u);
}

// The 32-bit sums of the format rules wrap for large images; these stay exact or saturate.
TEST(TextureFormat, LargeSizesNeitherWrapNorOverflow)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr uint64_t kSaturated = std::numeric_limits<uint64_t>::max();
    // 2^28 pixels of 16 bytes make 2^32, the first value that 32 bits cannot hold; a wrapped sum
    // would give 0.
    EXPECT_EQ(GetTextureFormatImageSize(16384, 16384, kTexFormatRGBAFloat), uint64_t(1) << 32);
    // Fifteen levels from 16384 down to 1: 16 x (4^15 - 1) / 3 bytes.
    EXPECT_EQ(GetFullMipChainImageSize(16384, 16384, kTexFormatRGBAFloat), 5726623056u);
    EXPECT_EQ(GetTextureFormatImageSize(kMax, kMax, kTexFormatRGBAFloat), kSaturated);
    // At 8 bits a pixel the total is near 2^65 bits, past 64 bits, so the saturated value is
    // expected even though the byte count, near 2^62, would fit.
    EXPECT_EQ(GetTextureFormatImageSize(kMax, kMax, kTexFormatETC2_RGBA8), kSaturated);
    // Rounding up gives 2^29 blocks a side, so 2^58 blocks of 16 bytes. Adding 3 to the side
    // before dividing would overflow a signed 32-bit integer.
    EXPECT_EQ(GetTextureFormatImageSize(kMax, kMax, kTexFormatDXT5), uint64_t(1) << 62);
    EXPECT_EQ(GetTextureFormatImageSize(kMax, 1, kTexFormatDXT1), uint64_t(kMax / 4 + 1) * 8);
    // The first level is already saturated, so adding the second must not wrap the total back to a
    // small number.
    EXPECT_EQ(GetMipChainImageSize(kMax, kMax, kTexFormatRGBAFloat, 2), kSaturated);
    // A stored level count far past the chain adds its 1 x 1 levels without walking them.
    EXPECT_EQ(GetMipChainImageSize(2, 1, kTexFormatRGBA32, kMax), 8u + uint64_t(kMax - 1) * 4);
}

TEST(TextureFormat, MipChainsAndCounts)
{
    // Levels of 4, 2 and 1 pixels: 16 + 8 + 4 bytes. The height stays at 1 while the width halves.
    EXPECT_EQ(GetMipChainImageSize(4, 1, kTexFormatRGBA32, 3), 28u);
    EXPECT_EQ(GetMipChainImageSize(4, 1, kTexFormatRGBA32, 0), 0u);
    EXPECT_EQ(GetMipChainImageSize(0, 4, kTexFormatRGBA32, 3), 0u);
    // 8 x 8, 4 x 4, then two levels padded to a whole block each.
    EXPECT_EQ(GetMipChainImageSize(8, 8, kTexFormatDXT1, 4), 32u + 8u + 8u + 8u);
    EXPECT_EQ(GetFullMipChainImageSize(4, 2, kTexFormatAlpha8), 8u + 2u + 1u);

    struct Case
    {
        int32_t width, height, depth, levels;
    };
    // The count is the bit length of the largest dimension, depth included: 300 needs 9 bits and
    // 64 needs 7. Zero extents have no levels, and -1 counts as the unsigned pattern with all 32
    // bits set.
    const Case cases[] = {
        {1, 1, 1, 1}, {256, 256, 1, 9}, {300, 20, 1, 9}, {0, 0, 0, 0}, {1, 1024, 1, 11},
        {65536, 1, 1, 17}, {4, 4, 64, 7}, {-1, 1, 1, 32},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateMipMapCount(c.width, c.height, c.depth), c.levels)
            << c.width << " x " << c.height << " x " << c.depth;
}

TEST(TextureFormat, TableValuesAndPredicates)
{
    struct Case
    {
        int32_t format;
        int32_t bytesPerPixel, minBlock, block;
        bool valid, alpha;
    };
    // The columns are independent: a format can be valid with no bytes per pixel, as block formats
    // are, or have a pixel size and still not be valid, as RGBFloat does. ASTC reports 1 for both
    // block columns because its edge comes from a separate function, checked below.
    const Case cases[] = {
        {0, 0, 1, 1, false, false},
        {kTexFormatAlpha8, 1, 1, 1, true, true},
        {kTexFormatRGB565, 2, 1, 1, true, false},
        {kTexFormatR16, 2, 1, 1, true, true},
        {kTexFormatDXT1, 0, 4, 4, true, false},
        {kTexFormatDXT5, 0, 4, 4, true, true},
        {21, 2, 1, 1, true, false},
        {22, 0, 1, 1, true, false},
        {kTexFormatRGBFloat, 12, 1, 1, false, false},
        {kTexFormatDXT5Crunched, 0, 1, 1, false, false},
        {kTexFormatPVRTC_2BPP_RGBA, 0, 16, 1, true, true},
        {kTexFormatPVRTC_4BPP_RGB, 0, 8, 1, true, false},
        {kTexFormatATC_RGBA, 0, 4, 4, true, true},
        {37, 0, 1, 1, false, false},
        {40, 0, 1, 1, false, false},
        {kTexFormatEAC_R11, 0, 4, 4, true, false},
        {kTexFormatETC2_RGB8A1, 0, 4, 4, true, true},
        {kTexFormatASTC_4x4_RGB, 0, 1, 1, true, false},
        {kTexFormatASTC_4x4_RGBA, 0, 1, 1, true, true},
        {61, 0, 1, 1, true, false},
        {62, 0, 1, 1, false, false},
        {-1, 0, 1, 1, false, false},
        {kTexFormatABGR32, 4, 1, 1, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetTextureFormatBytesPerPixel(c.format), c.bytesPerPixel) << c.format;
        EXPECT_EQ(GetTextureFormatMinBlockSize(c.format), c.minBlock) << c.format;
        EXPECT_EQ(GetTextureFormatBlockSize(c.format), c.block) << c.format;
        EXPECT_EQ(IsValidTextureFormat(c.format), c.valid) << c.format;
        EXPECT_EQ(HasAlphaTextureFormat(c.format), c.alpha) << c.format;
    }
    const int32_t edges[] = {4, 5, 6, 8, 10, 12};
    // The edges repeat after six consecutive format values, hence the modulo: offset 7 gives index
    // 1, an edge of 5.
    for (int32_t format = kTexFormatASTC_4x4_RGB; format <= kTexFormatASTC_12x12_RGBA; ++format)
        EXPECT_EQ(GetTextureFormatASTCBlockSize(format), edges[(format - kTexFormatASTC_4x4_RGB) % 6]) << format;
    EXPECT_EQ(GetTextureFormatASTCBlockSize(kTexFormatETC2_RGBA8), 0);

    std::vector<int32_t> half, floats, compressed;
    // The sweep starts below the first format and runs past the last valid one. Comparing the
    // whole list catches a wrongly accepted value as well as a missing one.
    for (int32_t format = -1; format <= 62; ++format)
    {
        if (IsHalfTextureFormat(format))
            half.push_back(format);
        if (IsFloatTextureFormat(format))
            floats.push_back(format);
        if (IsCompressedTextureFormat(format))
            compressed.push_back(format);
    }
    EXPECT_EQ(half, (std::vector<int32_t>{15, 16, 17}));
    EXPECT_EQ(floats, (std::vector<int32_t>{6, 18, 19, 20, 23}));
    std::vector<int32_t> expectedCompressed = {10, 11, 12, 28, 29, 30, 31, 32, 33, 34, 35, 36};
    for (int32_t format = 41; format <= 59; ++format)
        expectedCompressed.push_back(format);
    EXPECT_EQ(compressed, expectedCompressed);

    // Render texture formats have their own numbering, so these values do not match the texture
    // formats above. The groups overlap: 1 and 3 are both depth and half formats.
    std::vector<int32_t> depth, halfTargets, floatTargets;
    for (int32_t format = -1; format <= 30; ++format)
    {
        if (IsDepthRenderTextureFormat(format))
            depth.push_back(format);
        if (IsHalfRenderTextureFormat(format))
            halfTargets.push_back(format);
        if (IsFloatRenderTextureFormat(format))
            floatTargets.push_back(format);
    }
    EXPECT_EQ(depth, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(halfTargets, (std::vector<int32_t>{1, 2, 3, 13, 15}));
    EXPECT_EQ(floatTargets, (std::vector<int32_t>{11, 12, 14}));
}

TEST(ImageBuffer, ConvertsTheUploadFallbackPairs)
{
    struct Case
    {
        int32_t from, to;
        std::vector<uint8_t> source, expected;
    };
    // Gives the raw bytes of the floats in the machine's own order, so that float images fit the
    // same byte vectors as the others.
    const auto floats = [](std::initializer_list<float> values) {
        std::vector<uint8_t> bytes(values.size() * 4);
        std::memcpy(bytes.data(), values.begin(), bytes.size());
        return bytes;
    };
    // Float to byte conversion clamps and rounds: -1 becomes 0, 2 becomes 255, and 0.5 x 255 =
    // 127.5 becomes 128. In the half format 1.0 is 0x3C00, stored low byte first.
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
        // No expected result contains 0xEE, so a byte the conversion leaves unwritten fails the
        // comparison.
        std::vector<uint8_t> destination(c.expected.size(), 0xEE);
        // With a single row, the row pitch is simply the size of the vector.
        ImageBuffer from(c.from, 1, 1, int32_t(source.size()), source.data());
        ImageBuffer to(c.to, 1, 1, int32_t(destination.size()), destination.data());
        to.CopyFrom(from, false, kImageCopyConvert);
        EXPECT_EQ(destination, c.expected) << c.from << " -> " << c.to;
    }
}

TEST(ImageBuffer, CopiesOnlyWhatBothImagesHold)
{
    std::vector<uint8_t> source(3 * 2 * 4, 9);
    std::vector<uint8_t> destination(2 * 3 * 4, 0);
    ImageBuffer from(kTexFormatRGBA32, 3, 2, 12, source.data());
    ImageBuffer to(kTexFormatRGBA32, 2, 3, 8, destination.data());
    to.CopyFrom(from, false, kImageCopyConvert);
    // The overlap of 3 x 2 and 2 x 3 is 2 x 2 pixels of 4 bytes. The pitches differ, 12 against 8,
    // so each image must step by its own.
    EXPECT_EQ(std::count(destination.begin(), destination.end(), 9), 2 * 2 * 4);
    // Block formats have no pixels to convert.
    ImageBuffer block(kTexFormatDXT1, 4, 4, 8, source.data());
    to.CopyFrom(block, false, kImageCopyConvert);
    // The block image is large enough to cover the destination's third row too; a count still at
    // 16 shows that no 9 arrived there.
    EXPECT_EQ(std::count(destination.begin(), destination.end(), 9), 2 * 2 * 4);
}

TEST(TextureDecompression, DecodesDXTBlocksAsRGBA)
{
    // Colour 0 pure red (0xF800), colour 1 pure blue (0x001F); every index 0 except pixel 1 (1)
    // and pixel 2 (3: two thirds of the way to blue in the four-colour mode).
    const uint8_t colour[8] = {0x00, 0xF8, 0x1F, 0x00, 0x34, 0x00, 0x00, 0x00};
    std::vector<uint8_t> pixels(16 * 4, 0);
    ASSERT_TRUE(DecompressTextureImage(kTexFormatDXT1, 4, 4, colour, sizeof(colour), 4, 4, pixels.data()));
    // Colour 0 is numerically greater than colour 1, which selects the four-colour mode. Index
    // byte 0x34 reads 0, 1, 3, 0 from its low bits up, and index 3 is (red + 2 x blue) / 3: 85, 0,
    // 170.
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 12),
              (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255, 85, 0, 170, 255}));

    // DXT5: alpha 0 = 200, 1 = 100, all indices 1; the colour block as above.
    uint8_t dxt5[16] = {200, 100, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24};
    // The alpha half comes first in a DXT5 block, the colour half at byte 8. The bytes 0x49, 0x92,
    // 0x24 hold eight 3-bit indices of 1.
    std::memcpy(dxt5 + 8, colour, 8);
    ASSERT_TRUE(DecompressTextureImage(kTexFormatDXT5, 4, 4, dxt5, sizeof(dxt5), 4, 4, pixels.data()));
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 100}));

    // A 2 x 2 image writes only its pixels; other formats have no decoder here.
    std::vector<uint8_t> small(2 * 2 * 4 + 4, 0xEE);
    ASSERT_TRUE(DecompressTextureImage(kTexFormatDXT1, 2, 2, colour, sizeof(colour), 2, 2, small.data()));
    // Byte 16 is the first past the image. Writing the block's full four-pixel rows at the image's
    // 8-byte pitch would reach it from the second row.
    EXPECT_EQ(small[16], 0xEE);
    EXPECT_FALSE(DecompressTextureImage(kTexFormatEAC_R11, 4, 4, colour, sizeof(colour), 4, 4, pixels.data()));
}

TEST(TextureDecompression, WarnsPerFamilyForUnsupportedBlockFormats)
{
    // The capabilities are shared by the whole process, so a copy is restored before the log
    // checks. The checks in between are EXPECT, which carry on after a failure; an ASSERT would
    // return early and leave the changes in place.
    GraphicsCapabilities saved = GetGraphicsCaps();
    GetGraphicsCaps().textureFormatSupport[kTexFormatDXT5] = false;
    GetGraphicsCaps().textureFormatSupport[kTexFormatETC1_RGB8] = true;
    EXPECT_TRUE(TextureFormatNeedsDecompression(kTexFormatDXT5));
    EXPECT_FALSE(TextureFormatNeedsDecompression(kTexFormatETC1_RGB8));
    // Uncompressed formats need no decoding, so the support table is left alone for this one.
    EXPECT_FALSE(TextureFormatNeedsDecompression(kTexFormatRGBA32));
    GetGraphicsCaps() = saved;

    LogCapture capture;
    WarnTextureFormatDecompressed(kTexFormatDXT3);
    WarnTextureFormatDecompressed(kTexFormatDXT5Crunched);
    // A format outside the named families falls back to the general message, which carries its
    // number.
    WarnTextureFormatDecompressed(60);
    EXPECT_TRUE(Printed(capture, "WARNING: DXT texture format is not supported, decompressing texture\n"));
    EXPECT_TRUE(Printed(capture, "WARNING: Crunch texture format is not supported, decompressing texture\n"));
    EXPECT_TRUE(Printed(capture, "WARNING: Compressed texture format (60) is not supported, decompressing texture\n"));
}
