/*
 * Checks the engine's pixel images: allocation, clipped views, copies that convert or resample,
 * blits, edge extension, block-compressed rows and mip chains. An image here either borrows a
 * local array through Init, so the test can look at the raw bytes afterwards, or owns its block
 * through Owned, which frees it at scope exit. Fill supplies repeatable noise and Bytes turns an
 * image into a vector that can be compared. High-quality copies are held against Resized, which
 * runs the resampling library on an image converted beforehand; the remaining pixel expectations
 * are worked out from the input bytes.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Image/ImageBlitter.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// The oracle for the high-quality mode: the library as the package builds it, called directly with
// the settings the mode promises.
#include <stb_image_resize.h>

namespace
{
// An owned image freed at the end of the test.
struct Owned : ImageBuffer
{
    // Allocate may leave the image without pixels, as it does for a block-compressed format, so a
    // test that needs the memory has to look at GetImageData first.
    Owned(int32_t width, int32_t height, int32_t format) { Allocate(width, height, format); }
    // Two Owned objects holding the same block would both free it, so copying is ruled out at
    // compile time.
    Owned(const Owned&) = delete;
    ~Owned() { FreePixels(); }
};

// Collects the visible pixels of all rows, row 0 first. Padding between the end of the pixels and
// the row stride is left out, so two images with different strides compare equal when their pixels
// agree.
std::vector<uint8_t> Bytes(const ImageReference& image)
{
    std::vector<uint8_t> bytes;
    const size_t row = size_t(image.GetWidth()) * size_t(GetImageFormatBytesPerPixel(image.GetFormat()));
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        bytes.insert(bytes.end(), image.GetRowPtr(y), image.GetRowPtr(y) + row);
    return bytes;
}

void Fill(const ImageReference& image, uint32_t seed)
{
    // The standard fixes the sequence of mt19937 for a given seed, so a failing comparison repeats
    // with the same bytes on any platform. The loop runs over the full row stride, padding
    // included, and keeps the low 8 bits of each number.
    std::mt19937 random(seed);
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t i = 0; i < image.GetRowBytes(); ++i)
            image.GetRowPtr(y)[i] = uint8_t(random());
}
} // namespace

TEST(ImageBuffer, InitKeepsDataOnlyForImageFormats)
{
    uint8_t pixels[64] = {};
    // These numbers are not accepted as image formats. Init still records format and row bytes for
    // them but drops the pointer, so later calls have to test the pixels and not the format or the
    // size.
    for (int32_t format : {0, 9, 10, 12, 22, 24, 61, 999})
    {
        ImageBuffer image;
        image.Init(4, 4, 16, format, pixels);
        EXPECT_EQ(image.GetImageData(), nullptr) << format;
        EXPECT_EQ(image.GetFormat(), format);
        EXPECT_EQ(image.GetRowBytes(), 16);
        // Every operation on it does nothing (and reads nothing).
        ImageBuffer source;
        // The source is a valid 4 x 4 image over the same array, so the calls below can only be
        // stopped by the missing pixels of the other image. The last CopyFrom swaps the roles and
        // makes the empty image the source.
        source.Init(4, 4, 16, kTexFormatRGBA32, pixels);
        image.CopyFrom(source, false, kImageCopyBilinear);
        image.Clear(ColorRGBA32(1, 2, 3, 4), 3);
        image.FlipVertically();
        image.BlitAt(0, 0, source);
        source.CopyFrom(image, false, kImageCopyConvert);
    }
    for (int32_t format : {1, 8, 13, 21, 23, 1000})
        EXPECT_NE(ImageBuffer().Init(1, 1, 4, format, pixels).GetImageData(), nullptr) << format;
    // A zero width drops the pointer too, even though the format is a valid one.
    EXPECT_EQ(ImageBuffer().Init(0, 1, 4, kTexFormatRGBA32, pixels).GetImageData(), nullptr);
    // All images above shared this array of zeros. The colour passed to Clear has no zero channel,
    // so a single written pixel would lower the count.
    EXPECT_EQ(std::count(pixels, pixels + 64, 0), 64);
}

TEST(ImageBuffer, AllocatesRowsAndZeroedTrailingBytes)
{
    // Rows are tight: 4 pixels of 3 bytes make 12, and two rows make 24. The 16 bytes after them,
    // at offsets 24 to 39, belong to the block as well and must read as zero.
    Owned image(4, 2, kTexFormatRGB24);
    ASSERT_NE(image.GetImageData(), nullptr);
    EXPECT_EQ(image.GetRowBytes(), 12);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.GetImageData()) % 16, 0u);
    EXPECT_EQ(std::vector<uint8_t>(image.GetImageData() + 24, image.GetImageData() + 40), std::vector<uint8_t>(16, 0));
    // A block-compressed format has no size per pixel, so there is nothing to allocate and the
    // image stays empty.
    Owned block(4, 4, kTexFormatDXT1);
    EXPECT_EQ(block.GetImageData(), nullptr);
}

// A block of 2 GiB or more would wrap 32-bit offsets: refused with an error, never allocated.
TEST(ImageBuffer, RefusesBlocksOfTwoGigabytesOrMore)
{
    struct Case
    {
        int32_t width, height, format;
    };
    // RGBAFloat takes 16 bytes a pixel, so a row of 2^30 pixels needs 2^34 bytes, which is 0 in 32
    // bits. The size therefore has to be worked out in 64 bits from the row onwards, not just for
    // the final product.
    const Case cases[] = {
        {32768, 16384, kTexFormatRGBA32},     // exactly 2^31
        {16384, 16384, kTexFormatRGBAFloat},  // 4 GiB, 0 in 32 bits
        {1 << 30, 1, kTexFormatRGBAFloat},    // the row alone overflows
        {65535, 65535, kTexFormatRGBAFloat},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case makes sure the message found was logged by this case and not
        // by the one before.
        LogCapture capture;
        ImageBuffer image;
        image.Allocate(c.width, c.height, c.format);
        EXPECT_EQ(image.GetImageData(), nullptr) << c.width << " x " << c.height;
        EXPECT_TRUE(Contains(capture.Text(), "2 GiB or more")) << capture.Text();
        // Reformat has to refuse the same sizes, also when it starts from an image that has no
        // block yet.
        image.Reformat(c.width, c.height, c.format, false);
        EXPECT_EQ(image.GetImageData(), nullptr);
    }
}

TEST(ImageBuffer, ReformatKeepsABlockLargeEnough)
{
    struct Case
    {
        int32_t fromEdge, toEdge;
        bool exactSize;
        uint64_t allocations;
    };
    // An 8 x 8 block holds 256 bytes and a 4 x 4 image needs 64. Without exactSize the larger
    // block is kept; with it the block is replaced. Growing from 4 to 8 allocates either way, and
    // an equal size allocates nothing even when an exact fit is asked for.
    const Case cases[] = {{8, 4, false, 0}, {8, 4, true, 1}, {4, 8, false, 1}, {4, 8, true, 1}, {8, 8, true, 0}};
    for (const Case& c : cases)
    {
        Owned image(c.fromEdge, c.fromEdge, kTexFormatRGBA32);
        uint8_t* const before = image.GetImageData();
        // Read after the constructor, so the allocation made by Owned itself is not counted.
        const uint64_t count = GetThreadAllocationCount();
        image.Reformat(c.toEdge, c.toEdge, kTexFormatRGBA32, c.exactSize);
        EXPECT_EQ(GetThreadAllocationCount() - count, c.allocations) << c.fromEdge << " to " << c.toEdge;
        if (c.allocations == 0)
        {
            EXPECT_EQ(image.GetImageData(), before);
        }
        // The shape has to follow the request even when the old block stays: going from 8 to 4 the
        // row shrinks from 32 to 16 bytes inside the same memory.
        EXPECT_EQ(image.GetWidth(), c.toEdge);
        EXPECT_EQ(image.GetRowBytes(), c.toEdge * 4);
    }
    // To a format with no pixels: the block goes.
    Owned image(4, 4, kTexFormatRGBA32);
    image.Reformat(4, 4, kTexFormatDXT5, false);
    EXPECT_EQ(image.GetImageData(), nullptr);
}

TEST(ImageBuffer, SubImagesAreClippedToTheImage)
{
    struct Case
    {
        int32_t x, y, width, height;
        int32_t left, bottom, expectedWidth, expectedHeight;
    };
    // Origin and extent are clamped separately. For x = -2 and width 5 the origin becomes 0 and
    // the width stays 5, while y = 3 leaves 16 - 3 = 13 of the 20 rows asked for. An origin of 20
    // clamps to 16, one past the last column, with width 0; a negative width also becomes 0. The
    // height is kept in both of those cases.
    const Case cases[] = {
        {-2, 3, 5, 20, 0, 3, 5, 13},  // a negative origin does not shorten the extent
        {14, 14, 8, 8, 14, 14, 2, 2}, {20, 0, 4, 4, 16, 0, 0, 4}, {0, 0, -3, 4, 0, 0, 0, 4},
    };
    Owned image(16, 16, kTexFormatRGB24);
    for (const Case& c : cases)
    {
        // The view points into the pixels of image and must not outlive or free them, hence a
        // plain ImageBuffer and not an Owned.
        const ImageBuffer view = image.GetSubImage(c.x, c.y, c.width, c.height);
        EXPECT_EQ(view.GetWidth(), c.expectedWidth) << c.x << ", " << c.y;
        EXPECT_EQ(view.GetHeight(), c.expectedHeight);
        // A view keeps the stride of its parent, 16 x 3 = 48, whatever its own width. Code that
        // derives the stride from the view's width would walk into the wrong rows.
        EXPECT_EQ(view.GetRowBytes(), 48);
        EXPECT_EQ(view.GetImageData(), image.GetImageData() + c.bottom * 48 + c.left * 3);
    }
    // A view of an image without pixels is empty as well: the 4 x 4 asked for is clamped to a
    // width of 0.
    const ImageBuffer empty = ImageBuffer().GetSubImage(0, 0, 4, 4);
    EXPECT_EQ(empty.GetImageData(), nullptr);
    EXPECT_EQ(empty.GetWidth(), 0);
}

TEST(ImageBuffer, ConvertingCopyLeavesRowsOutsideTheOverlap)
{
    std::vector<uint8_t> source(4 * 4);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i + 1);
    // Twice as tall and half as wide as the source, so the two share 2 columns and 4 rows. The
    // marker 0xEE shows which bytes the copy left alone.
    std::vector<uint8_t> destination(2 * 8, 0xEE);
    ImageBuffer from, to;
    from.Init(4, 4, 4, kTexFormatAlpha8, source.data());
    to.Init(2, 8, 2, kTexFormatAlpha8, destination.data());
    to.CopyFrom(from, false, kImageCopyConvert);
    // The first two pixels of the source rows, which start at 1, 5, 9 and 13. The last four
    // destination rows, 8 bytes, keep the marker.
    std::vector<uint8_t> expected = {1, 2, 5, 6, 9, 10, 13, 14};
    expected.resize(16, 0xEE);
    EXPECT_EQ(destination, expected);
    // Nearest and bilinear at equal sizes copy as mode 0 does.
    std::vector<uint8_t> same(16, 0);
    ImageBuffer copy;
    copy.Init(4, 4, 4, kTexFormatAlpha8, same.data());
    copy.CopyFrom(from, false, kImageCopyBilinear);
    EXPECT_EQ(same, source);
}

namespace
{
// Gives the expected bytes of a high-quality copy as tightly packed rows. The alpha argument is
// the index of the alpha channel, which the library uses to weigh the colours: 3 for RGBA32 and 0
// for ARGB32. The filter is picked for each axis on its own, Mitchell when that axis shrinks and
// the cubic B-spline otherwise, so one call can use both.
std::vector<uint8_t> Resized(const ImageReference& image, int32_t width, int32_t height, int channels, int alpha)
{
    std::vector<uint8_t> out(size_t(width * height * channels));
    stbir_resize(image.GetImageData(), image.GetWidth(), image.GetHeight(), image.GetRowBytes(), out.data(), width,
                 height, width * channels, STBIR_TYPE_UINT8, channels, alpha, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                 width < image.GetWidth() ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE,
                 height < image.GetHeight() ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE,
                 STBIR_COLORSPACE_LINEAR, nullptr);
    return out;
}
} // namespace

TEST(ImageBuffer, HighQualityResamplesInTheWorkingFormat)
{
    // RGB565 to RGBA32: the destination's format comes first in the list; the source is converted
    // at its size, then resampled (shrinking on x, enlarging on y).
    {
        Owned source(8, 4, kTexFormatRGB565);
        Fill(source, 1);
        // The expected result is built in two separate steps, a converting copy at equal size and
        // then the resampling, so a difference points at the combination made by the high-quality
        // mode.
        Owned converted(8, 4, kTexFormatRGBA32);
        converted.CopyFrom(source, false, kImageCopyConvert);
        Owned destination(5, 7, kTexFormatRGBA32);
        destination.CopyFrom(source, false, kImageCopyHighQuality);
        EXPECT_EQ(Bytes(destination), Resized(converted, 5, 7, 4, 3));
    }
    // ARGB4444 to RGB565: neither is in the list; both ends go through ARGB32 (alpha at 0 weighs
    // the colours, so any other working format gives other bytes).
    {
        Owned source(6, 6, kTexFormatARGB4444);
        Fill(source, 2);
        Owned converted(6, 6, kTexFormatARGB32);
        converted.CopyFrom(source, false, kImageCopyConvert);
        // From 6 x 6 to 3 x 9, so x shrinks and y grows here as well. The rows of the result are 3
        // x 4 = 12 bytes, the stride given to ImageReference below.
        std::vector<uint8_t> resampled = Resized(converted, 3, 9, 4, 0);
        Owned expected(3, 9, kTexFormatRGB565);
        expected.CopyFrom(ImageReference(kTexFormatARGB32, 3, 9, 12, resampled.data()), false, kImageCopyConvert);
        Owned destination(3, 9, kTexFormatRGB565);
        destination.CopyFrom(source, false, kImageCopyHighQuality);
        EXPECT_EQ(Bytes(destination), Bytes(expected));
    }
    // RHalf to RGFloat has no working format: the destination stays.
    {
        Owned source(4, 4, kTexFormatRHalf);
        Fill(source, 3);
        Owned destination(2, 2, kTexFormatRGFloat);
        // RGFloat takes 8 bytes a pixel, so the 2 x 2 image is 32 bytes, and all of them must
        // still hold the marker after the copy.
        std::memset(destination.GetImageData(), 0x11, 2 * 2 * 8);
        destination.CopyFrom(source, false, kImageCopyHighQuality);
        EXPECT_EQ(Bytes(destination), std::vector<uint8_t>(32, 0x11));
    }
}

TEST(ImageBuffer, AssignAndReplaceTakeTheSourcesShape)
{
    Owned source(3, 2, kTexFormatRGB24);
    Fill(source, 4);
    // Starts with another size and another format, so Assign has to replace the whole shape and
    // not just the pixels.
    Owned image(8, 8, kTexFormatAlpha8);
    image.Assign(source, false);
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetFormat(), kTexFormatRGB24);
    EXPECT_EQ(Bytes(image), Bytes(source));
    // Source and destination are the same object. The pixels must survive, so they may not be
    // released or overwritten before they have been read.
    image.Assign(image, true);
    EXPECT_EQ(Bytes(image), Bytes(source));

    // From itself, to another size and format.
    image.ResizeAndConvert(6, 4, kTexFormatRGBA32, kImageCopyNearest);
    EXPECT_EQ(image.GetWidth(), 6);
    EXPECT_EQ(image.GetRowBytes(), 24);
    // RGB24 has no alpha, so the conversion fills in 255. With nearest sampling the first pixel
    // comes straight from the first source pixel, which is why its red byte can be compared
    // exactly.
    EXPECT_EQ(image.GetImageData()[3], 255);
    EXPECT_EQ(image.GetImageData()[0], source.GetImageData()[0]);
    // A second call with the same shape again reads and writes the same image, and must end up in
    // the block it already had.
    uint8_t* const kept = image.GetImageData();
    image.ResizeAndConvert(6, 4, kTexFormatRGBA32, kImageCopyNearest);
    EXPECT_EQ(image.GetImageData(), kept);
}

TEST(ImageBuffer, BlitAtClipsToTheDestination)
{
    struct Case
    {
        int32_t x, y;
        std::vector<uint8_t> expected;
    };
    // A 2 x 2 source (1 2 / 3 4, row 0 first) into a 3 x 3 destination of zeros.
    const Case cases[] = {
        {0, 0, {1, 2, 0, 3, 4, 0, 0, 0, 0}},
        {-1, 0, {2, 0, 0, 4, 0, 0, 0, 0, 0}},
        {2, 2, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {1, -1, {0, 3, 4, 0, 0, 0, 0, 0, 0}},
        {3, 0, std::vector<uint8_t>(9, 0)},
    };
    // At x = -1 the left column (1 and 3) falls outside, so 2 and 4 land in column 0. At y = -1
    // row 0 falls outside, so 3 and 4 land in destination row 0. At x = 3 nothing overlaps and
    // nothing is written.
    uint8_t pixels[4] = {1, 2, 3, 4};
    ImageBuffer source;
    source.Init(2, 2, 2, kTexFormatAlpha8, pixels);
    for (const Case& c : cases)
    {
        std::vector<uint8_t> destination(9, 0);
        ImageBuffer image;
        image.Init(3, 3, 3, kTexFormatAlpha8, destination.data());
        image.BlitAt(c.x, c.y, source);
        EXPECT_EQ(destination, c.expected) << c.x << ", " << c.y;
    }
}

TEST(ImageBuffer, ExtendsEdgesFromTheLastValidPixels)
{
    struct Case
    {
        int32_t validWidth, validHeight;
        std::vector<uint8_t> expected;
    };
    const std::vector<uint8_t> original = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // For 2 x 2 valid pixels the rows are widened first, 1 2 becoming 1 2 2 and 4 5 becoming 4 5
    // 5. The last widened row is then repeated downwards, so the corner also takes the 5. With a
    // valid width of 0 there is no pixel to extend from and the image stays as it was.
    const Case cases[] = {
        {3, 3, original},
        {2, 2, {1, 2, 2, 4, 5, 5, 4, 5, 5}},
        {1, 1, std::vector<uint8_t>(9, 1)},
        {3, 1, {1, 2, 3, 1, 2, 3, 1, 2, 3}},
        {0, 2, original},
    };
    for (const Case& c : cases)
    {
        // The edges are written in place, so each case works on its own copy of the original.
        std::vector<uint8_t> pixels = original;
        ExtendImageEdges(ImageReference(kTexFormatAlpha8, 3, 3, 3, pixels.data()), c.validWidth, c.validHeight);
        EXPECT_EQ(pixels, c.expected) << c.validWidth << " x " << c.validHeight;
    }
}

TEST(ImageBuffer, CopiesBlockRowsIntoALargerImage)
{
    struct Case
    {
        int32_t format, width, height, destinationWidth, destinationHeight;
        size_t blockBytes, sourceBlocks, destinationRowBlocks, rows, destinationRows;
    };
    // Counts are in blocks, with partial blocks rounded up: 5 x 5 pixels in 4 x 4 blocks are 2 by
    // 2 blocks, and 7 x 6 pixels in 6 x 6 blocks are 2 by 1.
    const Case cases[] = {
        {kTexFormatDXT1, 8, 4, 16, 8, 8, 2, 4, 1, 2},
        {kTexFormatDXT5, 5, 5, 8, 12, 16, 2, 2, 2, 3},
        {kTexFormatASTC_6x6_RGBA, 7, 6, 18, 12, 16, 2, 3, 1, 2},
        {kTexFormatETC2_RGB8A1, 4, 4, 4, 4, 8, 1, 1, 1, 1},
    };
    for (const Case& c : cases)
    {
        // At most 64 bytes long, so the values run from 1 to 64 and can't be mistaken for the zero
        // padding or the 0xEE marker.
        std::vector<uint8_t> source(c.blockBytes * c.sourceBlocks * c.rows);
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = uint8_t(i + 1);
        std::vector<uint8_t> destination(c.blockBytes * c.destinationRowBlocks * c.destinationRows, 0xEE);
        CopyBlockRows(c.format, source.data(), c.width, c.height, destination.data(), c.destinationWidth,
                      c.destinationHeight, true);
        // With zeroPad, blocks right of the source and block rows after it are cleared. Starting
        // from zeros and placing the source rows at the destination's stride describes exactly
        // that.
        std::vector<uint8_t> expected(destination.size(), 0);
        for (size_t row = 0; row < c.rows; ++row)
            std::memcpy(expected.data() + row * c.destinationRowBlocks * c.blockBytes,
                        source.data() + row * c.sourceBlocks * c.blockBytes, c.sourceBlocks * c.blockBytes);
        EXPECT_EQ(destination, expected) << c.format;
        // Without zeroPad the rest stays.
        std::fill(destination.begin(), destination.end(), 0xEE);
        CopyBlockRows(c.format, source.data(), c.width, c.height, destination.data(), c.destinationWidth,
                      c.destinationHeight, false);
        // The last byte belongs to the padding when the destination has more block rows or wider
        // ones. In the 4 x 4 case both are one block, so the last byte comes from the source.
        EXPECT_EQ(destination.back(), c.destinationRows > c.rows || c.destinationRowBlocks > c.sourceBlocks ? 0xEE : expected.back());
    }
    // A destination narrower than the source is left alone rather than overrun.
    std::vector<uint8_t> source(64, 1), destination(16, 0xEE);
    // The source row is 4 blocks of 8 bytes, 32 in all, and the destination row is 2 blocks, 16
    // bytes. The call also skips the zeroing, although zeroPad is set.
    CopyBlockRows(kTexFormatDXT1, source.data(), 16, 4, destination.data(), 8, 4, true);
    EXPECT_EQ(destination, std::vector<uint8_t>(16, 0xEE));
}

TEST(ImageBuffer, ExpandsDXT1BlocksToOpaqueDXT5)
{
    std::vector<uint8_t> source(3 * 2 * 8);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i);
    // 10 x 6: 3 blocks by 2 rows, into rows of 4 blocks.
    std::vector<uint8_t> destination(4 * 2 * 16, 0xEE);
    // The last argument is the destination width in pixels: 16 pixels are the 4 blocks of a row.
    // The returned pointer is where reading stopped, so a caller can go on with whatever follows
    // in the source.
    const uint8_t* end = ExpandDXT1BlocksToDXT5(source.data(), 10, 6, destination.data(), 16);
    EXPECT_EQ(end, source.data() + source.size());
    for (size_t row = 0; row < 2; ++row)
    {
        for (size_t block = 0; block < 4; ++block)
        {
            // A DXT5 block is 8 bytes of alpha followed by 8 bytes laid out like a DXT1 block.
            // With all alpha bytes at 0xFF both end points are 255 and each index selects 255, so
            // the pixels are opaque. The colour half is the source block unchanged.
            const uint8_t* out = destination.data() + (row * 4 + block) * 16;
            if (block == 3)
            {
                EXPECT_EQ(out[0], 0xEE);
                continue;
            }
            EXPECT_EQ(std::vector<uint8_t>(out, out + 8), std::vector<uint8_t>(8, 0xFF));
            EXPECT_EQ(std::vector<uint8_t>(out + 8, out + 16),
                      std::vector<uint8_t>(source.begin() + (row * 3 + block) * 8, source.begin() + (row * 3 + block + 1) * 8));
        }
    }
}

TEST(ImageBuffer, GeneratesMipChains)
{
    // A 4 x 4 x 3 volume: level 1 (2 x 2 x 1) averages slices 0 and 1; slice 2 is not used.
    {
        // Levels lie one after another: 192 bytes for level 0, in slices of 64, then 16 bytes,
        // then 4. The average of 100 and 51 is 75.5, stored as 75, and the last level averages
        // equal values. Any share of the third slice, filled with 255, would raise the result.
        std::vector<uint8_t> chain(4 * 4 * 3 * 4 + 2 * 2 * 4 + 4, 0);
        std::fill(chain.begin(), chain.begin() + 64, 100);
        std::fill(chain.begin() + 64, chain.begin() + 128, 51);
        std::fill(chain.begin() + 128, chain.begin() + 192, 255);
        GenerateMipChain(chain.data(), 4, 4, 3, kTexFormatRGBA32);
        EXPECT_EQ(std::vector<uint8_t>(chain.begin() + 192, chain.end()), std::vector<uint8_t>(20, 75));
    }
    // Halves average as floats and encode truncating: 1.0 and 0.10009765625 (0x2E67) give
    // 0.550048828125, half way between 0x3866 and 0x3867; the rounding rule would take 0x3867.
    {
        // Eight halves for level 0 and one for level 1, so the result sits at index 8.
        std::vector<uint16_t> chain(2 * 2 * 2 + 1, 0);
        std::fill(chain.begin(), chain.begin() + 4, uint16_t(0x3C00));
        std::fill(chain.begin() + 4, chain.begin() + 8, uint16_t(0x2E67));
        GenerateMipChain(reinterpret_cast<uint8_t*>(chain.data()), 2, 2, 2, kTexFormatRHalf);
        EXPECT_EQ(chain[8], 0x3866);
    }
    // A 2D chain: each level the bilinear half of the one before.
    {
        // Levels of 4, 2 and 1 pixels. The pairs give (0 + 100) / 2 = 50 and (200 + 250) / 2 =
        // 225, and then (50 + 225) / 2 = 137.5, which is stored as 137.
        std::vector<uint8_t> chain = {0, 100, 200, 250, 0, 0, 0};
        GenerateMipChain(chain.data(), 4, 1, 1, kTexFormatAlpha8);
        EXPECT_EQ(chain, (std::vector<uint8_t>{0, 100, 200, 250, 50, 225, 137}));
    }
}
