#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Image/ImageBlitter.h"
#include "Runtime/Image/ImageSize.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{
std::vector<uint8_t> Floats(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

std::vector<uint8_t> Halves(std::initializer_list<uint16_t> values)
{
    std::vector<uint8_t> bytes(values.size() * 2);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// A one-row blit of the pixels in source (its width from the byte count) into width pixels.
std::vector<uint8_t> BlitRow(int32_t from, std::vector<uint8_t> source, int32_t to, int32_t width, int32_t mode)
{
    const int32_t fromBytes = GetImageFormatBytesPerPixel(from), toBytes = GetImageFormatBytesPerPixel(to);
    std::vector<uint8_t> destination(size_t(width * toBytes), 0xEE);
    const int32_t sourceWidth = int32_t(source.size()) / fromBytes;
    BlitImage(ImageReference(from, sourceWidth, 1, int32_t(source.size()), source.data()),
              ImageReference(to, width, 1, width * toBytes, destination.data()), mode);
    return destination;
}

const int32_t kIntegerFormats[] = {
    kTexFormatAlpha8, kTexFormatARGB4444, kTexFormatRGB24,   kTexFormatRGBA32, kTexFormatARGB32,
    kTexFormatRGB565, kTexFormatBGR24,    kTexFormatRGBA4444, kTexFormatBGRA32, kTexFormatABGR32,
};
} // namespace

TEST(ImageBlitter, ConvertsPixelsByTheHubRules)
{
    struct Case
    {
        int32_t from, to;
        std::vector<uint8_t> source, expected;
    };
    const Case cases[] = {
        // 0xF800: R 31, widened to 255.
        {kTexFormatRGB565, kTexFormatARGB32, {0x00, 0xF8}, {255, 255, 0, 0}},
        // Narrowing keeps the top bits: R 25, G 25, B 6.
        {kTexFormatARGB32, kTexFormatRGB565, {255, 200, 100, 50}, {0x26, 0xCB}},
        {kTexFormatAlpha8, kTexFormatRGB24, {0x80}, {0, 0, 0}},
        {kTexFormatRGB24, kTexFormatAlpha8, {10, 20, 30}, {255}},
        {kTexFormatARGB4444, kTexFormatRGBA32, {0x9A, 0x78}, {0x88, 0x99, 0xAA, 0x77}},
        {kTexFormatBGRA32, kTexFormatABGR32, {1, 2, 3, 4}, {4, 1, 2, 3}},
        // Missing float channels become 1; the half is rounded.
        {kTexFormatRFloat, kTexFormatRGBAHalf, Floats({0.25f}), Halves({0x3400, 0x3C00, 0x3C00, 0x3C00})},
        {kTexFormatRFloat, kTexFormatARGB32, Floats({0.25f}), {255, 64, 255, 255}},
        // Clamped below 0 and above 1, NaN as 0.
        {kTexFormatRGBAFloat, kTexFormatRGBA32, Floats({-1.0f, 2.0f, NAN, 0.5f}), {0, 255, 0, 128}},
        {kTexFormatRGB24, kTexFormatRGFloat, {255, 0, 9}, Floats({255 * 0.003921569f, 0.0f})},
        {kTexFormatARGBFloat, kTexFormatRGBFloat, Floats({0.1f, 0.2f, 0.3f, 0.4f}), Floats({0.2f, 0.3f, 0.4f})},
        {kTexFormatRGHalf, kTexFormatARGBFloat, Halves({0x3800, 0xC000}), Floats({1.0f, 0.5f, -2.0f, 1.0f})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlitRow(c.from, c.source, c.to, 1, kBlitCopy), c.expected) << c.from << " -> " << c.to;
}

// Direct converters skip the hub row; each must give what the hub row gives.
TEST(ImageBlitter, EveryIntegerPairMatchesTheRoadThroughARGB32)
{
    std::mt19937 random(84);
    std::vector<uint8_t> source(64 * 4);
    for (uint8_t& byte : source)
        byte = uint8_t(random());
    for (int32_t from : kIntegerFormats)
    {
        const int32_t width = 64;
        const std::vector<uint8_t> pixels(source.begin(), source.begin() + width * GetImageFormatBytesPerPixel(from));
        const std::vector<uint8_t> hub = BlitRow(from, pixels, kTexFormatARGB32, width, kBlitCopy);
        for (int32_t to : kIntegerFormats)
            EXPECT_EQ(BlitRow(from, pixels, to, width, kBlitCopy), BlitRow(kTexFormatARGB32, hub, to, width, kBlitCopy))
                << from << " -> " << to;
    }
}

TEST(ImageBlitter, RoundsFloatsToHalves)
{
    struct Case
    {
        float value;
        uint16_t half;
    };
    const Case cases[] = {
        {65520.0f, 0x7C00}, {65504.0f, 0x7BFF}, {1e-10f, 0x0000}, {-1e-10f, 0x0000}, {-0.0f, 0x0000},
        {1.0f, 0x3C00},     {-2.0f, 0xC000},
        // Half way between two halves rounds up, carrying into the exponent where it must.
        {1.0f + 1.0f / 2048.0f, 0x3C01}, {2047.5f / 1024.0f, 0x4000},
        // Subnormals, rounded: 2^-24 is the smallest, 2^-25 rounds up to it; 2^-14 - 2^-25 to 2^-14.
        {std::ldexp(1.0f, -24), 0x0001}, {std::ldexp(1.0f, -25), 0x0001}, {std::ldexp(1.0f, -14) - std::ldexp(1.0f, -25), 0x0400},
        {INFINITY, 0x7C00}, {-INFINITY, 0xFC00}, {1e30f, 0x7C00}, {NAN, 0x7E00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToHalfRounded(c.value), c.half) << c.value;
    // Decoding is exact, so every half but NaN and -0 comes back as itself.
    for (uint32_t half = 0; half < 65536; ++half)
    {
        if ((half & 0x7C00) == 0x7C00 && (half & 0x3FF) != 0)
            continue;
        if (half == 0x8000)
            continue;
        ASSERT_EQ(FloatToHalfRounded(HalfToFloatExact(uint16_t(half))), half) << half;
    }
    EXPECT_EQ(BlitRow(kTexFormatRFloat, Floats({65520.0f}), kTexFormatRHalf, 1, kBlitCopy), Halves({0x7C00}));
}

TEST(ImageBlitter, SamplesRowsAtTheMappedPositions)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> source;
        int32_t width, mode;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        // 2 to 4 samples at 0, 21845, 43690 and 65535: weights 0, 85, 170 and 255 of 256.
        {"bilinear 2 to 4", {0, 255}, 4, kBlitBilinear, {0, 84, 169, 254}},
        // 4 to 2 samples at 0.5 and 2.5.
        {"bilinear 4 to 2", {0, 100, 200, 250}, 2, kBlitBilinear, {50, 225}},
        {"nearest 4 to 2", {10, 20, 30, 40}, 2, kBlitNearest, {20, 40}},
        {"nearest 2 to 4", {10, 20}, 4, kBlitNearest, {10, 10, 20, 20}},
        // Enlarging to where the last position lands on the last pixel reads nothing past it.
        {"bilinear 3 to 5", {0, 100, 200}, 5, kBlitBilinear, {0, 50, 100, 150, 200}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BlitRow(kTexFormatAlpha8, c.source, kTexFormatAlpha8, c.width, c.mode), c.expected);
        // The 4-byte scaler interpolates two channels a word; every channel sees the same weights.
        std::vector<uint8_t> wide;
        for (uint8_t v : c.source)
            wide.insert(wide.end(), {v, uint8_t(255 - v), v, uint8_t(255 - v)});
        const std::vector<uint8_t> scaled = BlitRow(kTexFormatRGBA32, wide, kTexFormatRGBA32, c.width, c.mode);
        for (int32_t i = 0; i < c.width; ++i)
            EXPECT_EQ(scaled[size_t(4 * i + 2)], c.expected[size_t(i)]) << i;
    }
    // The float scaler takes the same positions.
    const std::vector<uint8_t> floats = BlitRow(kTexFormatRFloat, Floats({0.0f, 1.0f}), kTexFormatRFloat, 4, kBlitBilinear);
    EXPECT_EQ(floats, Floats({0.0f, 21845.0f / 65536.0f, 43690.0f / 65536.0f, 65535.0f / 65536.0f}));
}

TEST(ImageBlitter, ScalesInTheWorkingFormatAndConvertsAtTheEnds)
{
    // RGB565 to RGB24, bilinear: scaled in RGB24 after the source rows are widened.
    const std::vector<uint8_t> source = {0x00, 0xF8, 0x1F, 0x00}; // red, blue
    EXPECT_EQ(BlitRow(kTexFormatRGB565, source, kTexFormatRGB24, 4, kBlitBilinear),
              (std::vector<uint8_t>{255, 0, 0, 170, 0, 84, 85, 0, 169, 0, 0, 254}));
    // Same format RGB565: n = 32 per channel; weight 85 >> 3 = 10 of 32.
    const std::vector<uint8_t> packed = BlitRow(kTexFormatRGB565, source, kTexFormatRGB565, 4, kBlitBilinear);
    uint16_t second;
    std::memcpy(&second, packed.data() + 2, 2);
    EXPECT_EQ(second, uint16_t(((31 * 22 / 32) << 11) | (31 * 10 / 32)));
}

TEST(ImageBlitter, CopiesOnlyTheOverlapWithoutScaling)
{
    std::vector<uint8_t> source(16);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i + 1);
    std::vector<uint8_t> destination(4, 0);
    BlitImage(ImageReference(kTexFormatAlpha8, 4, 4, 4, source.data()),
              ImageReference(kTexFormatAlpha8, 2, 2, 2, destination.data()), kBlitCopy);
    EXPECT_EQ(destination, (std::vector<uint8_t>{1, 2, 5, 6}));
}

TEST(ImageBlitter, RefusesToScaleBetweenFloatFormats)
{
    std::vector<uint8_t> source = Floats({1.0f, 2.0f});
    std::vector<uint8_t> destination(4 * 16, 0xEE);
    LogCapture capture;
    BlitImage(ImageReference(kTexFormatRFloat, 2, 1, 8, source.data()),
              ImageReference(kTexFormatRGBAFloat, 4, 1, 64, destination.data()), kBlitBilinear);
    EXPECT_TRUE(Contains(capture.Text(), "Bilinear floating-point blitter is not supported for different pixel formats"));
    EXPECT_EQ(destination, std::vector<uint8_t>(4 * 16, 0xEE));
    // Without scaling the pair converts.
    capture.Clear();
    BlitImage(ImageReference(kTexFormatRFloat, 2, 1, 8, source.data()),
              ImageReference(kTexFormatRGBAFloat, 4, 1, 64, destination.data()), kBlitCopy);
    EXPECT_EQ(capture.Text(), "");
    EXPECT_EQ(std::vector<uint8_t>(destination.begin(), destination.begin() + 32),
              Floats({1.0f, 1.0f, 1.0f, 1.0f, 2.0f, 1.0f, 1.0f, 1.0f}));
}

TEST(ImageBlitter, ScalesBetweenIntegerAndFloatImages)
{
    // Integer to float: converted at the source's size, then scaled.
    const std::vector<uint8_t> scaled =
        BlitRow(kTexFormatRGBA32, {0, 0, 0, 0, 255, 255, 255, 255}, kTexFormatRGBAFloat, 3, kBlitBilinear);
    float middle;
    std::memcpy(&middle, scaled.data() + 16, 4);
    EXPECT_FLOAT_EQ(middle, 0.5f * (255 * 0.003921569f));
    // Float to integer: scaled in the float format, then quantized.
    EXPECT_EQ(BlitRow(kTexFormatRFloat, Floats({0.0f, 1.0f}), kTexFormatAlpha8, 3, kBlitNearest),
              (std::vector<uint8_t>{255, 255, 255}));
    EXPECT_EQ(BlitRow(kTexFormatRFloat, Floats({0.0f, 1.0f}), kTexFormatRGB24, 3, kBlitBilinear),
              (std::vector<uint8_t>{0, 255, 255, 128, 255, 255, 255, 255, 255}));
}

TEST(ImageBlitter, ClearsTheSelectedChannels)
{
    struct Case
    {
        int32_t format;
        int32_t mask;
        std::vector<uint8_t> before, after;
    };
    const ColorRGBA32 colour(255, 128, 0, 0x35);
    const Case cases[] = {
        {kTexFormatRGB565, 1, {0x00, 0x00}, {0x00, 0xFC}},
        {kTexFormatRGB565, 2, {0x34, 0x12}, {0x34, 0x12}},
        {kTexFormatRGBA32, 2, {1, 2, 3, 4}, {1, 2, 3, 0x35}},
        {kTexFormatARGB32, 3, {1, 2, 3, 4}, {0x35, 255, 128, 0}},
        {kTexFormatARGB4444, 1, {0xFF, 0xFF}, {0x80, 0xFF}},
        {kTexFormatAlpha8, 1, {7}, {7}},
        {kTexFormatAlpha8, 2, {7}, {0x35}},
        {kTexFormatBGR24, 3, {1, 2, 3}, {0, 128, 255}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> pixels = c.before;
        ClearImage(ImageReference(c.format, 1, 1, int32_t(pixels.size()), pixels.data()), colour, c.mask);
        EXPECT_EQ(pixels, c.after) << c.format << " mask " << c.mask;
    }
    std::vector<uint8_t> floats = Floats({0.5f});
    LogCapture capture;
    ClearImage(ImageReference(kTexFormatRFloat, 1, 1, 4, floats.data()), colour, 3);
    EXPECT_TRUE(Contains(capture.Text(), "Clearing float images not supported in player"));
    EXPECT_EQ(floats, Floats({0.5f}));
}

TEST(ImageBlitter, FlipsRowsAndLeavesTheMiddleRow)
{
    std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    FlipImageVertically(ImageReference(kTexFormatRGB565, 2, 3, 4, pixels.data()));
    EXPECT_EQ(pixels, (std::vector<uint8_t>{9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4}));
}

// Value 21 has two bytes a pixel and no layout: nothing reads or writes it.
TEST(ImageBlitter, LeavesTheFormatWithoutALayoutAlone)
{
    std::vector<uint8_t> pixels = {1, 2, 3, 4};
    std::vector<uint8_t> other = {9, 9, 9, 9};
    const ImageReference image(21, 1, 2, 2, pixels.data());
    BlitImage(ImageReference(kTexFormatRGB565, 1, 2, 2, other.data()), image, kBlitCopy);
    BlitImage(image, ImageReference(kTexFormatRGB565, 1, 2, 2, other.data()), kBlitBilinear);
    ClearImage(image, ColorRGBA32(0, 0, 0, 0), 3);
    FlipImageVertically(image);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(other, (std::vector<uint8_t>{9, 9, 9, 9}));
}

// Row buffers come once per blit, however many rows it has.
TEST(ImageBlitter, AllocatesOncePerBlitNotPerRow)
{
    struct Case
    {
        int32_t from, to, mode;
        uint64_t allocations;
    };
    const Case cases[] = {
        {kTexFormatRGBA32, kTexFormatRGBA32, kBlitBilinear, 0},
        // Source rows converted to the working format BGR24 through an ARGB32 row.
        {kTexFormatRGBA4444, kTexFormatBGR24, kBlitBilinear, 1},
        {kTexFormatRGB565, kTexFormatARGB4444, kBlitNearest, 1},
        {kTexFormatBGRA32, kTexFormatRGBA4444, kBlitCopy, 1},
    };
    std::vector<uint8_t> source(96 * 96 * 4, 0x5A), destination(64 * 64 * 4);
    for (const Case& c : cases)
    {
        for (int32_t size : {4, 64})
        {
            const int32_t fromBytes = GetImageFormatBytesPerPixel(c.from), toBytes = GetImageFormatBytesPerPixel(c.to);
            const ImageReference from(c.from, size + size / 2, size + size / 2, (size + size / 2) * fromBytes,
                                      source.data());
            const ImageReference to(c.to, size, size, size * toBytes, destination.data());
            const uint64_t before = GetThreadAllocationCount();
            BlitImage(from, to, c.mode);
            EXPECT_EQ(GetThreadAllocationCount() - before, c.allocations) << c.from << " -> " << c.to << " at " << size;
        }
    }
}

// The float path's intermediate image for a huge view would need 2 GiB or more: refused before
// anything is read or written.
TEST(ImageBlitter, RefusesAnIntermediateOfTwoGigabytesOrMore)
{
    std::vector<uint8_t> pixels(16, 7);
    std::vector<uint8_t> destination(2 * 2 * 16, 0xEE);
    LogCapture capture;
    BlitImage(ImageReference(kTexFormatRGBA32, 65536, 65536, 65536 * 4, pixels.data()),
              ImageReference(kTexFormatRGBAFloat, 2, 2, 32, destination.data()), kBlitBilinear);
    EXPECT_TRUE(Contains(capture.Text(), "2 GiB or more")) << capture.Text();
    EXPECT_EQ(destination, std::vector<uint8_t>(2 * 2 * 16, 0xEE));
}

// Scaling with conversion converts each source row once into a cached row (or each scaled row on
// its way out): the result must be the one a source converted beforehand gives, over every row,
// enlarging and shrinking.
TEST(ImageBlitter, ConvertedRowsScaleAsAConvertedImageDoes)
{
    struct Case
    {
        int32_t from, to, mode, sourceEdge, edge;
    };
    const Case cases[] = {
        {kTexFormatRGBA4444, kTexFormatBGR24, kBlitBilinear, 7, 19},
        {kTexFormatRGBA4444, kTexFormatBGR24, kBlitBilinear, 19, 6},
        {kTexFormatRGB565, kTexFormatRGBA32, kBlitBilinear, 5, 13},
        {kTexFormatARGB4444, kTexFormatRGB565, kBlitNearest, 16, 5},
    };
    std::mt19937 random(7);
    for (const Case& c : cases)
    {
        const int32_t fromBytes = GetImageFormatBytesPerPixel(c.from), bytes = GetImageFormatBytesPerPixel(c.to);
        std::vector<uint8_t> source(size_t(c.sourceEdge * c.sourceEdge * fromBytes));
        for (uint8_t& byte : source)
            byte = uint8_t(random());
        std::vector<uint8_t> converted(size_t(c.sourceEdge * c.sourceEdge * bytes));
        const ImageReference from(c.from, c.sourceEdge, c.sourceEdge, c.sourceEdge * fromBytes, source.data());
        const ImageReference convertedImage(c.to, c.sourceEdge, c.sourceEdge, c.sourceEdge * bytes,
                                            converted.data());
        BlitImage(from, convertedImage, kBlitCopy);
        std::vector<uint8_t> direct(size_t(c.edge * c.edge * bytes)), expected(direct.size());
        BlitImage(from, ImageReference(c.to, c.edge, c.edge, c.edge * bytes, direct.data()), c.mode);
        BlitImage(convertedImage, ImageReference(c.to, c.edge, c.edge, c.edge * bytes, expected.data()), c.mode);
        EXPECT_EQ(direct, expected) << c.from << " " << c.sourceEdge << " -> " << c.edge;
    }
}
