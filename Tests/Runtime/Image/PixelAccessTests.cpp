/*
 * Checks single-pixel, bilinear and rectangle access to raw image memory, along with gamma
 * decoding and normal-map unpacking, against hand-worked bytes and colours. Most tests walk a
 * table of cases: a row holds the input and the exact result, and a shared loop makes the call and
 * compares. Refused calls are judged by three things: the value returned, the memory left
 * untouched, and one matching message in the captured log. Because the log is shared by a whole
 * loop, it is cleared before a call whose messages are counted. The order of checks inside the
 * rectangle calls is part of what is pinned, so reordering them there changes which message a bad
 * call produces.
 */
#include "Runtime/Image/PixelAccess.h"
#include "Runtime/Image/TextureFormat.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The counts below search the log for this exact text. It parts from the write message after
// "RGBA32, ", so neither string contains the other and a read error cannot be counted as a write
// error.
const char* const kReadMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of "
    "supported compressed formats.";
const char* const kWriteMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Lays 16-bit values out in the host's byte order, as they would sit in image memory. The casts at
// the calls are needed: a plain int literal converts equally well to uint16_t and to float, which
// would make the two overloads ambiguous.
std::vector<uint8_t> Bytes(std::initializer_list<uint16_t> halves)
{
    std::vector<uint8_t> bytes(halves.size() * 2);
    std::memcpy(bytes.data(), halves.begin(), bytes.size());
    return bytes;
}

// Same copy for floats, four bytes each, with the bit patterns kept as they are, NaN included.
std::vector<uint8_t> Bytes(std::initializer_list<float> floats)
{
    std::vector<uint8_t> bytes(floats.size() * 4);
    std::memcpy(bytes.data(), floats.begin(), bytes.size());
    return bytes;
}

// Compares the four channels and names the failing one through the trace. A NaN in the expected
// colour can never match here, so callers that expect NaN test it with std::isnan instead.
void ExpectColour(const ColorRGBAf& actual, const ColorRGBAf& expected, const std::string& trace)
{
    for (int channel = 0; channel < 4; ++channel)
    {
        // EXPECT_FLOAT_EQ allows a few units in the last place, and the largest finite float is
        // only one unit from infinity. Exact equality keeps an overflowed value from passing as a
        // merely huge one.
        if (std::isinf(expected[channel]))
            EXPECT_EQ(actual[channel], expected[channel]) << trace << " channel " << channel;
        else
            EXPECT_FLOAT_EQ(actual[channel], expected[channel]) << trace << " channel " << channel;
    }
}
} // namespace

// Decodes one pixel per layout. Channels a layout lacks are expected to read as 1, so an Alpha8
// pixel is white with its own alpha and a one-channel float gives (r, 1, 1, 1).
TEST(PixelAccess, ReadsEveryUncompressedLayout)
{
    struct Case
    {
        int32_t format;
        std::vector<uint8_t> bytes;
        ColorRGBAf expected;
    };
    // Byte values are picked to give short fractions: 51 / 255 = 0.2 and 102 / 255 = 0.4. Distinct
    // values per channel expose a swapped order, as in ARGB32, where the leading 0 has to end up
    // in alpha. The half rows cover the edges of the type: 0x0001 is the smallest subnormal,
    // 2^-24, 0x0400 the smallest normal, 2^-14, 0x7BFF the largest finite value, 65504, and 0xFC00
    // minus infinity.
    const Case cases[] = {
        {kTexFormatAlpha8, {0x80}, {1, 1, 1, 128 / 255.0f}},
        {kTexFormatRGB24, {255, 0, 51}, {1, 0, 0.2f, 1}},
        {kTexFormatBGR24, {255, 0, 51}, {0.2f, 0, 1, 1}},
        {kTexFormatRGBA32, {0, 51, 102, 255}, {0, 0.2f, 0.4f, 1}},
        {kTexFormatARGB32, {0, 51, 102, 255}, {0.2f, 0.4f, 1, 0}},
        {kTexFormatBGRA32, {0, 51, 102, 255}, {0.4f, 0.2f, 0, 1}},
        {kTexFormatRGB565, Bytes({uint16_t(0xFFFF)}), {1, 1, 1, 1}},
        {kTexFormatRGB565, Bytes({uint16_t(0xF800)}), {1, 0, 0, 1}},
        // A 15, R 0, G 3, B 6 and R 15, G 0, B 3, A 6.
        {kTexFormatARGB4444, Bytes({uint16_t(0xF036)}), {0, 0.2f, 0.4f, 1}},
        {kTexFormatRGBA4444, Bytes({uint16_t(0xF036)}), {1, 0, 0.2f, 0.4f}},
        {kTexFormatRHalf, Bytes({uint16_t(0x3800)}), {0.5f, 1, 1, 1}},
        {kTexFormatRGHalf, Bytes({uint16_t(0x0001), uint16_t(0xFC00)}), {std::ldexp(1.0f, -24), -kInfinity, 1, 1}},
        {kTexFormatRGBAHalf, Bytes({uint16_t(0x7BFF), uint16_t(0x8000), uint16_t(0x0400), uint16_t(0x3C00)}),
         {65504.0f, -0.0f, std::ldexp(1.0f, -14), 1}},
        {kTexFormatRFloat, Bytes({3.5f}), {3.5f, 1, 1, 1}},
        {kTexFormatRGFloat, Bytes({3.5f, -2.0f}), {3.5f, -2.0f, 1, 1}},
        {kTexFormatRGBFloat, Bytes({1.0f, 2.0f, 3.0f}), {1, 2, 3, 1}},
        {kTexFormatRGBAFloat, Bytes({1.0f, 2.0f, 3.0f, 4.0f}), {1, 2, 3, 4}},
        {kTexFormatARGBFloat, Bytes({4.0f, 1.0f, 2.0f, 3.0f}), {1, 2, 3, 4}},
    };
    LogCapture capture;
    for (const Case& c : cases)
        ExpectColour(ReadPixelFloat(c.bytes.data(), c.format), c.expected, "format " + std::to_string(c.format));
    // Supported formats must decode without logging anything, which is checked once for the whole
    // table.
    EXPECT_EQ(capture.Text(), "");

    // Neither a 16-bit channel nor a block has a single-pixel read.
    for (const int32_t format : std::initializer_list<int32_t>{kTexFormatR16, kTexFormatDXT1, 22, kTexFormatABGR32})
    {
        capture.Clear();
        // The leading bytes are non-zero so that the all-zero colour expected below can only come
        // from the refusal, not from decoding the input. ABGR32 is in this list although the write
        // test stores it: that layout can be written but not read.
        const uint8_t bytes[16] = {0xFF, 0xFF, 0xFF, 0xFF};
        ExpectColour(ReadPixelFloat(bytes, format), ColorRGBAf(0, 0, 0, 0), "format " + std::to_string(format));
        EXPECT_EQ(CountOf(capture.Text(), kReadMessage), 1u) << format;
    }
}

// Encodes one colour per layout. Byte and packed channels are clamped to 0..1 and rounded, halves
// are truncated, and floats are stored unchanged.
TEST(PixelAccess, WritesClampRoundAndTruncate)
{
    struct Case
    {
        int32_t format;
        ColorRGBAf colour;
        std::vector<uint8_t> expected;
    };
    // One half lands exactly between two steps in both widths: 0.5 * 255 = 127.5 becomes 128, and
    // 0.5 * 15 = 7.5 becomes 8, hence 0x8888. A truncating conversion would give 127 and 7.
    const ColorRGBAf half(0.5f, 0.5f, 0.5f, 0.5f);
    // In the RGB24 row, -1 clamps to 0, 2 clamps to 255 and NaN is stored as 0. In RGB565 the
    // green is 0.5 * 63 = 31.5, rounded to 32. For halves, 65520 must stay at 0x7BFF, where
    // rounding to nearest would reach infinity, and 2^-25 drops to zero. The 9s fill channels the
    // layout does not store, so one that leaked into the output would show.
    const Case cases[] = {
        {kTexFormatRGBA32, half, {128, 128, 128, 128}},
        {kTexFormatARGB4444, half, Bytes({uint16_t(0x8888)})},
        {kTexFormatRGB24, {-1.0f, 2.0f, kNaN, 0.0f}, {0, 255, 0}},
        {kTexFormatBGR24, {1.0f, 0.2f, 0.0f, 0.0f}, {0, 51, 255}},
        {kTexFormatARGB32, {1.0f, 0.2f, 0.0f, 0.4f}, {102, 255, 51, 0}},
        {kTexFormatBGRA32, {1.0f, 0.2f, 0.0f, 0.4f}, {0, 51, 255, 102}},
        {kTexFormatABGR32, {1.0f, 0.2f, 0.0f, 0.4f}, {102, 0, 51, 255}},
        {kTexFormatAlpha8, {0.0f, 0.0f, 0.0f, 0.2f}, {51}},
        {kTexFormatRGB565, {1.0f, 0.5f, 0.0f, 0.0f}, Bytes({uint16_t(0xF800 | (32 << 5))})},
        {kTexFormatRGBA4444, {1.0f, 0.0f, 0.2f, 0.4f}, Bytes({uint16_t(0xF036)})},
        // The truncating half at each end of its tables.
        {kTexFormatRHalf, {1.0f, 9, 9, 9}, Bytes({uint16_t(0x3C00)})},
        {kTexFormatRHalf, {65520.0f, 9, 9, 9}, Bytes({uint16_t(0x7BFF)})},
        {kTexFormatRHalf, {65536.0f, 9, 9, 9}, Bytes({uint16_t(0x7C00)})},
        {kTexFormatRHalf, {std::ldexp(1.0f, -24), 9, 9, 9}, Bytes({uint16_t(0x0001)})},
        {kTexFormatRHalf, {std::ldexp(1.0f, -25), 9, 9, 9}, Bytes({uint16_t(0x0000)})},
        {kTexFormatRGHalf, {-2.0f, -kInfinity, 9, 9}, Bytes({uint16_t(0xC000), uint16_t(0xFC00)})},
        {kTexFormatRGBAHalf, {0.1f, 1e-10f, 0.5f, 2.0f},
         Bytes({uint16_t(0x2E66), uint16_t(0x0000), uint16_t(0x3800), uint16_t(0x4000)})},
        {kTexFormatRFloat, {2.5f, 9, 9, 9}, Bytes({2.5f})},
        {kTexFormatRGFloat, {2.5f, -3.0f, 9, 9}, Bytes({2.5f, -3.0f})},
        {kTexFormatRGBFloat, {1, 2, 3, 4}, Bytes({1.0f, 2.0f, 3.0f})},
        {kTexFormatRGBAFloat, {1, 2, 3, 4}, Bytes({1.0f, 2.0f, 3.0f, 4.0f})},
        {kTexFormatARGBFloat, {1, 2, 3, 4}, Bytes({4.0f, 1.0f, 2.0f, 3.0f})},
    };
    LogCapture capture;
    for (const Case& c : cases)
    {
        // One guard byte follows the pixel. It must still be 0xEE afterwards, which catches a
        // write wider than the format, such as four bytes for RGB24.
        std::vector<uint8_t> bytes(c.expected.size() + 1, 0xEE);
        WritePixelFloat(bytes.data(), c.colour, c.format);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), c.expected) << c.format << " " << c.colour.r;
        EXPECT_EQ(bytes.back(), 0xEE) << c.format;
    }
    EXPECT_EQ(capture.Text(), "");

    // A refused write leaves the destination as it was and logs once. The four bytes start with
    // distinct values so that any change to them is visible.
    for (const int32_t format : std::initializer_list<int32_t>{kTexFormatR16, kTexFormatDXT5, 21, 0})
    {
        capture.Clear();
        uint8_t bytes[4] = {1, 2, 3, 4};
        WritePixelFloat(bytes, half, format);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{1, 2, 3, 4})) << format;
        EXPECT_EQ(CountOf(capture.Text(), kWriteMessage), 1u) << format;
    }
}

// Covers how coordinates outside the image are resolved before a pixel is read or written: clamped
// to the nearest edge, or repeated with a modulo that never goes negative.
TEST(PixelAccess, SinglePixelsClampOrRepeat)
{
    // One row of four Alpha8 texels with alphas 0, 51, 102, 153, then a second row.
    const uint8_t pixels[8] = {0, 51, 102, 153, 204, 255, 0, 0};
    struct Case
    {
        int32_t width, height;
        bool clamp;
        int32_t x, y;
        float alpha;
    };
    // The lowest int32_t has no positive counterpart, so a wrap that negates the coordinate would
    // overflow on it.
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // With width 4, x = -1 and x = -5 both repeat to 3, giving 153 / 255 = 0.6, and x = 9 repeats
    // to 1, giving 0.2. Clamped (9, 5) becomes (3, 1), the last texel, which is 0. The lowest int
    // is a multiple of 4, so it lands on 0; with width 3 the remainder is -2, which moves up to 1
    // and reads 0.2. A width of 0 has nothing to take a remainder by and yields 0.
    const Case cases[] = {
        {4, 2, false, -1, 0, 0.6f}, {4, 2, true, -1, 0, 0.0f},  {0, 2, false, 5, 0, 0.0f},  {4, 2, false, 9, 0, 0.2f},
        {4, 2, false, -5, 0, 0.6f}, {4, 2, true, 9, 5, 0.0f},   {4, 2, false, 0, -1, 0.8f}, {4, 2, false, 0, 3, 0.8f},
        {4, 2, false, kMin, 0, 0.0f}, {3, 1, false, kMin, 0, 0.2f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(GetImagePixel(pixels, c.width, c.height, kTexFormatAlpha8, c.clamp, c.x, c.y).a, c.alpha)
            << c.width << " " << c.clamp << " (" << c.x << ", " << c.y << ")";

    // Writes resolve the same way; an image without pixels takes none.
    uint8_t rgba[2 * 2 * 4] = {};
    // Two pixels of four bytes make the row pitch of 8.
    ImageBuffer image(kTexFormatRGBA32, 2, 2, 8, rgba);
    // Repeating turns (-1, 2) into (1, 0), bytes 4 to 7. Clamping turns (-7, 9) into (0, 1), bytes
    // 8 to 11. The two other pixels stay zero.
    SetImagePixel(image, -1, 2, false, ColorRGBAf(1, 0, 0, 1));
    SetImagePixel(image, -7, 9, true, ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 16),
              (std::vector<uint8_t>{0, 0, 0, 0, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0}));
    // Zero width with real memory behind it, then real dimensions with a null pointer: both calls
    // must return without writing.
    SetImagePixel(ImageBuffer(kTexFormatRGBA32, 0, 2, 0, rgba), 0, 0, true, ColorRGBAf(1, 1, 1, 1));
    SetImagePixel(ImageBuffer(kTexFormatRGBA32, 2, 2, 8, nullptr), 0, 0, true, ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(rgba[0], 0);
    // SetImagePixel has every single-pixel layout, 4444 included.
    uint8_t packed[2] = {};
    SetImagePixel(ImageBuffer(kTexFormatARGB4444, 1, 1, 2, packed), 0, 0, true, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(std::vector<uint8_t>(packed, packed + 2), Bytes({uint16_t(0x8888)}));

    // Blocks without a single-pixel decoder read white.
    LogCapture capture;
    const uint8_t block[16] = {};
    for (const int32_t format : {kTexFormatDXT1, kTexFormatPVRTC_4BPP_RGB, kTexFormatATC_RGB, kTexFormatEAC_R11,
                                 kTexFormatDXT5Crunched})
    {
        capture.Clear();
        // White is the fallback here, unlike ReadPixelFloat, which gives all zeros for a format it
        // cannot decode. The message is the same and is logged once.
        ExpectColour(GetImagePixel(block, 4, 4, format, true, 1, 1), ColorRGBAf(1, 1, 1, 1), std::to_string(format));
        EXPECT_EQ(CountOf(capture.Text(), kReadMessage), 1u) << format;
    }
}

// Sampling takes u * width directly as the texel position, without subtracting one half, so u = 0
// is exactly the first texel. Anything that moves the sample points to texel centres breaks these
// numbers.
TEST(PixelAccess, BilinearHasNoHalfTexelShift)
{
    // Two texels, red 0 and 1.
    const uint8_t pixels[8] = {0, 0, 0, 255, 255, 0, 0, 255};
    struct Case
    {
        bool clamp;
        float u, v;
        float red;
    };
    // With width 2, u = 0.25 is position 0.5, an even mix of 0 and 1; with a half-texel shift it
    // would be texel 0 alone. At u = 0.75 the position is 1.5: clamping pairs texel 1 with itself
    // and gives 1, while repeating pairs it with texel 0 and gives 0.5. Repeated u = -0.25 is
    // position -0.5, between texel 1 on the left and texel 0.
    const Case cases[] = {
        {true, 0.0f, 0.0f, 0.0f},  {true, 0.25f, 0.0f, 0.5f},  {true, 0.75f, 0.0f, 1.0f},
        {false, 0.75f, 0.0f, 0.5f}, {false, -0.25f, 0.0f, 0.5f}, {true, -3.0f, 0.5f, 0.0f},
        {false, 2.25f, 0.0f, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(GetImagePixelBilinear(pixels, 2, 1, kTexFormatRGBA32, c.clamp, c.u, c.v).r, c.red)
            << c.clamp << " " << c.u << " " << c.v;

    // Two rows: the v weight mixes them the same way.
    const uint8_t rows[4] = {0, 0, 255, 255};
    // v = 0.25 over two rows is position 0.5, halfway between alpha 0 and alpha 1.
    EXPECT_FLOAT_EQ(GetImagePixelBilinear(rows, 2, 2, kTexFormatAlpha8, true, 0.0f, 0.25f).a, 0.5f);
    // Coordinates no image has still address texels inside it.
    EXPECT_TRUE(std::isnan(GetImagePixelBilinear(rows, 2, 2, kTexFormatAlpha8, false, kNaN, 0.0f).a));
    // The value is far beyond the range of int32_t, where a plain float-to-int conversion is
    // undefined, yet clamping has to bring it to the first texel.
    EXPECT_FLOAT_EQ(GetImagePixelBilinear(rows, 2, 2, kTexFormatAlpha8, true, -1e30f, 0.0f).a, 0.0f);

    LogCapture capture;
    ExpectColour(GetImagePixelBilinear(pixels, 4, 4, kTexFormatDXT1, true, 0.5f, 0.5f), ColorRGBAf(1, 1, 1, 1),
                 "DXT1");
    // A blend draws on several texels, but an unsupported format must be reported once per call,
    // not once per texel.
    EXPECT_EQ(CountOf(capture.Text(), kReadMessage), 1u);
}

// Fixes the order of the refusals for rectangle reads: size first, then bounds, then format. The
// float and the byte variant must agree on it.
TEST(PixelAccess, RectangleReadsCheckInOrder)
{
    struct Case
    {
        int32_t format;
        int32_t x, y, width, height;
        std::string message;
    };
    const std::string bounds = "Texture rectangle is out of bounds";
    // The image is 4 x 4. Bounds are tested as x < 0, y < 0, x + width, y + height, and the last
    // failure supplies the text: (3, 2, 2, 3) fails on both sums, 3 + 2 and 2 + 3, and reports the
    // second. The row with the largest int needs its sum in a wider type, since in 32 bits it
    // would overflow instead of exceeding 4. BGR24 and RHalf end the table because they have
    // single-pixel reads but no rectangle reads.
    const Case cases[] = {
        {kTexFormatRGBA32, 0, 0, 0, 1, "Width and height must be positive"},
        {kTexFormatDXT1, 0, 0, 2, -1, "Width and height must be positive"},
        // Each test that applies overwrites the text of the one before.
        {kTexFormatRGBA32, -1, 0, 2, 1, bounds + " (-1 < 0)"},
        {kTexFormatRGBA32, -1, -2, 2, 1, bounds + " (-2 < 0)"},
        {kTexFormatRGBA32, -1, 0, 6, 1, bounds + " (-1 + 6 > 4)"},
        {kTexFormatRGBA32, 3, 2, 2, 3, bounds + " (2 + 3 > 4)"},
        {kTexFormatRGBA32, std::numeric_limits<int32_t>::max(), 0, 2, 1, bounds + " (2147483647 + 2 > 4)"},
        // Bounds before the format, for blocks as for pixels.
        {kTexFormatETC1_RGB8, 2, 0, 4, 4, bounds + " (2 + 4 > 4)"},
        {kTexFormatDXT5, 0, 0, 2, 2, kReadMessage},
        {kTexFormatPVRTC_4BPP_RGB, 0, 0, 2, 2, kReadMessage},
        {kTexFormatBGR24, 0, 0, 1, 1, kReadMessage},
        {kTexFormatRHalf, 0, 0, 1, 1, kReadMessage},
    };
    // Sixteen bytes per pixel is the size of RGBAFloat, the widest format used here, so the buffer
    // is large enough for whichever format a row names.
    const std::vector<uint8_t> pixels(4 * 4 * 16, 0);
    LogCapture capture;
    for (const Case& c : cases)
    {
        std::vector<ColorRGBAf> colours(16, ColorRGBAf(7, 7, 7, 7));
        std::vector<ColorRGBA32> colours32(16, ColorRGBA32(7, 7, 7, 7));
        // Pass 0 reads into floats and pass 1 into bytes, with the same arguments and the same
        // expected message.
        for (int pass = 0; pass < 2; ++pass)
        {
            capture.Clear();
            const bool read = pass == 0 ? GetImagePixels(pixels.data(), 4, 4, c.format, c.x, c.y, c.width, c.height,
                                                         colours.data())
                                        : GetImagePixels32(pixels.data(), 4, 4, c.format, c.x, c.y, c.width, c.height,
                                                           colours32.data());
            const std::string text = capture.Text();
            EXPECT_FALSE(read) << c.message;
            EXPECT_EQ(CountOf(text, c.message), 1u) << pass << ": " << text;
            // Only the one message: no other bounds text and no second error.
            EXPECT_EQ(CountOf(text, "Texture rectangle"), c.message.find(bounds) == 0 ? 1u : 0u) << text;
            EXPECT_EQ(CountOf(text, "Unsupported"), c.message == kReadMessage ? 1u : 0u) << text;
        }
        // The 7s put in before the calls must survive, since a refused read may not touch the
        // caller's array.
        EXPECT_EQ(colours[0].r, 7.0f);
        EXPECT_EQ(colours32[0], ColorRGBA32(7, 7, 7, 7));
    }
}

// Reads the same pixel as floats and as bytes. The float result keeps values outside 0..1 and NaN,
// while the byte result clamps them.
TEST(PixelAccess, RectangleReadsByFormat)
{
    struct Case
    {
        int32_t format;
        std::vector<uint8_t> pixel;
        ColorRGBAf expected;
        ColorRGBA32 expected32;
    };
    // The second RGB565 row holds 1, 32 and 16. Replicating the top bits into the low ones gives
    // (1 << 3) | (1 >> 2) = 8, (32 << 2) | (32 >> 4) = 130 and (16 << 3) | (16 >> 2) = 132. For
    // the half and float rows, 0.5 becomes 128, 2 and 1.5 become 255, and -1 and NaN become 0.
    const Case cases[] = {
        {kTexFormatAlpha8, {51}, {1, 1, 1, 0.2f}, {255, 255, 255, 51}},
        {kTexFormatRGB24, {1, 2, 3}, {1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 1}, {1, 2, 3, 255}},
        {kTexFormatRGBA32, {1, 2, 3, 4}, {1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 4 / 255.0f}, {1, 2, 3, 4}},
        {kTexFormatARGB32, {4, 1, 2, 3}, {1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 4 / 255.0f}, {1, 2, 3, 4}},
        {kTexFormatBGRA32, {3, 2, 1, 4}, {1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 4 / 255.0f}, {1, 2, 3, 4}},
        // 5-6-5 by bit replication for bytes, divided for floats.
        {kTexFormatRGB565, Bytes({uint16_t(0xF800)}), {1, 0, 0, 1}, {255, 0, 0, 255}},
        {kTexFormatRGB565, Bytes({uint16_t((1 << 11) | (32 << 5) | 16)}), {1 / 31.0f, 32 / 63.0f, 16 / 31.0f, 1},
         {8, 130, 132, 255}},
        {kTexFormatRGBAHalf, Bytes({uint16_t(0x3800), uint16_t(0x4000), uint16_t(0xBC00), uint16_t(0x3C00)}),
         {0.5f, 2, -1, 1}, {128, 255, 0, 255}},
        {kTexFormatRGBAFloat, Bytes({0.2f, kNaN, 1.5f, 0.0f}), {0.2f, kNaN, 1.5f, 0}, {51, 0, 255, 0}},
    };
    for (const Case& c : cases)
    {
        // A 3 x 2 image of which the 2 x 1 rectangle at (1, 1) is read: the pixel, then a zero one.
        const size_t size = c.pixel.size();
        std::vector<uint8_t> image(3 * 2 * size, 0);
        std::memcpy(image.data() + (3 + 1) * size, c.pixel.data(), size);
        ColorRGBAf colours[2];
        ColorRGBA32 colours32[2];
        ASSERT_TRUE(GetImagePixels(image.data(), 3, 2, c.format, 1, 1, 2, 1, colours)) << c.format;
        ASSERT_TRUE(GetImagePixels32(image.data(), 3, 2, c.format, 1, 1, 2, 1, colours32)) << c.format;
        for (int channel = 0; channel < 4; ++channel)
        {
            if (std::isnan(c.expected[channel]))
                EXPECT_TRUE(std::isnan(colours[0][channel])) << c.format;
            else
                EXPECT_FLOAT_EQ(colours[0][channel], c.expected[channel]) << c.format << " channel " << channel;
        }
        EXPECT_EQ(colours32[0], c.expected32) << c.format;
        // The rectangle's second pixel is a zero one, as (0, 0) is.
        ColorRGBA32 zero[1];
        ASSERT_TRUE(GetImagePixels32(image.data(), 3, 2, c.format, 0, 0, 1, 1, zero)) << c.format;
        // Comparing with another zero pixel avoids a fixed value, because zero bytes decode
        // differently by format: RGB24 supplies an alpha of 255, RGBA32 an alpha of 0.
        EXPECT_EQ(colours32[1], zero[0]) << c.format;
    }
}

// Rectangle writes refuse in a different order from reads: format, size, length of the colour
// array, then bounds. The second half checks the bytes that accepted writes store.
TEST(PixelAccess, RectangleWritesCheckInOrder)
{
    struct Case
    {
        int32_t format;
        // count is the number of colours the caller says it passes; the write needs at least width
        // * height of them.
        int32_t x, y, width, height, count;
        const char* message;
    };
    // Several rows break more than one rule to show which wins. The first has a bad format and no
    // size, and the format is reported. (-1, 0, 2, 2) with 3 colours is short of 4 and also out of
    // bounds, and the count is reported. 65536 * 65536 is 2^32, which wraps to 0 in 32 bits and
    // would let 16 colours pass, so the product must be formed in a wider type.
    const Case cases[] = {
        {kTexFormatDXT1, 0, 0, 0, 0, 0, kWriteMessage},
        {kTexFormatASTC_4x4_RGBA, -1, 0, 1, 1, 1, kWriteMessage},
        {kTexFormatRGBA32, 0, 0, 0, 1, 0, "Width and height must be positive"},
        {kTexFormatRGBA32, -1, 0, 2, 2, 3, "Array size must be at least width*height"},
        {kTexFormatRGBA32, 0, 0, 65536, 65536, 16, "Array size must be at least width*height"},
        {kTexFormatRGBA32, -1, 0, 1, 1, 1, "Texture rectangle is out of bounds"},
        {kTexFormatRGBA32, 0, 3, 1, 2, 2, "Texture rectangle is out of bounds"},
        {kTexFormatRGBA32, std::numeric_limits<int32_t>::max(), 0, 1, 1, 1, "Texture rectangle is out of bounds"},
        // A format with single-pixel writes but no rectangle writes.
        {kTexFormatARGB4444, 0, 0, 1, 1, 1, kWriteMessage},
        {kTexFormatBGRA32, 0, 0, 1, 1, 1, kWriteMessage},
    };
    LogCapture capture;
    for (const Case& c : cases)
    {
        capture.Clear();
        std::vector<uint8_t> pixels(4 * 4 * 16, 0xEE);
        const std::vector<ColorRGBAf> colours(16, ColorRGBAf(0, 0, 0, 0));
        EXPECT_FALSE(SetImagePixels(pixels.data(), 4, 4, c.format, c.x, c.y, c.width, c.height, c.count,
                                    colours.data()))
            << c.message;
        EXPECT_EQ(CountOf(capture.Text(), c.message), 1u) << capture.Text();
        // The colours are all zero and the buffer all 0xEE, so even a partly written rectangle
        // would show up here.
        EXPECT_EQ(pixels, std::vector<uint8_t>(4 * 4 * 16, 0xEE)) << c.message;
    }

    struct Write
    {
        int32_t format;
        std::vector<uint8_t> expected;
    };
    const ColorRGBAf colour(1.0f, 0.5f, 0.0f, 0.2f);
    // The colour (1, 0.5, 0, 0.2) becomes bytes 255, 128, 0, 51. As halves, 0.2 is 1.6 * 2^-3, and
    // its fraction 0.6 * 1024 = 614.4 is cut to 614, giving 0x3266.
    const Write writes[] = {
        {kTexFormatAlpha8, {51}},
        {kTexFormatRGB24, {255, 128, 0}},
        {kTexFormatRGBA32, {255, 128, 0, 51}},
        {kTexFormatARGB32, {51, 255, 128, 0}},
        {kTexFormatRGB565, Bytes({uint16_t(0xF800 | (32 << 5))})},
        {kTexFormatRHalf, Bytes({uint16_t(0x3C00)})},
        {kTexFormatRGHalf, Bytes({uint16_t(0x3C00), uint16_t(0x3800)})},
        {kTexFormatRGBAHalf, Bytes({uint16_t(0x3C00), uint16_t(0x3800), uint16_t(0), uint16_t(0x3266)})},
        {kTexFormatRFloat, Bytes({1.0f})},
        {kTexFormatRGFloat, Bytes({1.0f, 0.5f})},
        {kTexFormatRGBAFloat, Bytes({1.0f, 0.5f, 0.0f, 0.2f})},
    };
    for (const Write& w : writes)
    {
        // The 1 x 2 rectangle at (1, 0) of a 2 x 2 image: pixels 1 and 3.
        const size_t size = w.expected.size();
        std::vector<uint8_t> pixels(4 * size, 0xEE);
        const ColorRGBAf colours[2] = {colour, colour};
        // A rectangle one pixel wide and two high makes the write step over a whole row between
        // its pixels. Pixels 0 and 2 keep 0xEE, which shows that neighbours in the same rows are
        // not overwritten.
        ASSERT_TRUE(SetImagePixels(pixels.data(), 2, 2, w.format, 1, 0, 1, 2, 2, colours)) << w.format;
        std::vector<uint8_t> expected(4 * size, 0xEE);
        std::copy(w.expected.begin(), w.expected.end(), expected.begin() + size);
        std::copy(w.expected.begin(), w.expected.end(), expected.begin() + 3 * size);
        EXPECT_EQ(pixels, expected) << w.format;
    }
}

// Covers the gamma curve on its own, then the decode values that are built with it in linear mode.
TEST(PixelAccess, GammaCurveAndDecodeValues)
{
    struct Curve
    {
        float value, linear;
    };
    // Up to 0.04045 the curve is a division by 12.92, which also carries negative input through.
    // At 2 the expected 4.5947938 is 2 to the power 2.2; the sRGB formula used for 0.5 would give
    // about 4.95, so values above 1 follow a different branch.
    const Curve curve[] = {
        {0.0f, 0.0f}, {0.04045f, 0.04045f / 12.92f}, {-1.0f, -1.0f / 12.92f}, {0.5f, 0.21404114f},
        {1.0f, 1.0f}, {2.0f, 4.5947938f},
    };
    for (const Curve& c : curve)
        EXPECT_FLOAT_EQ(GammaToLinear(c.value), c.linear) << c.value;

    struct Decode
    {
        int32_t mode;
        bool linear;
        float intensity;
        TextureDecodeValues plain, withIntensity;
    };
    // Linear mode raises the multiplier by the power 2.2: 2 becomes 4.5947938 and 5 becomes
    // 34.493244. Intensity scales only x, and in linear mode it goes through the gamma curve
    // first, so 0.5 multiplies by 0.21404114. Modes 3, 4 and -1 return the same values with and
    // without intensity.
    const Decode cases[] = {
        {0, false, 0.5f, {1, 0.01f, 0, 0}, {0.5f, 0.01f, 0, 0}},
        {0, true, 0.5f, {1, 0.01f, 0, 0}, {0.21404114f, 0.01f, 0, 0}},
        {1, false, 0.5f, {2, 0.01f, 0, 0}, {1, 0.01f, 0, 0}},
        {7, true, 1.0f, {4.5947938f, 0.01f, 0, 0}, {4.5947938f, 0.01f, 0, 0}},
        {2, false, 0.5f, {5, 1, 0, 0}, {2.5f, 1, 0, 0}},
        {5, true, 1.0f, {34.493244f, 2.2f, 0, 0}, {34.493244f, 2.2f, 0, 0}},
        {4, true, 0.5f, {2, 0.01f, -1, 0}, {2, 0.01f, -1, 0}},
        {3, true, 0.5f, {1, 0.01f, 0, 0}, {1, 0.01f, 0, 0}},
        {-1, false, 0.5f, {1, 0.01f, 0, 0}, {1, 0.01f, 0, 0}},
    };
    for (const Decode& c : cases)
    {
        const TextureDecodeValues plain = GetTextureDecodeValues(c.mode, c.linear);
        const TextureDecodeValues scaled = GetTextureDecodeValuesWithIntensity(c.mode, c.linear, c.intensity);
        // Flattened into arrays so that one loop compares both results; indices 0 to 3 are the
        // plain values and 4 to 7 the scaled ones.
        const float got[8] = {plain.x, plain.y, plain.z, plain.w, scaled.x, scaled.y, scaled.z, scaled.w};
        const float expected[8] = {c.plain.x,         c.plain.y,         c.plain.z,         c.plain.w,
                                   c.withIntensity.x, c.withIntensity.y, c.withIntensity.z, c.withIntensity.w};
        for (int i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ(got[i], expected[i]) << "mode " << c.mode << " linear " << c.linear << " value " << i;
    }
}

// Rebuilds a normal from two stored components: X is taken from byte 3 and Y from byte 1, then Z
// is derived, and the pixel is rewritten in place as X, Y, Z, 255.
TEST(PixelAccess, NormalMapsUnpackToThreeChannels)
{
    // Two pixels in a row of 12 bytes: the pitch is kept, the padding untouched.
    uint8_t pixels[12] = {0, 128, 0, 128, 9, 0, 9, 0, 0xEE, 0xEE, 0xEE, 0xEE};
    // For the first pixel X and Y are 128, almost zero once mapped to -1..1, so Z falls just short
    // of full and is cut to 254. In the second both are 0, meaning -1 each; their squares add up
    // to 2, which leaves no real Z, and the byte is 0. The 9s in bytes 0 and 2 are not inputs and
    // get overwritten.
    UnpackNormalMapXY(ImageBuffer(kTexFormatRGBA32, 2, 1, 12, pixels));
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 12),
              (std::vector<uint8_t>{128, 128, 254, 255, 0, 0, 0, 255, 0xEE, 0xEE, 0xEE, 0xEE}));

    // Three-byte pixels have no X in byte 3: left as they are.
    uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
    UnpackNormalMapXY(ImageBuffer(kTexFormatRGB24, 2, 1, 6, rgb));
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}
