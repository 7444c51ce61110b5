// The software decoders against an independent ETC1 codec and against hand-made blocks whose pixels
// follow from the format definitions (worked out in the comments beside each block).
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/PixelAccess.h"
#include "Runtime/Image/TextureDecompression.h"
#include "Runtime/Image/TextureFormat.h"
#include "Tests/TestSupport/LogCapture.h"

#include <android/ETC1/etc1.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Pixel = std::array<uint8_t, 4>;

constexpr uint8_t kUntouched = 0xEE;

Pixel PixelAt(const std::vector<uint8_t>& image, int32_t width, int32_t x, int32_t y)
{
    const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return {image[at], image[at + 1], image[at + 2], image[at + 3]};
}

size_t CountWritten(const std::vector<uint8_t>& image)
{
    size_t written = 0;
    for (size_t at = 0; at < image.size(); at += 4)
        written += std::memcmp(&image[at], "\xEE\xEE\xEE\xEE", 4) != 0;
    return written;
}

// Decodes into a destination of destinationWidth x destinationHeight filled with kUntouched.
std::vector<uint8_t> Decode(int32_t format, int32_t width, int32_t height, const std::vector<uint8_t>& source,
                            int32_t destinationWidth, int32_t destinationHeight, bool expected = true)
{
    std::vector<uint8_t> pixels(size_t(destinationWidth) * size_t(destinationHeight) * 4, kUntouched);
    EXPECT_EQ(DecompressTextureImage(format, width, height, source.data(), source.size(), destinationWidth,
                                     destinationHeight, pixels.data()),
              expected)
        << format;
    return pixels;
}

void AppendBigEndian(std::vector<uint8_t>& bytes, uint64_t word)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(word >> shift));
}

void AppendLittleEndian32(std::vector<uint8_t>& bytes, uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(uint8_t(word >> shift));
}

// An RGB test picture with gradients and hard edges, so that the encoder uses both of its modes.
std::vector<uint8_t> TestPictureRGB(int32_t width, int32_t height)
{
    std::vector<uint8_t> rgb;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            rgb.push_back(uint8_t(x * 255 / width));
            rgb.push_back(uint8_t((x + y) % 5 == 0 ? 230 : y * 13));
            rgb.push_back(uint8_t((x * 37 + y * 91) & 255));
        }
    return rgb;
}

// The low word of an ETC block whose pixel indices are their row numbers (index 0 in row 0 ...).
constexpr uint64_t kIndicesByRow = 0xCCCCAAAAull;

// A void-extent ASTC block: every pixel the colour (k x 257 per channel decodes to k exactly).
void AppendAstcConstantBlock(std::vector<uint8_t>& bytes, Pixel colour)
{
    const uint8_t header[8] = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    bytes.insert(bytes.end(), header, header + 8);
    for (uint8_t channel : colour)
    {
        const uint16_t value = uint16_t(channel * 257);
        bytes.push_back(uint8_t(value));
        bytes.push_back(uint8_t(value >> 8));
    }
}
} // namespace

TEST(TextureDecompression, ETC1MatchesTheReferenceCodec)
{
    for (int32_t size : {6, 16})
    {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> rgb = TestPictureRGB(size, size);
        std::vector<uint8_t> blocks(etc1_get_encoded_data_size(uint32_t(size), uint32_t(size)));
        ASSERT_EQ(etc1_encode_image(rgb.data(), uint32_t(size), uint32_t(size), 3, uint32_t(size) * 3, blocks.data()),
                  0);
        std::vector<uint8_t> expected(rgb.size());
        ASSERT_EQ(etc1_decode_image(blocks.data(), expected.data(), uint32_t(size), uint32_t(size), 3,
                                    uint32_t(size) * 3),
                  0);

        const std::vector<uint8_t> pixels = Decode(kTexFormatETC1_RGB8, size, size, blocks, size, size);
        EXPECT_EQ(CountWritten(pixels), size_t(size * size));
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x)
            {
                const uint8_t* want = &expected[(size_t(y) * size_t(size) + size_t(x)) * 3];
                ASSERT_EQ(PixelAt(pixels, size, x, y), (Pixel{want[0], want[1], want[2], 255})) << x << ", " << y;
            }
    }
}

TEST(TextureDecompression, ETCFamilyClipsToImageAndDestination)
{
    const std::vector<uint8_t> rgb = TestPictureRGB(8, 8);
    std::vector<uint8_t> blocks(etc1_get_encoded_data_size(8, 8));
    ASSERT_EQ(etc1_encode_image(rgb.data(), 8, 8, 3, 24, blocks.data()), 0);
    struct Case
    {
        int32_t width, height, destinationWidth, destinationHeight;
        size_t written;
    };
    // A 6x6 image holds 2x2 blocks: its own pixels only, whatever room the destination has.
    const Case cases[] = {{8, 8, 8, 8, 64}, {6, 6, 6, 6, 36}, {6, 6, 8, 8, 36}, {8, 8, 5, 3, 15}, {6, 6, 4, 8, 24}};
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> pixels =
            Decode(kTexFormatETC1_RGB8, c.width, c.height, blocks, c.destinationWidth, c.destinationHeight);
        EXPECT_EQ(CountWritten(pixels), c.written) << c.width << " into " << c.destinationWidth;
        if (c.destinationWidth >= 6 && c.destinationHeight >= 6)
        {
            EXPECT_EQ(PixelAt(pixels, c.destinationWidth, 5, 5)[3], 255);
        }
    }
}

TEST(TextureDecompression, ETC2ModesAndEACAlphaFromHandMadeBlocks)
{
    struct Case
    {
        const char* name;
        int32_t format;
        std::vector<uint64_t> words;
        // Each block's pixel indices are its row numbers, so the expectation is one colour per row
        // (planar and EAC blocks vary along the row too: their expectation is per pixel).
        std::array<std::array<Pixel, 4>, 4> expected; // [y][x]
    };
    const auto rows = [](Pixel r0, Pixel r1, Pixel r2, Pixel r3) {
        return std::array<std::array<Pixel, 4>, 4>{{{r0, r0, r0, r0}, {r1, r1, r1, r1}, {r2, r2, r2, r2},
                                                    {r3, r3, r3, r3}}};
    };
    // T mode (red overflows: 0 - 4): C1 = (0, 15, 0), C2 = (8, 8, 8) as 4-bit values, distance 7
    // (64): paints C1, C2 + 64, C2, C2 - 64.
    const uint64_t tMode = (0x04F0888Full << 32) | kIndicesByRow;
    // H mode (green overflows: 0 - 4): C1 = (8, 0, 1), C2 = (0, 0, 15); C1 >= C2 sets the low
    // distance bit: index 5 (32). Paints C1 + 32, C1 - 32, C2 + 32, C2 - 32.
    const uint64_t hMode = (0x4004807Eull << 32) | kIndicesByRow;
    // Planar (blue overflows: 0 - 4): O = 0, H = (63, 0, 0), V = (0, 127, 63): red grows along the
    // row, green and blue down the columns, each (255 t + 2) >> 2 for t = 0..3.
    const uint64_t planar = 0x0000047F00001FFFull;
    const uint8_t ramp[4] = {0, 64, 128, 191};
    std::array<std::array<Pixel, 4>, 4> planarPixels{};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            planarPixels[y][x] = {ramp[x], ramp[y], ramp[y], 255};
    // Differential, both base colours 16 (132), table 0 ({2, 8}); bit 33 is the opaque flag in
    // punch-through blocks, where the small modifier is zero and index 2 is transparent.
    const uint64_t differential = (0x80808000ull << 32) | kIndicesByRow;
    const uint64_t opaque = differential | (uint64_t(1) << 33);
    // EAC alpha: base 100, multiplier 2, table 13 ({-1, -2, -3, -10, 0, 1, 2, 9}); pixel i (down
    // the columns) has index i mod 8, so even columns read indices 0-3 and odd ones 4-7.
    const uint64_t alpha = 0x642D053977053977ull;
    std::array<std::array<Pixel, 4>, 4> alphaPixels{};
    const uint8_t evenAlpha[4] = {98, 96, 94, 80}, oddAlpha[4] = {100, 102, 104, 118};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const Pixel paint[4] = {{0, 255, 0, 0}, {200, 200, 200, 0}, {136, 136, 136, 0}, {72, 72, 72, 0}};
            alphaPixels[y][x] = paint[y];
            alphaPixels[y][x][3] = (x % 2 == 0 ? evenAlpha : oddAlpha)[y];
        }

    const Case cases[] = {
        {"T", kTexFormatETC2_RGB8, {tMode},
         rows({0, 255, 0, 255}, {200, 200, 200, 255}, {136, 136, 136, 255}, {72, 72, 72, 255})},
        {"H", kTexFormatETC2_RGB8, {hMode},
         rows({168, 32, 49, 255}, {104, 0, 0, 255}, {32, 32, 255, 255}, {0, 0, 223, 255})},
        {"planar", kTexFormatETC2_RGB8, {planar}, planarPixels},
        {"differential", kTexFormatETC2_RGB8, {opaque},
         rows({134, 134, 134, 255}, {140, 140, 140, 255}, {130, 130, 130, 255}, {124, 124, 124, 255})},
        {"punch-through opaque", kTexFormatETC2_RGB8A1, {opaque},
         rows({134, 134, 134, 255}, {140, 140, 140, 255}, {130, 130, 130, 255}, {124, 124, 124, 255})},
        {"punch-through transparent", kTexFormatETC2_RGB8A1, {differential},
         rows({132, 132, 132, 255}, {140, 140, 140, 255}, {0, 0, 0, 0}, {124, 124, 124, 255})},
        {"punch-through T", kTexFormatETC2_RGB8A1, {tMode & ~(uint64_t(1) << 33)},
         rows({0, 255, 0, 255}, {200, 200, 200, 255}, {0, 0, 0, 0}, {72, 72, 72, 255})},
        {"punch-through planar", kTexFormatETC2_RGB8A1, {planar & ~(uint64_t(1) << 33)}, planarPixels},
        {"RGBA", kTexFormatETC2_RGBA8, {alpha, tMode}, alphaPixels},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        for (uint64_t word : c.words)
            AppendBigEndian(bytes, word);
        const std::vector<uint8_t> pixels = Decode(c.format, 4, 4, bytes, 4, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(PixelAt(pixels, 4, x, y), c.expected[y][x]) << x << ", " << y;
    }
    // EAC alpha clamps: base 250 with table 0, multiplier 15, index 7 (+14) and index 3 (-15).
    std::vector<uint8_t> clamped;
    AppendBigEndian(clamped, 0xFAF0FFFFFFFFFFFFull);
    AppendBigEndian(clamped, tMode);
    EXPECT_EQ(PixelAt(Decode(kTexFormatETC2_RGBA8, 4, 4, clamped, 4, 4), 4, 0, 0)[3], 255);
    clamped[2] = 0x6D; // the first index 3: 250 - 225
    EXPECT_EQ(PixelAt(Decode(kTexFormatETC2_RGBA8, 4, 4, clamped, 4, 4), 4, 0, 0)[3], 25);
}

TEST(TextureDecompression, PVRTCFromHandMadeBlocks)
{
    struct Case
    {
        const char* name;
        int32_t format, width, height;
        uint32_t modulation, color; // every block alike
        // (x, y) and the pixel expected there.
        std::vector<std::pair<std::array<int32_t, 2>, Pixel>> expected;
    };
    // Colour A opaque red (0xFC00), colour B opaque blue (0x801F << 16); with blocks alike the
    // interpolation leaves them as they are. 4 bpp modulation value x in column x: weights
    // 0, 3, 5, 8 (punch-through mode: 0, 4, 4, 8, and value 2 transparent); each channel
    // (8 A + w (B - A)) >> 3.
    const uint32_t byColumn = 0xE4E4E4E4;
    const Case cases[] = {
        {"4 bpp", kTexFormatPVRTC_4BPP_RGB, 4, 4, byColumn, 0x801FFC00,
         {{{0, 0}, {255, 0, 0, 255}}, {{1, 1}, {159, 0, 95, 255}}, {{2, 2}, {95, 0, 159, 255}},
          {{3, 3}, {0, 0, 255, 255}}}},
        {"4 bpp punch-through", kTexFormatPVRTC_4BPP_RGBA, 4, 4, byColumn, 0x801FFC01,
         {{{0, 3}, {255, 0, 0, 255}}, {{1, 0}, {127, 0, 127, 255}}, {{2, 1}, {127, 0, 127, 0}},
          {{3, 2}, {0, 0, 255, 255}}}},
        // Colour A translucent: alpha 4 of 3 bits (136), red 15 of 4 bits (31 of 5).
        {"4 bpp translucent", kTexFormatPVRTC_4BPP_RGBA, 8, 8, 0, 0x801F4F00, {{{5, 6}, {255, 0, 0, 136}}}},
        // 2 bpp direct: one bit a pixel, set in the odd columns.
        {"2 bpp direct", kTexFormatPVRTC_2BPP_RGB, 16, 8, 0xAAAAAAAA, 0x801FFC00,
         {{{0, 0}, {255, 0, 0, 255}}, {{1, 0}, {0, 0, 255, 255}}, {{14, 7}, {255, 0, 0, 255}}}},
        // 2 bpp interpolated: stored pixels (x + y even) of rows 0 and 2 hold 3, of rows 1 and 3
        // hold 0 (the first value's low bit is the mode bit, its value doubled from bit 1). Both
        // neighbours averaged: (8 + 8 + 0 + 0 + 2) / 4 = 4 for the others.
        {"2 bpp averaged", kTexFormatPVRTC_2BPP_RGBA, 16, 8, 0x00FF00FE, 0x801FFC01,
         {{{0, 0}, {0, 0, 255, 255}}, {{1, 0}, {127, 0, 127, 255}}, {{1, 1}, {255, 0, 0, 255}},
          {{2, 1}, {127, 0, 127, 255}}}},
        // Mode bit set with the centre's low bit (bit 20) set: vertical neighbours only.
        {"2 bpp vertical", kTexFormatPVRTC_2BPP_RGBA, 16, 8, 0x00FF00FF, 0x801FFC01,
         {{{1, 0}, {255, 0, 0, 255}}, {{0, 1}, {0, 0, 255, 255}}, {{1, 1}, {255, 0, 0, 255}},
          {{4, 2}, {0, 0, 255, 255}}}},
        // ... and clear: horizontal neighbours only; the centre keeps 3 from its high bit.
        {"2 bpp horizontal", kTexFormatPVRTC_2BPP_RGBA, 16, 8, 0x00EF00FF, 0x801FFC01,
         {{{1, 0}, {0, 0, 255, 255}}, {{0, 1}, {255, 0, 0, 255}}, {{4, 2}, {0, 0, 255, 255}},
          {{5, 3}, {255, 0, 0, 255}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        const size_t blocks = c.format <= kTexFormatPVRTC_2BPP_RGBA ? size_t(c.width / 8 * c.height / 4)
                                                                     : size_t(std::max(c.width / 4, 2) * std::max(c.height / 4, 2));
        for (size_t i = 0; i < std::max<size_t>(blocks, 4); ++i)
        {
            AppendLittleEndian32(bytes, c.modulation);
            AppendLittleEndian32(bytes, c.color);
        }
        const std::vector<uint8_t> pixels = Decode(c.format, c.width, c.height, bytes, c.width, c.height);
        EXPECT_EQ(CountWritten(pixels), size_t(c.width * c.height));
        for (const auto& [at, pixel] : c.expected)
            EXPECT_EQ(PixelAt(pixels, c.width, at[0], at[1]), pixel) << at[0] << ", " << at[1];
    }
}

TEST(TextureDecompression, PVRTCBlendsTwiddledNeighbours)
{
    // An 8x8 4 bpp image of 2x2 blocks, each its own colour A (modulation 0 takes colour A). In
    // twiddled order block (x, y) is word 2x + y. A block's centre (2, 2) is its colour alone;
    // between two centres the two mix; the corner pixel mixes all four across the wrap.
    const uint32_t red = 0xFC00, green = 0x83E0, blue = 0x801E, white = 0xFFFE;
    std::vector<uint8_t> bytes;
    for (uint32_t color : {red, blue, green, white}) // (0, 0), (0, 1), (1, 0), (1, 1)
    {
        AppendLittleEndian32(bytes, 0);
        AppendLittleEndian32(bytes, 0x80000000u | color);
    }
    const std::vector<uint8_t> pixels = Decode(kTexFormatPVRTC_4BPP_RGB, 8, 8, bytes, 8, 8);
    EXPECT_EQ(PixelAt(pixels, 8, 2, 2), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, 8, 6, 2), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, 8, 2, 6), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(pixels, 8, 6, 6), (Pixel{255, 255, 255, 255}));
    EXPECT_EQ(PixelAt(pixels, 8, 4, 2), (Pixel{127, 127, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, 8, 0, 0), (Pixel{127, 127, 127, 255}));
}

TEST(TextureDecompression, ASTCDecodesThroughTheCodec)
{
    // 12x12 in 6x6 blocks: 2x2 void-extent blocks of four colours.
    const Pixel colours[4] = {{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}, {130, 140, 150, 160}};
    std::vector<uint8_t> bytes;
    for (const Pixel& colour : colours)
        AppendAstcConstantBlock(bytes, colour);
    ASSERT_EQ(bytes.size(), GetTextureFormatImageSize(12, 12, kTexFormatASTC_6x6_RGBA));

    const std::vector<uint8_t> pixels = Decode(kTexFormatASTC_6x6_RGBA, 12, 12, bytes, 12, 12);
    EXPECT_EQ(PixelAt(pixels, 12, 5, 6), colours[2]);
    EXPECT_EQ(PixelAt(pixels, 12, 6, 5), colours[1]);
    EXPECT_EQ(PixelAt(pixels, 12, 11, 11), colours[3]);
    // A narrower destination takes the columns and rows it has room for.
    const std::vector<uint8_t> clipped = Decode(kTexFormatASTC_6x6_RGB, 12, 12, bytes, 8, 7);
    EXPECT_EQ(CountWritten(clipped), size_t(8 * 7));
    EXPECT_EQ(PixelAt(clipped, 8, 7, 6), colours[3]);

    // The read at (5, 6) decodes the block at (0, 6) and finds the pixel at column 5, row 0.
    const DecompressedImageRegion region =
        DecompressImageRegion(bytes.data(), bytes.size(), 12, 12, kTexFormatASTC_6x6_RGBA, 5, 6, 1, 1);
    ASSERT_NE(region.pixels, nullptr);
    EXPECT_EQ(region.width, 6);
    EXPECT_EQ(region.height, 6);
    EXPECT_EQ(region.blockEdge, 6);
    EXPECT_EQ(std::memcmp(region.pixels + 5 * 4, colours[2].data(), 4), 0);
    MIREL_FREE(kMemTempAlloc, region.pixels);

    // The pixel reads go through the same decoder: one pixel, and a rectangle across four blocks.
    const ColorRGBAf read = GetImagePixel(bytes.data(), 12, 12, kTexFormatASTC_6x6_RGBA, true, 5, 6);
    EXPECT_FLOAT_EQ(read.r, 90.0f / 255.0f);
    EXPECT_FLOAT_EQ(read.a, 120.0f / 255.0f);
    ColorRGBA32 corner[4];
    ASSERT_TRUE(GetImagePixels32(bytes.data(), 12, 12, kTexFormatASTC_6x6_RGBA, 5, 5, 2, 2, corner));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::memcmp(&corner[i], colours[i].data(), 4), 0) << i;
}

TEST(TextureDecompression, RacingFirstASTCDecodesMakeOneContext)
{
    // 10x10 blocks are decoded nowhere else in this suite, so both threads meet the first decode.
    std::vector<uint8_t> bytes;
    AppendAstcConstantBlock(bytes, {1, 2, 3, 4});
    const int32_t before = GetASTCCodecContextsMade();
    std::atomic<int> waiting{2};
    std::vector<uint8_t> results[2];
    bool decoded[2] = {};
    std::thread threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread([&, i] {
            results[i].assign(10 * 10 * 4, 0);
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
            {
            }
            decoded[i] = DecompressTextureImage(kTexFormatASTC_10x10_RGB, 10, 10, bytes.data(), bytes.size(), 10, 10,
                                                results[i].data());
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(GetASTCCodecContextsMade(), before + 1);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(decoded[i]);
        EXPECT_EQ(PixelAt(results[i], 10, 9, 9), (Pixel{1, 2, 3, 4}));
    }
}

TEST(TextureDecompression, RegionsAreTheBlocksAroundThePixel)
{
    const std::vector<uint8_t> rgb = TestPictureRGB(8, 8);
    std::vector<uint8_t> blocks(etc1_get_encoded_data_size(8, 8));
    ASSERT_EQ(etc1_encode_image(rgb.data(), 8, 8, 3, 24, blocks.data()), 0);
    const std::vector<uint8_t> whole = Decode(kTexFormatETC1_RGB8, 8, 8, blocks, 8, 8);

    struct Case
    {
        int32_t x, y, width, height;
        int32_t columns, rows;
    };
    const Case cases[] = {{5, 6, 1, 1, 4, 4}, {0, 0, 8, 8, 8, 8}, {3, 3, 2, 2, 8, 8}, {4, 1, 4, 2, 4, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const DecompressedImageRegion region =
            DecompressImageRegion(blocks.data(), blocks.size(), 8, 8, kTexFormatETC1_RGB8, c.x, c.y, c.width, c.height);
        ASSERT_NE(region.pixels, nullptr);
        EXPECT_EQ(region.width, c.columns);
        EXPECT_EQ(region.height, c.rows);
        EXPECT_EQ(region.blockEdge, 4);
        const int32_t x0 = c.x - c.x % 4, y0 = c.y - c.y % 4;
        for (int32_t y = 0; y < c.rows; ++y)
            for (int32_t x = 0; x < c.columns; ++x)
                ASSERT_EQ(std::memcmp(region.pixels + (size_t(y) * size_t(c.columns) + size_t(x)) * 4,
                                      &whole[(size_t(y0 + y) * 8 + size_t(x0 + x)) * 4], 4),
                          0)
                    << x << ", " << y;
        MIREL_FREE(kMemTempAlloc, region.pixels);
    }

    // PVRTC decodes the whole image; a region outside the image, a format without a decoder and
    // short data give nothing.
    std::vector<uint8_t> pvrtc(32, 0);
    const DecompressedImageRegion image =
        DecompressImageRegion(pvrtc.data(), pvrtc.size(), 4, 4, kTexFormatPVRTC_4BPP_RGB, 0, 0, 4, 4);
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.blockEdge, 4);
    MIREL_FREE(kMemTempAlloc, image.pixels);
    LogCapture capture;
    EXPECT_EQ(DecompressImageRegion(blocks.data(), blocks.size(), 8, 8, kTexFormatETC1_RGB8, 6, 6, 3, 1).pixels,
              nullptr);
    EXPECT_EQ(DecompressImageRegion(blocks.data(), blocks.size(), 8, 8, kTexFormatEAC_R11, 0, 0, 1, 1).pixels, nullptr);
    EXPECT_EQ(DecompressImageRegion(blocks.data(), 31, 8, 8, kTexFormatETC1_RGB8, 5, 6, 1, 1).pixels, nullptr);
    EXPECT_NE(capture.Text().find("is shorter than"), std::string::npos);
}

TEST(TextureDecompression, ShortSourcesAndFormatsWithoutDecoderWriteNothing)
{
    struct Case
    {
        int32_t format, width, height;
        size_t bytes; // one less than the image's blocks, or any for formats without a decoder
        bool hasDecoder;
    };
    const Case cases[] = {
        {kTexFormatDXT1, 8, 8, 31, true},          {kTexFormatDXT5, 5, 5, 63, true},
        {kTexFormatETC1_RGB8, 6, 6, 31, true},     {kTexFormatETC2_RGBA8, 4, 4, 15, true},
        {kTexFormatPVRTC_4BPP_RGB, 4, 4, 31, true}, {kTexFormatPVRTC_2BPP_RGBA, 32, 16, 127, true},
        {kTexFormatASTC_12x12_RGBA, 13, 1, 31, true}, {kTexFormatEAC_R11, 4, 4, 64, false},
        {kTexFormatATC_RGBA, 4, 4, 64, false},     {kTexFormatDXT1Crunched, 4, 4, 64, false},
        {kTexFormatRGBA32, 4, 4, 64, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        LogCapture capture;
        const std::vector<uint8_t> source(c.bytes, 0x5A);
        const std::vector<uint8_t> pixels = Decode(c.format, c.width, c.height, source, c.width, c.height, false);
        EXPECT_EQ(CountWritten(pixels), 0u);
        EXPECT_EQ(capture.Text().find("is shorter than") != std::string::npos, c.hasDecoder);
        if (c.hasDecoder) // one byte more is enough
            Decode(c.format, c.width, c.height, std::vector<uint8_t>(c.bytes + 1, 0x5A), c.width, c.height, true);
    }
}

TEST(TextureDecompression, NeedsDecompressionAndWarnsPerFamily)
{
    GraphicsCapabilities saved = GetGraphicsCaps();
    GetGraphicsCaps().textureFormatSupport[kTexFormatETC2_RGBA8] = false;
    GetGraphicsCaps().textureFormatSupport[kTexFormatRGBA32] = false;
    GetGraphicsCaps().textureFormatSupport[kTexFormatASTC_4x4_RGB] = true;
    EXPECT_TRUE(TextureFormatNeedsDecompression(kTexFormatETC2_RGBA8));
    EXPECT_FALSE(TextureFormatNeedsDecompression(kTexFormatRGBA32));
    EXPECT_FALSE(TextureFormatNeedsDecompression(kTexFormatASTC_4x4_RGB));
    EXPECT_FALSE(TextureFormatNeedsDecompression(1000));
    GetGraphicsCaps() = saved;

    struct Case
    {
        int32_t format;
        const char* text;
    };
    const Case cases[] = {
        {kTexFormatDXT1, "WARNING: DXT texture format is not supported, decompressing texture\n"},
        {kTexFormatPVRTC_4BPP_RGBA, "WARNING: PVRTC texture format is not supported, decompressing texture\n"},
        {kTexFormatETC1_RGB8, "WARNING: ETC texture format is not supported, decompressing texture\n"},
        {kTexFormatATC_RGB, "WARNING: ATC texture format is not supported, decompressing texture\n"},
        {kTexFormatEAC_RG11_SIGNED, "WARNING: EAC texture format is not supported, decompressing texture\n"},
        {kTexFormatETC2_RGB8A1, "WARNING: ETC2 texture format is not supported, decompressing texture\n"},
        {kTexFormatASTC_12x12_RGBA, "WARNING: ASTC texture format is not supported, decompressing texture\n"},
        {kTexFormatDXT1Crunched, "WARNING: Crunch texture format is not supported, decompressing texture\n"},
        {37, "WARNING: Compressed texture format (37) is not supported, decompressing texture\n"},
    };
    for (const Case& c : cases)
    {
        LogCapture capture;
        WarnTextureFormatDecompressed(c.format);
        EXPECT_EQ(capture.Text(), c.text);
    }
}
