/*
 * Checks the PNG decoder and the bundle resource name rule of the host layer. Small PNGs are built
 * in memory by the test helpers, passed to DecodePng as pointer and length, and the resulting
 * image is compared with hand-worked bytes. Refused input has to give false and a reason, and in
 * the damaged-file cases an image still empty.
 */
#include "Platform/Host/HostImages.h"
#include "Tests/TestSupport/PngBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Mirel::Host::DecodePng;
using Mirel::Host::Image;

// Every colour type and depth comes out as RGBA8 rows from the top.
TEST(HostImages, DecodesEveryColourTypeToRgba)
{
    // One PNG and the four RGBA bytes expected for its top left pixel; name labels the failure
    // messages.
    struct Case
    {
        const char* name;
        std::vector<uint8_t> png;
        std::vector<uint8_t> firstPixel;
    };
    // Where the format has no alpha, 255 is expected. Gray 77 is repeated over three channels, and
    // the one-bit row 0x80 has its top bit set, so the leftmost pixel is white. Of 16-bit samples
    // the high byte stays: 0x12, 0x34 gives 0x12. Palette index 1 picks the second triple, 200,
    // 100, 50.
    const Case cases[] = {
        {"rgba8", test::MakePng(2, 2, 8, 6, {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}}), {1, 2, 3, 4}},
        {"rgb8", test::MakePng(1, 2, 8, 2, {{10, 20, 30}, {40, 50, 60}}), {10, 20, 30, 255}},
        {"gray8", test::MakePng(2, 1, 8, 0, {{77, 78}}), {77, 77, 77, 255}},
        {"gray1", test::MakePng(8, 1, 1, 0, {{0x80}}), {255, 255, 255, 255}},
        {"grayalpha", test::MakePng(1, 1, 8, 4, {{90, 12}}), {90, 90, 90, 12}},
        {"rgb16", test::MakePng(1, 1, 16, 2, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}}), {0x12, 0x56, 0x9A, 255}},
        {"palette", test::MakePng(2, 1, 8, 3, {{1, 0}}, {1, 2, 3, 200, 100, 50}), {200, 100, 50, 255}},
    };
    for (const Case& c : cases)
    {
        Image image;
        std::string error;
        ASSERT_TRUE(DecodePng(c.png.data(), c.png.size(), image, error)) << c.name << ": " << error;
        // The cast comes first so that the product is computed in size_t.
        EXPECT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * image.height * 4) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(image.pixels.begin(), image.pixels.begin() + 4), c.firstPixel) << c.name;
    }
    Image image;
    std::string error;
    const auto rgba = test::MakePng(2, 2, 8, 6, {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}});
    ASSERT_TRUE(DecodePng(rgba.data(), rgba.size(), image, error));
    // Two pixels of four bytes make a row of 8, so index 8 is the second row's first red value.
    EXPECT_EQ(image.pixels[8], 9); // the second row starts the second half
}

// Damaged or oversized files are refused whole, with a reason.
TEST(HostImages, RefusesDamagedAndOversizedFiles)
{
    const std::vector<uint8_t> good = test::MakeSolidPng(4, 4, {1, 2, 3, 4});
    std::vector<uint8_t> badCrc = good;
    // Signature 8, length 4, type 4 and header data 13 bytes put the checksum at offset 29.
    badCrc[29] ^= 0xFF; // inside the header chunk's checksum
    // The closing IEND chunk takes 12 bytes, so losing 20 also cuts into the chunk before it.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() - 20));
    const std::vector<uint8_t> huge = test::MakePng(Mirel::Host::kMaxPngSide + 1, 1, 8, 0, {{0}});
    // 8192 x 4096 is 33,554,432 pixels, or 134,217,728 bytes as RGBA.
    const std::vector<uint8_t> manyPixels = test::MakePng(8192, 4096, 8, 0, {{0}});
    const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'p', 'n', 'g', '!'};
    const std::vector<const std::vector<uint8_t>*> damaged = {&badCrc, &truncated, &huge, &manyPixels, &text};
    for (const std::vector<uint8_t>* bytes : damaged)
    {
        Image image;
        std::string error;
        EXPECT_FALSE(DecodePng(bytes->data(), bytes->size(), image, error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(image.pixels.empty());
        EXPECT_EQ(image.width, 0u);
    }
    Image image;
    std::string error;
    EXPECT_FALSE(DecodePng(nullptr, 0, image, error));
}

TEST(HostImages, BundleResourceNamesAreSingleFileNames)
{
    // Both slash directions are refused, as are the empty name and the parent directory.
    for (const char* bad : {"", "../secret", "a/b", "a\\b", ".."})
        EXPECT_FALSE(Mirel::Host::IsValidBundleResourceName(bad)) << bad;
    for (const char* good : {"LaunchImage-800-667h@2x", "LaunchImage~ipad", "LaunchScreen-iPhone"})
        EXPECT_TRUE(Mirel::Host::IsValidBundleResourceName(good)) << good;
}

} // namespace
