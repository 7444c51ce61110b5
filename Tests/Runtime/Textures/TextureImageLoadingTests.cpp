/*
 * Checks how encoded image bytes become the pixels of a 2D texture: PNG and JPEG are decoded, and
 * anything else is replaced by a built-in 8 x 8 question mark. The inputs are encoded in memory
 * from small images with known texels, loaded into textures of various sizes and formats, and
 * compared through a tightly packed copy of level 0. Loading reports success for the question mark
 * too, so the tests tell the outcomes apart by pixels, format and logged warnings. Rows are stored
 * bottom first throughout, while the reference picture is written top first.
 */
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageEncoder.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureImageLoading.h"
#include "Tests/Runtime/Textures/TextureKindsSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// The picture as a viewer sees it, top row first: '#' red, '.' white.
const char* const kPictureFromTheTop[8] = {
    "..####..", ".##..##.", ".##..##.", "....##..", "...##...", "........", "...##...", "...##...",
};

// device is declared before scope so that it outlives it, and the textures in made are destroyed
// in TearDown while both still exist.
class TextureImageLoadingTest : public testing::Test
{
protected:
    // Fixes the capabilities the results depend on. S3TC is off by default here, and the
    // compression test turns it on for itself; scope puts the old values back afterwards.
    void SetUp() override
    {
        scope.Caps().npotSupport = kNPOTFull;
        scope.Caps().maxTextureSize = 16384;
        scope.Caps().hasS3TC = false;
    }
    void TearDown() override
    {
        for (Object* object : made)
            DestroySingleObject(object);
    }
    Texture2D* Make(int32_t width, int32_t height, int32_t format, bool mips)
    {
        Texture2D* texture = MakeTextureObject<Texture2D>();
        made.push_back(texture);
        texture->SetName("photo");
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_TRUE(texture->Resize(width, height, format, mips ? uint32_t(kTextureCreateMipMaps) : 0u, 1, -1, nullptr));
        return texture;
    }
    // Copies the pixels row by row through GetRowPtr, so any padding between rows is left out and
    // the result can be compared as one block. A texture without a writable level 0 gives an empty
    // result.
    static Bytes Level0(Texture2D& texture)
    {
        ImageBuffer view;
        if (!texture.GetWritableImage(view, 0, 0))
            return {};
        Bytes bytes;
        const size_t row = size_t(view.GetWidth()) * size_t(GetTextureFormatBytesPerPixel(view.GetFormat()));
        for (int32_t y = 0; y < view.GetHeight(); ++y)
            bytes.insert(bytes.end(), view.GetRowPtr(y), view.GetRowPtr(y) + row);
        return bytes;
    }
    static bool IsQuestionMark(Texture2D& texture)
    {
        // Size and format are checked first because the indexing below relies on 8 x 8 texels of 3
        // bytes.
        if (texture.GetWidth() != 8 || texture.GetHeight() != 8 || texture.GetFormat() != kTexFormatRGB24)
            return false;
        const Bytes pixels = Level0(texture);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
            {
                // Stored bottom row first.
                const bool red = kPictureFromTheTop[7 - y][x] == '#';
                // White is 255 in all three channels and red keeps only the first. Stored row 0 is
                // compared with the picture's row 7, so an upside-down picture fails.
                const uint8_t* p = &pixels[size_t(y * 8 + x) * 3];
                if (p[0] != 255 || p[1] != (red ? 0 : 255) || p[2] != (red ? 0 : 255))
                    return false;
            }
        return true;
    }
    // A 4 x 4 RGBA32 image with distinct texels, as a PNG (file rows from the top).
    static Bytes SmallPng(ImageBuffer& image)
    {
        image.Allocate(4, 4, kTexFormatRGBA32);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
            {
                // Red follows the column and green the row, so a flip or a swap of axes shows.
                // Texel (1, 2) is 10, 20, 102 + 1 = 103 with alpha 201; alpha below 255 also shows
                // whether it survives.
                uint8_t* p = image.GetRowPtr(y) + x * 4;
                p[0] = uint8_t(10 * x), p[1] = uint8_t(10 * y), p[2] = uint8_t(100 + x + y), p[3] = uint8_t(200 + x);
            }
        dynamic_array<uint8_t> png;
        EncodeImageToPNG(image, png);
        return Bytes(png.begin(), png.end());
    }
    // Counts the prints that mention the replacement picture, so unrelated log output does not
    // disturb the tests.
    static size_t Warnings(const LogCapture& log)
    {
        size_t count = 0;
        for (const LogCapture::Print& print : log.Prints())
            count += print.text.find("question-mark picture") != std::string::npos ? 1 : 0;
        return count;
    }

    UploadRecordingDevice device;
    TextureDeviceScope scope {device};
    std::vector<Object*> made;
};
} // namespace

TEST_F(TextureImageLoadingTest, NoBytesLoadTheQuestionMarkQuietly)
{
    const uint8_t byte = 0x89;
    // Either a null pointer or a length of zero counts as no bytes, whatever the other one says.
    const std::pair<const uint8_t*, size_t> cases[] = {{nullptr, 0}, {nullptr, 100}, {&byte, 0}};
    for (const auto& [data, length] : cases)
    {
        SCOPED_TRACE(length);
        Texture2D* texture = Make(4, 4, kTexFormatARGB32, true);
        LogCapture log;
        EXPECT_TRUE(LoadImage(*texture, data, length, false, false));
        EXPECT_TRUE(IsQuestionMark(*texture));
        // The texture was made with mips, yet the question mark leaves it with a single level.
        EXPECT_EQ(texture->GetMipmapCount(), 1);
        EXPECT_EQ(Warnings(log), 0u);
    }
}

TEST_F(TextureImageLoadingTest, UndecodableBytesLoadTheQuestionMarkWithOneWarning)
{
    ImageBuffer image;
    const Bytes png = SmallPng(image);
    image.FreePixels();
    // In turn: a format that is not supported, a PNG cut one byte into the checksum of its header
    // chunk (8 + 4 + 4 + 13 = 29), a JPEG that ends inside a segment length, and a PNG signature
    // followed by no complete chunk.
    const Bytes cases[] = {
        {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0},
        Bytes(png.begin(), png.begin() + 30),
        {0xFF, 0xD8, 0xFF, 0xE0, 0x00},
        {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0},
    };
    for (const Bytes& bytes : cases)
    {
        SCOPED_TRACE(bytes.size());
        Texture2D* texture = Make(16, 16, kTexFormatARGB32, false);
        LogCapture log;
        // The last argument names where the bytes came from and is used in the warning, next to
        // the texture's own name.
        EXPECT_TRUE(LoadImageIntoTexture(*texture, bytes.data(), bytes.size(), false, false, "Downloads/cat.png"));
        EXPECT_TRUE(IsQuestionMark(*texture));
        EXPECT_EQ(Warnings(log), 1u);
        EXPECT_NE(log.Text().find("'photo'"), std::string::npos);
        EXPECT_NE(log.Text().find("Downloads/cat.png"), std::string::npos);
    }
    // Without a source the warning names the texture alone.
    Texture2D* texture = Make(2, 2, kTexFormatARGB32, false);
    // A new capture, so the text searched below holds only the warning for this load.
    LogCapture log;
    EXPECT_TRUE(LoadImageIntoTexture(*texture, cases[0].data(), cases[0].size(), false, false));
    EXPECT_EQ(Warnings(log), 1u);
    EXPECT_EQ(log.Text().find(" of "), std::string::npos);
}

TEST_F(TextureImageLoadingTest, PngKeepsATextureOfItsSizeAndFormatElseResizesIt)
{
    ImageBuffer image;
    const Bytes png = SmallPng(image);
    // The expected level 0 in ARGB32, stored as the image is.
    Bytes expected;
    // The PNG is decoded as RGBA and stored with alpha first, so texel (1, 2) becomes 201, 10, 20,
    // 103. This must run before FreePixels, since it reads the image's rows.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
        {
            const uint8_t* p = image.GetRowPtr(y) + x * 4;
            expected.insert(expected.end(), {p[3], p[0], p[1], p[2]});
        }
    image.FreePixels();

    Texture2D* same = Make(4, 4, kTexFormatARGB32, true);
    // Taken before loading, to show that a matching texture keeps its whole mip chain.
    const int32_t mips = same->GetMipmapCount();
    EXPECT_TRUE(LoadImageIntoTexture(*same, png.data(), png.size(), false, false));
    EXPECT_EQ(same->GetFormat(), kTexFormatARGB32);
    EXPECT_EQ(same->GetMipmapCount(), mips);
    EXPECT_EQ(Level0(*same), expected);

    // The size matches but the format has no alpha, so the texture is changed to ARGB32.
    Texture2D* rgb = Make(4, 4, kTexFormatRGB24, false);
    EXPECT_TRUE(LoadImageIntoTexture(*rgb, png.data(), png.size(), false, false));
    EXPECT_EQ(rgb->GetFormat(), kTexFormatARGB32);
    EXPECT_EQ(Level0(*rgb), expected);

    // Another size: resized, keeping whether it had mips.
    Texture2D* other = Make(32, 8, kTexFormatARGB32, true);
    EXPECT_TRUE(LoadImage(*other, png.data(), png.size(), false, false));
    EXPECT_EQ(other->GetWidth(), 4);
    EXPECT_EQ(other->GetHeight(), 4);
    EXPECT_GT(other->GetMipmapCount(), 1);
    EXPECT_EQ(Level0(*other), expected);
}

TEST_F(TextureImageLoadingTest, JpegLoadsAsRgb24)
{
    ImageBuffer image;
    image.Allocate(16, 8, kTexFormatRGB24);
    // A row is 16 * 3 = 48 bytes. Equal channels make greys, and the different halves show whether
    // the rows come back in the same order.
    for (int32_t y = 0; y < 8; ++y)
        std::memset(image.GetRowPtr(y), y < 4 ? 20 : 230, 48);
    dynamic_array<uint8_t> jpeg;
    ASSERT_TRUE(EncodeImageToJPG(image, jpeg, 95));
    image.FreePixels();
    Texture2D* texture = Make(2, 2, kTexFormatARGB32, false);
    EXPECT_TRUE(LoadImageIntoTexture(*texture, jpeg.data(), jpeg.size(), false, false));
    EXPECT_EQ(texture->GetFormat(), kTexFormatRGB24);
    EXPECT_EQ(texture->GetWidth(), 16);
    EXPECT_EQ(texture->GetHeight(), 8);
    const Bytes pixels = Level0(*texture);
    // Bottom rows dark, top rows light, as stored.
    EXPECT_NEAR(pixels[0], 20, 6);
    // Row 7 starts at byte 7 * 48 = 336. JPEG is lossy, so both values get a margin of 6 even at
    // quality 95.
    EXPECT_NEAR(pixels[7 * 48], 230, 6);
}

TEST_F(TextureImageLoadingTest, CompressionAndReadability)
{
    ImageBuffer image;
    const Bytes png = SmallPng(image);
    image.FreePixels();
    // With S3TC the texture becomes DXT5 and, without an encoder, the answer is false.
    scope.Caps().hasS3TC = true;
    // The format is DXT5 even though the call answers false, so a false result does not mean that
    // the texture was left alone.
    Texture2D* dxt = Make(4, 4, kTexFormatDXT5, false);
    EXPECT_FALSE(LoadImage(*dxt, png.data(), png.size(), true, false));
    EXPECT_EQ(dxt->GetFormat(), kTexFormatDXT5);
    // Without it, compress is ignored.
    scope.Caps().hasS3TC = false;
    // The texture starts as DXT5, so the ARGB32 found afterwards shows that the old format was
    // given up.
    Texture2D* plain = Make(4, 4, kTexFormatDXT5, false);
    EXPECT_TRUE(LoadImage(*plain, png.data(), png.size(), true, false));
    EXPECT_EQ(plain->GetFormat(), kTexFormatARGB32);

    // markNonReadable applies to a decoded image and to the question mark alike.
    for (const Bytes& bytes : {png, Bytes{1, 2, 3}})
    {
        Texture2D* texture = Make(4, 4, kTexFormatARGB32, false);
        // Takes up the warning that the three undecodable bytes cause, which is not under test
        // here.
        LogCapture quiet;
        EXPECT_TRUE(LoadImageIntoTexture(*texture, bytes.data(), bytes.size(), false, true));
        EXPECT_FALSE(texture->IsReadable());
        EXPECT_TRUE(texture->IsUnreloadable());
    }
}
