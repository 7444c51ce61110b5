/*
 * Runs Texture2D's pixel calls against a recording device and checks the colours, messages and
 * clipped rectangles that come out. The fixture installs the device, binds a 100 x 80 surface as
 * back buffer and destroys the textures a test made. ReadPixels ends in the device's
 * ReadbackImage, which stores the request and writes source coordinates as colours, so a test can
 * tell from a byte which source pixel it holds. Log text is checked through LogCapture, which has
 * to be open before the call under test. The last test covers the script-facing functions over the
 * same operations.
 */
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Textures/TextureKindsSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Read-backs write the source column into red and the source row into green, and are recorded.
class ReadbackDevice : public UploadRecordingDevice
{
public:
    // One ReadbackImage request as the device received it, so after Texture2D has done its
    // clipping.
    struct Read
    {
        int32_t left, bottom, width, height, destX, destY;
    };
    // Fills the destination block with four bytes a pixel: 255, source column, source row, 1. With
    // left 5 and bottom 6, the pixel at x 2, y 3 of the block becomes 255, 7, 9, 1. Coordinates
    // are cut to a byte, so they stay distinct below 256, which the 100 x 80 target keeps to.
    bool ReadbackImage(ImageReference& image, int32_t left, int32_t bottom, int32_t width, int32_t height,
                       int32_t destX, int32_t destY) override
    {
        reads.push_back({left, bottom, width, height, destX, destY});
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                uint8_t* pixel = image.GetRowPtr(destY + y) + (destX + x) * 4;
                pixel[0] = 255;
                pixel[1] = uint8_t(left + x);
                pixel[2] = uint8_t(bottom + y);
                pixel[3] = 1;
            }
        return true;
    }
    // ReadPixels logs an error for a back-buffer read outside a frame, so SetUp turns this on and
    // ReadPixelsRefusals turns it off for its last case.
    void SetFrame(bool inside) { SetInsideFrame(inside); }
    // Grows with every read-back; a test clears it before the call it wants to count.
    std::vector<Read> reads;
};

// The fixture shared by these tests: device, bound back buffer and the list of textures to
// destroy.
class Texture2DPixelsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Some messages are logged once only, so what earlier tests logged has to be forgotten or
        // a count of 1 could come out as 0.
        ClearLogMessagesOnce();
        target = device.AllocRenderSurface(true);
        // Width and height differ, so a clip against the wrong axis shows up in the expected
        // rectangles.
        target->width = 100;
        target->height = 80;
        device.SetBackBufferColorDepthSurface(target, nullptr);
        device.SetBackBufferActive();
        device.SetFrame(true);
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the textures go while the device and
        // its scope still exist.
        for (Object* object : made)
            DestroySingleObject(object);
    }
    // Makes a texture that TearDown destroys. A width of 0 skips Resize and leaves the texture
    // without pixels, which several tests need. The check is an EXPECT because gtest's ASSERT
    // macros can't be used in a function that returns a value.
    Texture2D* Make(int32_t width, int32_t height, int32_t format, uint32_t flags = 0)
    {
        Texture2D* texture = MakeTextureObject<Texture2D>();
        made.push_back(texture);
        if (width > 0)
        {
            EXPECT_TRUE(texture->Resize(width, height, format, flags, 1, -1, nullptr));
        }
        return texture;
    }
    // Counts the prints that contain the text, not its occurrences: a print holding it twice still
    // adds 1.
    static int Count(const LogCapture& log, const std::string& text)
    {
        int count = 0;
        for (const LogCapture::Print& print : log.Prints())
            count += print.text.find(text) != std::string::npos;
        return count;
    }

    ReadbackDevice device;
    // Declared after the device, so it is destroyed first and never refers to a dead device.
    TextureDeviceScope scope {device};
    RenderSurfaceBase* target = nullptr;
    std::vector<Object*> made;
};

// A texture with no pixels answers white, and the reason depends on its readable flag. Each case
// uses a fresh texture.
TEST_F(Texture2DPixelsTest, ReadsWithoutPixelsGiveWhiteAndSayWhyOnce)
{
    const struct
    {
        bool readable;
        const char* message;
    } cases[] = {
        {true, "Texture 'empty' has no data"},
        {false, "Texture 'empty' is not readable, the texture memory can not be accessed from scripts. You can make "
                "the texture readable in the Texture Import Settings."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        ClearLogMessagesOnce();
        Texture2D* texture = Make(0, 0, 0);
        texture->SetName("empty");
        texture->SetIsReadable(c.readable);
        LogCapture log;
        // Three rounds of two calls make six failing reads, yet one message is expected: GetPixel
        // and GetPixelBilinear share the same once-only report.
        for (int i = 0; i < 3; ++i)
        {
            const ColorRGBAf colour = texture->GetPixel(0, 1, 1);
            EXPECT_EQ(colour.r, 1.0f);
            EXPECT_EQ(colour.a, 1.0f);
            EXPECT_EQ(texture->GetPixelBilinear(0, 0.5f, 0.5f).g, 1.0f);
        }
        EXPECT_EQ(Count(log, c.message), 1);
    }
}

// Round trips through the float and the 32-bit calls, for single pixels, a block and a whole
// level.
TEST_F(Texture2DPixelsTest, PixelsWriteAndReadBack)
{
    Texture2D* texture = Make(4, 4, kTexFormatRGBA32);
    texture->SetPixel(0, 2, 1, ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f));
    const ColorRGBAf read = texture->GetPixel(0, 2, 1);
    EXPECT_EQ(read.r, 1.0f);
    EXPECT_EQ(read.g, 0.0f);
    EXPECT_EQ(read.b, 1.0f);

    // Four colours fill the 2 x 2 block exactly. Green is the channel that SetPixel left at 0
    // above, and is read back below as 255.
    const std::vector<ColorRGBAf> block(4, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    texture->SetPixels(0, 0, 2, 2, block.data(), 4, 0, 0);
    std::vector<ColorRGBA32> back(4);
    ASSERT_TRUE(texture->GetPixels(0, 0, 2, 2, 0, back.data(), 0));
    for (const ColorRGBA32& colour : back)
        EXPECT_EQ(colour.g, 255);

    std::vector<ColorRGBA32> all(16, ColorRGBA32(9, 8, 7, 6));
    texture->SetPixels32(0, all.data(), 15); // not the level's size: nothing
    // Pixel (3, 3) is the last of the 16, at index 3 * 4 + 3 = 15.
    EXPECT_NE(texture->GetPixel(0, 3, 3).r * 255.0f, 9.0f);
    texture->SetPixels32(0, all.data(), 16);
    std::vector<ColorRGBA32> out(16);
    ASSERT_TRUE(texture->GetPixels32(0, out.data(), 16));
    EXPECT_EQ(out[15].r, 9);
    EXPECT_EQ(out[15].a, 6);
}

// Wrong frames, wrong mip levels, short buffers and refused resizes each fail with their own
// message. The expected texts are cut short on purpose where Count needs just the beginning.
TEST_F(Texture2DPixelsTest, ChecksAndTheirMessages)
{
    Texture2D* texture = Make(4, 4, kTexFormatRGBA32, kTextureCreateMipMaps);
    Texture2D* unreadable = Make(0, 0, 0);
    unreadable->SetIsReadable(false);
    LogCapture log;
    texture->SetPixel(1, 0, 0, ColorRGBAf());
    EXPECT_EQ(Count(log, "SetPixel called on an undefined image (valid values are 0 - 0"), 1);
    // A refused read still returns a colour, and that colour is white.
    EXPECT_EQ(texture->GetPixel(-1, 0, 0).b, 1.0f);
    EXPECT_EQ(Count(log, "GetPixel called on an undefined image (valid values are 0 - 0"), 1);
    std::vector<ColorRGBAf> colours(16);
    // The fifth argument is the mip level and the last one the frame. A 4 x 4 texture has levels
    // 4, 2 and 1 wide, so level 3 is the first that doesn't exist.
    EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 3, colours.data(), 0));
    EXPECT_EQ(Count(log, "Invalid mip level"), 1);
    EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 0, colours.data(), 2));
    EXPECT_EQ(Count(log, "GetPixels called on an undefined image (valid values are 0 - 0"), 1);
    // An empty block is done before any check.
    EXPECT_TRUE(unreadable->GetPixels(0, 0, 0, 5, 0, colours.data(), 0));

    // One colour short of the 16 in level 0, but more than enough for the 4 in level 1.
    std::vector<ColorRGBA32> small(15);
    EXPECT_FALSE(texture->GetPixels32(0, small.data(), 15));
    EXPECT_EQ(Count(log, "GetPixels32 failed: insufficent pixel buffer size (15), must be at least 4 x 4"), 1);
    EXPECT_TRUE(texture->GetPixels32(1, small.data(), 4)) << "level 1 is 2 x 2";

    EXPECT_FALSE(texture->ResizeChecked(8, 8, kTexFormatDXT5, false));
    EXPECT_EQ(Count(log, "Can't resize to a compressed texture format"), 1);
    EXPECT_FALSE(unreadable->ResizeChecked(8, 8, kTexFormatRGBA32, false));
    EXPECT_EQ(Count(log, "Texture is not readable."), 1);
    EXPECT_TRUE(texture->ResizeChecked(8, 2, kTexFormatRGB24, false));
    EXPECT_EQ(texture->GetWidth(), 8);
    EXPECT_EQ(texture->GetFormat(), kTexFormatRGB24);
}

// Level 3 of a 16 x 16 texture is 2 x 2, but DXT1 stores whole 4 x 4 blocks, so GetPixels32 asks
// for 16 colours, not 4.
TEST_F(Texture2DPixelsTest, BlockCompressedLevelsReadAtLeastOneBlock)
{
    Texture2D* texture = Make(16, 16, kTexFormatDXT1, kTextureCreateMipMaps);
    LogCapture log;
    // Prefilled with alpha 4, so the 255 found below must come from the decoded block.
    std::vector<ColorRGBA32> out(16, ColorRGBA32(1, 2, 3, 4));
    EXPECT_FALSE(texture->GetPixels32(3, out.data(), 15));
    EXPECT_EQ(Count(log, "must be at least 4 x 4"), 1);
    EXPECT_TRUE(texture->GetPixels32(3, out.data(), 16));
    EXPECT_EQ(out[0].a, 255) << "a zero DXT1 block decodes to opaque black";

    dynamic_array<uint8_t> png;
    EXPECT_FALSE(texture->EncodeToPNG(png));
    EXPECT_EQ(Count(log, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float "
                         "formats"),
              1);

    // Applied and made unreadable: uploaded as it is, without a mip rebuild.
    device.uploads.clear();
    texture->ApplyWithOptions(true, true);
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_TRUE(texture->IsUnreloadable());
    EXPECT_EQ(device.uploads.size(), 1u);
}

TEST_F(Texture2DPixelsTest, EncodesPNG)
{
    Texture2D* texture = Make(3, 2, kTexFormatRGBA32);
    dynamic_array<uint8_t> png;
    ASSERT_TRUE(texture->EncodeToPNG(png));
    // Bytes 1 to 3 are indexed next, so a shorter result has to end the test here.
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(png[2], 'N');
    EXPECT_EQ(png[3], 'G');
}

// The rectangle is clipped to the target and to the texture; what is left goes to the device.
TEST_F(Texture2DPixelsTest, ReadPixelsClipsTheRectangle)
{
    // In "negative source", x -10 with width 50 becomes 0 with width 40, while destX stays 3 and
    // isn't moved by the 10 lost columns. In "past the target", 100 - 90 and 80 - 70 leave 10 x
    // 10. In "past the texture", 64 - 40 and 64 - 60 leave 24 x 4.
    const struct
    {
        const char* name;
        int32_t sourceX, sourceY, width, height, destX, destY;
        ReadbackDevice::Read expected;
    } cases[] = {
        {"inside", 5, 6, 10, 12, 1, 2, {5, 6, 10, 12, 1, 2}},
        {"negative source", -10, 0, 50, 20, 3, 0, {0, 0, 40, 20, 3, 0}},
        {"past the target", 90, 70, 30, 30, 0, 0, {90, 70, 10, 10, 0, 0}},
        {"past the texture", 0, 0, 80, 80, 40, 60, {0, 0, 24, 4, 40, 60}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D* texture = Make(64, 64, kTexFormatARGB32);
        device.reads.clear();
        texture->ReadPixels(0, c.sourceX, c.sourceY, c.width, c.height, c.destX, c.destY, false, false);
        ASSERT_EQ(device.reads.size(), 1u);
        const ReadbackDevice::Read& read = device.reads[0];
        EXPECT_EQ(read.left, c.expected.left);
        EXPECT_EQ(read.bottom, c.expected.bottom);
        EXPECT_EQ(read.width, c.expected.width);
        EXPECT_EQ(read.height, c.expected.height);
        EXPECT_EQ(read.destX, c.expected.destX);
        EXPECT_EQ(read.destY, c.expected.destY);
    }
    // Wholly outside the target: nothing to read.
    Texture2D* texture = Make(8, 8, kTexFormatARGB32);
    device.reads.clear();
    // Column 120 lies beyond the 100-wide target, so the clipped width is empty and the device
    // isn't called.
    texture->ReadPixels(0, 120, 0, 4, 4, 0, 0, false, false);
    EXPECT_TRUE(device.reads.empty());
}

// A refused call logs its reason and must not reach the device.
TEST_F(Texture2DPixelsTest, ReadPixelsRefusals)
{
    Texture2D* argb = Make(8, 8, kTexFormatARGB32);
    Texture2D* rgba = Make(8, 8, kTexFormatRGBA32);
    // destX 8 is the first column past an 8-wide texture, so even the smallest block there is out
    // of bounds.
    const struct
    {
        Texture2D* texture;
        int32_t frame, width, destX, destY;
        const char* message;
    } cases[] = {
        {argb, 0, 4, 8, 0, "Trying to read pixels out of bounds"},
        {argb, 0, 4, 0, -1, "Trying to read pixels out of bounds"},
        {argb, 0, -4, 0, 0, "Negative read pixels rectangle width|height"},
        {argb, 1, 4, 0, 0, "ReadPixels called on undefined image 1 (valid values are 0 - 0"},
        {rgba, 0, 4, 0, 0, "Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat or RGBAHalf"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        LogCapture log;
        device.reads.clear();
        c.texture->ReadPixels(c.frame, 0, 0, c.width, 4, c.destX, c.destY, false, false);
        EXPECT_TRUE(device.reads.empty());
        EXPECT_EQ(Count(log, c.message), 1);
    }
    // Outside a frame from the back buffer: said, and read all the same.
    device.SetFrame(false);
    LogCapture log;
    argb->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
    EXPECT_EQ(Count(log, "ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame."),
              1);
    EXPECT_EQ(device.reads.size(), 1u);
}

TEST_F(Texture2DPixelsTest, ReadPixelsFlipsTheReadRows)
{
    Texture2D* texture = Make(4, 4, kTexFormatARGB32);
    // Reads source rows 10 to 12 into a 2 x 3 block at (1, 1), with the flip on.
    texture->ReadPixels(0, 0, 10, 2, 3, 1, 1, true, false);
    ImageBuffer view;
    ASSERT_TRUE(texture->GetWritableImage(view, 0, 0));
    // Rows 1-3 hold source rows 12, 11, 10; row 0 is untouched.
    EXPECT_EQ(view.GetRowPtr(1)[4 + 2], 12);
    EXPECT_EQ(view.GetRowPtr(3)[4 + 2], 10);
    // Index 4 is the first byte of column 1, which a read-back would have set to 255.
    EXPECT_EQ(view.GetRowPtr(0)[4 + 0], 0);
}
// What the script calls add to the pixel operations.
TEST_F(Texture2DPixelsTest, ScriptNatives)
{
    Texture2D* created = Make(0, 0, 0);
    // The refused call leaves the object usable: the next line initialises the same texture.
    EXPECT_FALSE(InitializeScriptTexture2D(*created, -4, 4, kTexFormatRGBA32, false, false, nullptr));
    ASSERT_TRUE(InitializeScriptTexture2D(*created, 16, 16, kTexFormatDXT1, true, false, nullptr));
    EXPECT_EQ(created->GetStoredColorSpace(), 1);
    // Mip 3 is 2 x 2 but reads as one 4 x 4 block.
    EXPECT_EQ(GetScriptPixels32Count(*created, 3), 16);
    EXPECT_EQ(GetScriptPixels32Count(*created, 0), 256);
    {
        LogCapture log;
        // A 16 x 16 chain has levels 0 to 4, so 5 is the first one refused, with -1 in place of a
        // count.
        EXPECT_EQ(GetScriptPixels32Count(*created, 5), -1);
        EXPECT_EQ(Count(log, "GetPixels32 failed: invalid miplevel, must be between 0 and 5"), 1);
    }
    Texture2D* linear = Make(0, 0, 0);
    ASSERT_TRUE(InitializeScriptTexture2D(*linear, 4, 4, kTexFormatRGBA32, false, true, nullptr));
    EXPECT_EQ(linear->GetStoredColorSpace(), 0);

    // Read back flipped while the device inverts its projection.
    Texture2D* target = Make(4, 4, kTexFormatARGB32);
    // ScriptReadPixels takes no flip argument; it follows this device state. Source rows 10 and 11
    // therefore land as 11 in row 0 and 10 in row 1.
    device.SetInvertProjectionMatrix(true);
    ScriptReadPixels(*target, 0, 10, 1, 2, 0, 0, false);
    device.SetInvertProjectionMatrix(false);
    ImageBuffer view;
    ASSERT_TRUE(target->GetWritableImage(view, 0, 0));
    EXPECT_EQ(view.GetRowPtr(0)[2], 11);
    EXPECT_EQ(view.GetRowPtr(1)[2], 10);

    // Unreadable textures are packed as null entries.
    Texture2D* atlas = Make(0, 0, 0);
    Texture2D* hidden = Make(4, 4, kTexFormatRGBA32);
    hidden->SetIsReadable(false);
    Texture2D* shown = Make(4, 4, kTexFormatRGBA32);
    // Rectangles come back in input order: the unreadable texture gets an empty one, and the
    // other, packed alone, fills the whole atlas.
    Texture2D* const inputs[] = {hidden, shown};
    Rectf rects[2];
    LogCapture log;
    ASSERT_TRUE(ScriptPackTextures(*atlas, inputs, 2, 0, 64, false, rects));
    EXPECT_EQ(Count(log, "Texture atlas needs textures to have Readable flag set!"), 1);
    EXPECT_EQ(rects[0], Rectf());
    EXPECT_EQ(rects[1], Rectf(0, 0, 1, 1));
    EXPECT_FALSE(ScriptPackTextures(*atlas, nullptr, 2, 0, 64, false, rects));
}
} // namespace
