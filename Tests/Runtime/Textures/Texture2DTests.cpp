/*
 * Checks how textures are sized, uploaded, stored, read back and streamed, by running them against
 * a device that records what it is sent. A typical test sets the device capabilities, creates a
 * texture through the fixture, resizes and fills it, uploads it, and then inspects the recorded
 * uploads. The storage tests write a texture to bytes, patch header values at fixed offsets, and
 * read the result into a fresh texture. The streaming tests add a second fixture that supplies a
 * read manager, an upload queue and a temporary folder, and compare pixels loaded from a file with
 * pixels held in memory. Capabilities have to be set before the call that depends on them, and the
 * upload list is cleared wherever a test counts from zero again.
 */
#include "Fuzz/Runtime/Textures/Texture2DOldLayout.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Textures/AsyncUploadQueue.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Textures/TextureKindsSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
// Holds the recording device and owns the textures a test makes. Textures are destroyed in
// TearDown, which runs before the members are destructed, so the device still exists when they go.
class Texture2DTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The limit is static state shared by all textures, so it is set on entry as well as on
        // exit; a value left by one test would change the level sizes the next one sees.
        Texture::SetMasterTextureLimit(0, false);
        // The default device takes textures of any size up to 16384 unchanged. Tests that need a
        // restriction lower one capability and leave the rest.
        scope.Caps().npotSupport = kNPOTFull;
        scope.Caps().maxTextureSize = 16384;
        scope.Caps().compressedTexturesNeedPowerOfTwo = false;
    }
    void TearDown() override
    {
        Texture::SetMasterTextureLimit(0, false);
        for (Object* object : made)
            DestroySingleObject(object);
    }
    // The fixture keeps ownership: a test may use the pointer until TearDown but must not destroy
    // the object itself.
    Texture2D* Make()
    {
        Texture2D* texture = MakeTextureObject<Texture2D>();
        made.push_back(texture);
        return texture;
    }
    // Level 0 of image 0 written as a ramp: texel (x, y) is (x, y, x + y, 255).
    static void FillRamp(Texture2D& texture)
    {
        // The assertion returns from this helper alone, so a texture that has no writable image
        // stops the fill but not the calling test.
        ImageBuffer view;
        ASSERT_TRUE(texture.GetWritableImage(view, 0, 0));
        for (int32_t y = 0; y < view.GetHeight(); ++y)
            for (int32_t x = 0; x < view.GetWidth(); ++x)
            {
                // The step of four bytes limits the helper to formats with four one-byte channels.
                // The ramp stays unique while x + y is at most 255; the largest use, 100 x 60,
                // reaches 99 + 59 = 158.
                uint8_t* texel = view.GetRowPtr(y) + x * 4;
                texel[0] = uint8_t(x);
                texel[1] = uint8_t(y);
                texel[2] = uint8_t(x + y);
                texel[3] = 255;
            }
    }

    // Declared before the scope, which takes a reference to it: members are constructed in this
    // order and destructed in reverse, so the device outlives the scope.
    UploadRecordingDevice device;
    TextureDeviceScope scope {device};
    std::vector<Object*> made;
};

// The layout of a texture named "" with no stream path: the offsets of the header's values.
constexpr size_t kWidthAt = 4, kHeightAt = 8, kImageSizeAt = 12, kFormatAt = 16, kMipCountAt = 20,
                 kImageCountAt = 28, kByteCountAt = 60, kPixelsAt = 64;

// A device with restricted support cannot hold a 100 x 60 chain with mips, so the sizes go up to
// the next powers of two, 128 x 64. The upload then yields two images: the picture stretched over
// the whole area, and an unstretched copy padded at the right and bottom.
TEST_F(Texture2DTest, RestrictedDeviceGetsAScaledChainAndAPaddedCopy)
{
    scope.Caps().npotSupport = kNPOTRestricted;
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->Resize(100, 60, kTexFormatRGBA32, kTextureCreateMipMaps, 1, -1, nullptr));
    EXPECT_EQ(texture->GetGLWidth(), 128);
    EXPECT_EQ(texture->GetGLHeight(), 64);
    // The count follows the device size: 128, 64, 32, 16, 8, 4, 2, 1 makes eight levels, where 100
    // x 60 would give seven.
    EXPECT_EQ(texture->GetMipCount(), 8);
    FillRamp(*texture);
    texture->UploadTexture(false);

    // The order matters to the checks below: the scaled chain is recorded first, the padded copy
    // second.
    ASSERT_EQ(device.uploads.size(), 2u);
    const RecordedUpload& scaled = device.uploads[0];
    EXPECT_EQ(scaled.texture, texture->GetTextureID());
    EXPECT_EQ(scaled.width, 128);
    EXPECT_EQ(scaled.height, 64);
    EXPECT_EQ(scaled.mipCount, 8);
    EXPECT_EQ(scaled.format, kTexFormatRGBA32);
    EXPECT_EQ(scaled.uploadFlags, 0x03u | 0x10u);
    EXPECT_EQ(scaled.dataSize, GetMipChainImageSize(128, 64, kTexFormatRGBA32, 8));

    const RecordedUpload& padded = device.uploads[1];
    // The padded copy has a device id of its own, and the getter returns that id only once the
    // copy is uploaded; the next test shows it falling back to the main id.
    EXPECT_EQ(padded.texture, texture->GetUnscaledTextureIDSlot());
    EXPECT_NE(padded.texture, texture->GetTextureID());
    EXPECT_EQ(texture->GetUnscaledTextureID(), padded.texture);
    EXPECT_EQ(padded.width, 128);
    EXPECT_EQ(padded.height, 64);
    EXPECT_EQ(padded.uploadFlags, 0x03u);
    // The texels at the top-left, the last column and row repeated beyond them.
    auto texel = [&](int x, int y, int c) { return int(padded.bytes[size_t(y * 128 + x) * 4 + c]); };
    EXPECT_EQ(texel(99, 59, 0), 99);
    EXPECT_EQ(texel(99, 59, 1), 59);
    EXPECT_EQ(texel(127, 10, 0), 99);
    EXPECT_EQ(texel(10, 63, 1), 59);
    // The corner repeats source texel (99, 59), whose blue is 99 + 59 = 158. With rows of 128
    // texels of four bytes, it is read from byte (63 * 128 + 127) * 4 + 2 = 32766.
    EXPECT_EQ(texel(127, 63, 2), 158);
    // The scaled copy spans the whole ramp: its far corner is near the source's.
    EXPECT_NEAR(int(scaled.bytes[size_t(63 * 128 + 127) * 4]), 99, 2);
    // Both device ids must lead back to the same texture object, whichever of the two a caller
    // holds.
    EXPECT_EQ(TextureIdRegistry::Find(texture->GetTextureID()), texture);
    EXPECT_EQ(TextureIdRegistry::Find(padded.texture), texture);

    // A second upload of the same texture keeps the device texture (flag 0x01 only).
    device.uploads.clear();
    texture->UploadTexture(false);
    ASSERT_EQ(device.uploads.size(), 2u);
    EXPECT_EQ(device.uploads[0].uploadFlags, 0x01u | 0x10u);
    EXPECT_EQ(device.uploads[1].uploadFlags, 0x01u);
}

TEST_F(Texture2DTest, PaddedUsageModeUploadsOnlyThePaddedImage)
{
    scope.Caps().npotSupport = kNPOTRestricted;
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->Resize(100, 60, kTexFormatRGBA32, kTextureCreateMipMaps, 1, -1, nullptr));
    // The mode is set before the upload because it decides what is sent: with 6 the padded image
    // goes to the main id and no separate unscaled copy is made.
    texture->SetUsageMode(6);
    FillRamp(*texture);
    texture->UploadTexture(false);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].texture, texture->GetTextureID());
    EXPECT_EQ(device.uploads[0].width, 128);
    EXPECT_EQ(device.uploads[0].height, 64);
    // This is the red of texel (127, 10), beyond the 100 source columns, so it repeats column 99.
    // A stretched image would pass the size checks above but could not be told apart without a
    // texel like this.
    EXPECT_EQ(int(device.uploads[0].bytes[size_t(10 * 128 + 127) * 4]), 99);
    EXPECT_FALSE(texture->IsUnscaledUploaded());
    EXPECT_EQ(texture->GetUnscaledTextureID(), texture->GetTextureID());
    // The texel size follows the padded device width of 128, not the 100 texels the texture was
    // given.
    EXPECT_FLOAT_EQ(texture->GetTexelSizeX(), 1.0f / 128.0f);
}

TEST_F(Texture2DTest, MasterTextureLimitSkipsTopLevelsDownToEightTexels)
{
    struct Case
    {
        int32_t size;
        bool mips;
        int32_t limit;
        int32_t uploadedSize;
        int32_t uploadedMips;
    };
    // Each step of the limit drops one top level, but not below 8 texels. 256 with limit 2 goes
    // 256, 128, 64 and keeps 7 levels; 16 with limit 2 would reach 4, so it stops at 8 with 4
    // levels. A texture without mips has no lower level to start from and is sent whole.
    const Case cases[] = {
        {256, true, 2, 64, 7},
        {16, true, 2, 8, 4},
        {16, true, 1, 8, 4},
        {64, false, 2, 64, 1},
        {256, true, 0, 256, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " limit " << c.limit);
        // The limit is applied before the upload because the upload picks its first level from it;
        // the texture's own size and pixels are not resized.
        Texture::SetMasterTextureLimit(c.limit, false);
        device.uploads.clear();
        Texture2D* texture = Make();
        ASSERT_TRUE(texture->Resize(c.size, c.size, kTexFormatRGBA32, c.mips ? uint32_t(kTextureCreateMipMaps) : 0u, 1, -1,
                                    nullptr));
        texture->UploadTexture(false);
        ASSERT_EQ(device.uploads.size(), 1u);
        EXPECT_EQ(device.uploads[0].width, c.uploadedSize);
        EXPECT_EQ(device.uploads[0].mipCount, c.uploadedMips);
        // The byte count has to shrink with the skipped levels, otherwise the device would be told
        // to read beyond the chain that starts at the chosen level.
        EXPECT_EQ(device.uploads[0].dataSize,
                  GetMipChainImageSize(c.uploadedSize, c.uploadedSize, kTexFormatRGBA32, c.uploadedMips));
    }
}

TEST_F(Texture2DTest, LevelsTooLargeForTheDeviceAreSkippedOrReplaced)
{
    scope.Caps().maxTextureSize = 64;
    Texture2D* chain = Make();
    ASSERT_TRUE(chain->Resize(256, 256, kTexFormatRGBA32, kTextureCreateMipMaps, 1, -1, nullptr));
    chain->UploadTexture(false);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].width, 64);
    EXPECT_EQ(device.uploads[0].mipCount, 7);

    device.uploads.clear();
    Texture2D* single = Make();
    ASSERT_TRUE(single->Resize(128, 128, kTexFormatRGBA32, 0, 1, -1, nullptr));
    single->UploadTexture(false);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].width, 1);
    EXPECT_EQ(device.uploads[0].format, kTexFormatARGB32);
    EXPECT_EQ(device.uploads[0].bytes, (std::vector<uint8_t> {0xFF, 0x80, 0x80, 0xFF}));
}

TEST_F(Texture2DTest, ResizeRefusesSizesAndFormatsOutOfRange)
{
    struct Case
    {
        int32_t width, height, format;
        const char* message;
    };
    // 16385 is one more than the side of 16384 used at the end of this test, which passes the
    // range check. The negative height covers the lower bound, and the two invalid formats are
    // paired with a size that is otherwise fine.
    const Case cases[] = {
        {16385, 1, kTexFormatRGBA32, "Texture has out of range width / height"},
        {1, -1, kTexFormatRGBA32, "Texture has out of range width / height"},
        {4, 4, 25, "TextureFormat is invalid!"},
        {4, 4, 0, "TextureFormat is invalid!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        Texture2D* texture = Make();
        // A new capture for each case keeps the count of one message from including those of
        // earlier cases.
        LogCapture log;
        EXPECT_FALSE(texture->Resize(c.width, c.height, c.format, 0, 1, -1, nullptr));
        EXPECT_EQ(CountOf(log.Text(), c.message), 1u);
        // Refusal comes before any state changes: a fresh texture still has no pixels and its
        // format is still -1.
        EXPECT_EQ(texture->GetSharedData(), nullptr);
        EXPECT_EQ(texture->GetFormat(), -1);
    }
    // Pixels of 2 GiB or more are refused without a message.
    Texture2D* huge = Make();
    LogCapture log;
    // Both sides are in range, but 16384 * 16384 texels of 16 bytes are 4 GiB, exactly 2 to the
    // power 32. Computed in 32 bits the size would wrap to 0 and look acceptable, so the check
    // needs a wider type.
    EXPECT_FALSE(huge->Resize(16384, 16384, kTexFormatRGBAFloat, 0, 1, -1, nullptr));
    EXPECT_EQ(log.Text(), "");
}

TEST_F(Texture2DTest, DeviceSizesFollowTheBlockAndTheDeviceLevel)
{
    struct Case
    {
        NPOTSupport level;
        int32_t width, format;
        bool mips;
        int32_t glWidth;
    };
    // Two roundings meet here. Without support for odd sizes 30 becomes 32 as the next power of
    // two; with full support DXT1 still gives 32, as its blocks are 4 texels wide. Restricted
    // support rounds RGBA32 up only when there are mips, and a single ETC1 texel grows to one
    // block of 4.
    const Case cases[] = {
        {kNPOTNone, 30, kTexFormatDXT1, false, 32},     {kNPOTFull, 30, kTexFormatDXT1, false, 32},
        {kNPOTFull, 30, kTexFormatRGBA32, true, 30},    {kNPOTRestricted, 30, kTexFormatRGBA32, true, 32},
        {kNPOTRestricted, 30, kTexFormatRGBA32, false, 30}, {kNPOTNone, 30, kTexFormatRGBA32, false, 32},
        {kNPOTFull, 1, kTexFormatETC1_RGB8, false, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.width << " " << c.format);
        scope.Caps().npotSupport = c.level;
        EXPECT_EQ(GetGLSize(c.width, c.mips, c.format), c.glWidth);
    }
    scope.Caps().npotSupport = kNPOTRestricted;
    scope.Caps().compressedTexturesNeedPowerOfTwo = true;
    // 20 is already a whole number of 4-texel blocks, so only the power-of-two rule for compressed
    // formats takes it to 32. The uncompressed format without mips is not touched by that
    // capability.
    EXPECT_EQ(GetGLSize(20, false, kTexFormatDXT5), 32);
    EXPECT_EQ(GetGLSize(20, false, kTexFormatRGBA32), 20);
}

TEST_F(Texture2DTest, ResizeMakesTheDefaultChainAndHoldsTheMipCount)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->Resize(64, 32, kTexFormatRGB24, kTextureCreateMipMaps, 1, -1, nullptr));
    EXPECT_EQ(texture->GetMipCount(), 7);
    EXPECT_EQ(texture->GetSharedData()->GetImageSize(), int32_t(GetFullMipChainImageSize(64, 32, kTexFormatRGB24)));
    // The allocation is longer than the images by the bytes of one texel: 3 for RGB24 here, 4 for
    // RGBA32 and 1 for Alpha8 in the later tests. Code that needs the true length must use the
    // image size, not the data size.
    EXPECT_EQ(texture->GetSharedData()->GetDataSize(), GetFullMipChainImageSize(64, 32, kTexFormatRGB24) + 3);
    EXPECT_EQ(texture->GetDimension(), kTexDim2D);
    // 40 is more than the 7 levels a 64 x 32 chain can have, and without the mip flag the count
    // falls back to 1. A count within range is kept even without the flag, as the 8 x 8 texture
    // with 4 levels further down shows.
    ASSERT_TRUE(texture->Resize(64, 32, kTexFormatRGB24, 0, 1, 40, nullptr));
    EXPECT_EQ(texture->GetMipCount(), 1);
    ASSERT_TRUE(texture->Resize(64, 32, kTexFormatRGB24, kTextureCreateMipMaps, 1, 3, nullptr));
    EXPECT_EQ(texture->GetMipCount(), 3);
}

TEST_F(Texture2DTest, UnreadableTexturesDropTheirPixelsAtUpload)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->Resize(8, 8, kTexFormatRGBA32, 0, 1, -1, nullptr));
    // Has to come before the upload, since it is the upload that releases the pixels of an
    // unreadable texture.
    texture->SetIsReadable(false);
    texture->UploadTexture(false);
    EXPECT_EQ(texture->GetSharedData(), nullptr);
    EXPECT_TRUE(texture->IsUploaded());
    // Not persistent: nothing to reload from.
    EXPECT_FALSE(texture->IsReloadable());
    EXPECT_EQ(device.uploads.at(0).uploadFlags, 0x03u);

    LogCapture log;
    // With the pixels gone a second upload has nothing to send and must report that, rather than
    // use the released memory.
    texture->UploadTexture(false);
    EXPECT_EQ(CountOf(log.Text(), "No texture data available to upload"), 1u);
}

TEST_F(Texture2DTest, WritingWhileAnUploadHoldsThePixelsCopiesThemFirst)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->Resize(4, 4, kTexFormatAlpha8, 0, 1, -1, nullptr));
    SharedTextureData* inFlight = texture->GetSharedData();
    // The extra reference plays the part of an upload still reading the pixels. With two holders,
    // asking for a writable image must give the texture its own copy, so that the write cannot
    // change what the other holder reads.
    inFlight->AddRef();
    ImageBuffer view;
    ASSERT_TRUE(texture->GetWritableImage(view, 0, 0));
    view.GetImageData()[0] = 7;
    EXPECT_NE(texture->GetSharedData(), inFlight);
    EXPECT_EQ(inFlight->GetData()[0], 0);
    // The copy belongs to the texture alone, and the texture has let go of the old block, so the
    // release below gives up the last reference to it.
    EXPECT_EQ(texture->GetSharedData()->GetRefCount(), 1);
    inFlight->Release();
}

TEST_F(Texture2DTest, UnloadAndReloadGoThroughTheDevice)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->Resize(8, 8, kTexFormatRGBA32, 0, 1, -1, nullptr));
    texture->UploadTexture(false);
    texture->UnloadFromGfx(false);
    EXPECT_FALSE(texture->IsUploaded());
    EXPECT_EQ(device.CallNames({"DeleteTexture"}).size(), 1u);
    device.uploads.clear();
    // The texture is still readable, so its own pixels are the source for the new upload.
    Texture::ReloadAll(true, true, true);
    ASSERT_EQ(device.uploads.size(), 1u);
    // Bit 0x02 is back because the device texture was deleted: it is set on a first upload and
    // absent when an existing device texture is updated.
    EXPECT_EQ(device.uploads[0].uploadFlags & 0x02u, 0x02u);

    // Once marked unreloadable, an unload followed by an upload request must leave the texture
    // counted as uploaded, with nothing sent to the device.
    texture->SetUnreloadable(true);
    device.uploads.clear();
    texture->UnloadFromGfx(false);
    texture->UploadToGfx();
    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_TRUE(device.uploads.empty());
}

TEST_F(Texture2DTest, MipsRebuildFromLevelZero)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->Resize(4, 4, kTexFormatAlpha8, kTextureCreateMipMaps, 1, -1, nullptr));
    ImageBuffer top;
    ASSERT_TRUE(texture->GetWritableImage(top, 0, 0));
    // The 16 bytes are the whole 4 x 4 top level at one byte per texel. A uniform value averages
    // to itself, so the 1 x 1 level 2 must be exactly 200 whatever the filter's rounding.
    std::memset(top.GetImageData(), 200, 16);
    texture->UpdateMips();
    ImageBuffer last;
    ASSERT_TRUE(texture->GetWritableImage(last, 0, 2));
    EXPECT_EQ(last.GetImageData()[0], 200);

    Texture2D* compressed = Make();
    ASSERT_TRUE(compressed->Resize(8, 8, kTexFormatDXT1, kTextureCreateMipMaps, 1, -1, nullptr));
    LogCapture log;
    // Compressed blocks cannot be averaged in place, so the call reports an error instead of
    // rebuilding.
    compressed->UpdateMips();
    EXPECT_EQ(CountOf(log.Text(), "Rebuilding mipmaps of compressed textures is not supported"), 1u);
}

// A stored chain may stop before the full one: the rebuild makes only the levels it holds, and
// a texture whose pixels hold one level rebuilds none.
TEST_F(Texture2DTest, MipsRebuildOnlyTheLevelsAShortChainHolds)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->Resize(8, 8, kTexFormatAlpha8, kTextureCreateMipMaps, 1, 2, nullptr));
    ImageBuffer top;
    ASSERT_TRUE(texture->GetWritableImage(top, 0, 0));
    // Only level 0 is filled, so finding 90 in level 1 after reading shows that the rebuild wrote
    // it.
    std::memset(top.GetImageData(), 90, 64);
    dynamic_array<uint8_t> bytes = WriteStored(*texture);
    ASSERT_EQ(ReadInt(bytes, kMipCountAt), 2);
    // Two levels of Alpha8 take 8 * 8 + 4 * 4 = 80 bytes. Both the image size and the byte count
    // are set to that, because pixels are accepted only when the two agree with the chain the
    // header describes.
    WriteInt(bytes, kImageSizeAt, 64 + 16);
    WriteInt(bytes, kByteCountAt, 64 + 16);
    Texture2D* read = Make();
    ASSERT_TRUE(ReadStored(*read, bytes, 0));
    ASSERT_NE(read->GetSharedData(), nullptr);
    EXPECT_EQ(read->GetSharedData()->GetDataSize(), 80u + 1u);
    read->UpdateMips();
    ImageBuffer second;
    ASSERT_TRUE(read->GetWritableImage(second, 0, 1));
    // Index 15 is the last texel of the 4 x 4 level, so the rebuild must have covered all of it.
    EXPECT_EQ(second.GetImageData()[15], 90);

    Texture2D* single = Make();
    ASSERT_TRUE(single->Resize(8, 8, kTexFormatAlpha8, 0, 1, 4, nullptr));
    EXPECT_EQ(single->GetMipCount(), 4);
    EXPECT_EQ(single->GetSharedData()->GetImageSize(), 64);
    // The header counts 4 levels but the pixels hold 64 bytes, one level. The rebuild has to go by
    // the pixels: writing levels 1 to 3 would need 21 more bytes and run past the allocation.
    single->UpdateMips();
}

TEST_F(Texture2DTest, StoredFormRoundTripsInEveryReadKind)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->Resize(4, 2, kTexFormatRGB565, kTextureCreateMipMaps, 1, -1, nullptr));
    ImageBuffer top;
    ASSERT_TRUE(texture->GetWritableImage(top, 0, 0));
    // 4 * 2 texels of two bytes make 16 bytes. Distinct neighbouring values let the swapped form
    // be told from the native one.
    for (int i = 0; i < 16; ++i)
        top.GetImageData()[i] = uint8_t(i + 1);
    texture->SetFilterMode(2);
    texture->SetUsageMode(6);
    texture->GetStreamData().path = "sharedassets0.resS";
    const dynamic_array<uint8_t> bytes = WriteStored(*texture);
    ASSERT_EQ(ReadInt(bytes, kWidthAt), 4);
    ASSERT_EQ(ReadInt(bytes, kHeightAt), 2);
    ASSERT_EQ(ReadInt(bytes, kMipCountAt), 3);
    ASSERT_EQ(ReadInt(bytes, kByteCountAt), int32_t(GetFullMipChainImageSize(4, 2, kTexFormatRGB565)));
    TypeTree tree;
    BuildTree(*texture, tree);

    // Big-endian: every 32-bit value reversed, the 16-bit texels too.
    std::vector<size_t> words = {0, kWidthAt, kHeightAt, kImageSizeAt, kFormatAt, kMipCountAt, kImageCountAt};
    for (size_t at = 32; at < kByteCountAt + 4; at += 4)
        words.push_back(at);
    dynamic_array<uint8_t> swapped = SwapWords(bytes, words);
    const size_t pixelBytes = size_t(ReadInt(bytes, kByteCountAt));
    // Texels are two bytes wide, so each pair is exchanged on its own; reversing four bytes would
    // also swap neighbouring texels.
    for (size_t i = 0; i < pixelBytes; i += 2)
        std::swap(swapped[kPixelsAt + i], swapped[kPixelsAt + i + 1]);
    // The stream record starts at the next multiple of four after the pixels. The chain has 8 + 2
    // + 1 = 11 texels, 22 bytes, which rounds to 24 and puts the record at 64 + 24 = 88.
    const size_t stream = kPixelsAt + ((pixelBytes + 3) & ~size_t(3));
    // Three words are reversed: offset, size and path length. The characters of the path come
    // after them and have no byte order.
    for (size_t at = stream; at < stream + 12; at += 4)
        std::reverse(swapped.data() + at, swapped.data() + at + 4);

    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        Texture2D* read = Make();
        // Kind 1 is given the big-endian bytes, the other two the native ones. The tree is passed
        // each time and describes the layout the bytes were written in.
        ASSERT_TRUE(ReadStored(*read, kind == 1 ? swapped : bytes, kind, &tree));
        EXPECT_EQ(read->GetWidth(), 4);
        EXPECT_EQ(read->GetMipCount(), 3);
        EXPECT_EQ(read->GetFilterMode(), 2);
        EXPECT_EQ(read->GetUsageMode(), 6);
        EXPECT_EQ(read->GetStreamData().path, "sharedassets0.resS");
        ASSERT_NE(read->GetSharedData(), nullptr);
        // 1 then 2 in every kind shows that the texels, and not just the header, were returned to
        // native order.
        EXPECT_EQ(read->GetSharedData()->GetData()[0], 1);
        EXPECT_EQ(read->GetSharedData()->GetData()[1], 2);
        // Writing the texture again must give the original native bytes, which also covers fields
        // that have no check of their own here.
        const dynamic_array<uint8_t> again = WriteStored(*read);
        ASSERT_EQ(again.size(), bytes.size());
        EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0);
    }
}

// Old data stores whether there are mips; the count is the chain of the device sizes.
TEST_F(Texture2DTest, OldLayoutTakesTheMipCountFromTheDeviceSizes)
{
    scope.Caps().npotSupport = kNPOTRestricted;
    struct Case
    {
        bool mipMap;
        int32_t imageSize;
        int32_t mipCount;
    };
    // With mips, 6 x 3 becomes 8 x 4 on this device, and 8, 4, 2, 1 gives 4 levels, while the
    // stored size alone would give 3. Without mips the restricted device keeps the width of 6 and
    // the count is 1.
    const Case cases[] = {
        {true, int32_t(GetFullMipChainImageSize(6, 3, kTexFormatRGBA32)), 4},
        {false, 6 * 3 * 4, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mipMap);
        Texture2DVersionOne old(kMemDefault);
        old.m_Width = 6;
        old.m_Height = 3;
        old.m_TextureFormat = kTexFormatRGBA32;
        old.m_MipMap = c.mipMap;
        old.m_CompleteImageSize = c.imageSize;
        old.m_Pixels.resize(size_t(c.imageSize), 5);
        old.m_TextureSettings.m_FilterMode = 0;
        TypeTree tree;
        BuildTree(old, tree);
        const dynamic_array<uint8_t> bytes = WriteStored(old);
        Texture2D* read = Make();
        // The old fields differ from the current ones, so the data is read by way of the tree
        // built from the old layout.
        ASSERT_TRUE(ReadStored(*read, bytes, 2, &tree));
        EXPECT_EQ(read->GetMipCount(), c.mipCount);
        EXPECT_EQ(read->GetGLWidth(), c.mipMap ? 8 : 6);
        EXPECT_EQ(read->GetFilterMode(), 0);
        ASSERT_NE(read->GetSharedData(), nullptr);
        // Checking the last stored byte shows that the whole pixel block was taken over, not just
        // its beginning.
        EXPECT_EQ(read->GetSharedData()->GetData()[c.imageSize - 1], 5);
        read->UploadTexture(false);
    }
}

// The pixels are allocated from the stored header only when the byte count is 0 or exactly the
// images' size, the image size is the chain the size, format and mips describe, and the bytes are
// there; anything else is one error and a texture without pixels.
TEST_F(Texture2DTest, StoredPixelsAreRefusedUnlessTheHeaderDescribesThem)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->Resize(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr));
    const dynamic_array<uint8_t> good = WriteStored(*texture);
    ASSERT_EQ(ReadInt(good, kByteCountAt), 64);
    struct Case
    {
        const char* what;
        size_t at;
        int32_t value;
        bool readerFlags;
    };
    // Each case changes a single value of a valid 64-byte texture, so nothing else can cause the
    // refusal. 0x40000000 images of 64 bytes are 2 to the power 36, which 32-bit arithmetic would
    // turn into 0; a 4 x 4 chain has 3 levels, not 9.
    const Case cases[] = {
        {"image count times size", kImageCountAt, 3, false},
        {"image size not the chain", kImageSizeAt, 32, false},
        {"huge image count", kImageCountAt, 0x40000000, false},
        {"huge image size", kImageSizeAt, 0x7FFFFFF0, false},
        {"mip count beyond the sizes", kMipCountAt, 9, false},
        {"width out of range", kWidthAt, 100000, false},
        {"byte count past the end", kByteCountAt, 100000, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dynamic_array<uint8_t> bytes;
        bytes.assign(good.data(), good.data() + good.size());
        WriteInt(bytes, c.at, c.value);
        Texture2D* read = Make();
        LogCapture log;
        // Corrupt header values do not fail the read itself: the texture loads without pixels and
        // logs an error. Only a byte count that runs past the end of the data makes the reader
        // report failure.
        EXPECT_EQ(ReadStored(*read, bytes, 0), !c.readerFlags);
        EXPECT_EQ(read->GetSharedData(), nullptr);
        if (!c.readerFlags)
        {
            EXPECT_EQ(CountOf(log.Text(), "has corrupt image data"), 1u);
        }
    }

    // A readable texture stored without bytes gets zeroed pixels of the header's size.
    dynamic_array<uint8_t> empty;
    // Keeps the 64 header bytes up to and including the byte count and drops the pixels. The 12
    // zero bytes appended next form a stream record with offset 0, size 0 and no path.
    empty.assign(good.data(), good.data() + kByteCountAt + 4);
    WriteInt(empty, kByteCountAt, 0);
    const uint8_t noStream[12] = {};
    empty.append(noStream, sizeof(noStream));
    Texture2D* read = Make();
    ASSERT_TRUE(ReadStored(*read, empty, 0));
    ASSERT_NE(read->GetSharedData(), nullptr);
    EXPECT_EQ(read->GetSharedData()->GetDataSize(), 68u);
}

// A readable texture stored without bytes gets zeroed pixels only while they stay within a cap: a
// header of a few bytes may describe hundreds of megabytes. Past the cap the texture keeps its
// header without pixels (one error), and writes back the bytes it was read from.
TEST_F(Texture2DTest, ZeroedPixelsForUnstoredBytesStayWithinACap)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->Resize(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr));
    const dynamic_array<uint8_t> good = WriteStored(*texture);
    struct Case
    {
        int32_t width;
        int32_t height;
        int32_t imageCount;
        bool zeroed;
    };
    // 64 x 32 x 6 images need 49152 bytes and are allocated. 4096 x 4096 x 3 need 192 MiB and 8192
    // x 8192 x 2 need 512 MiB; both are under 2 GiB, so it is the cap that refuses them and not
    // the general size rule.
    const Case cases[] = {
        {4, 4, 1, true},
        {64, 32, 6, true},
        {4096, 4096, 3, false},
        {8192, 8192, 2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " x" << c.imageCount);
        // The header as written, a byte count of 0 and an empty stream record.
        dynamic_array<uint8_t> bytes;
        bytes.assign(good.data(), good.data() + kByteCountAt + 4);
        const int32_t imageSize = c.width * c.height * 4;
        WriteInt(bytes, kWidthAt, c.width);
        WriteInt(bytes, kHeightAt, c.height);
        WriteInt(bytes, kImageSizeAt, imageSize);
        WriteInt(bytes, kImageCountAt, c.imageCount);
        WriteInt(bytes, kByteCountAt, 0);
        const uint8_t noStream[12] = {};
        bytes.append(noStream, sizeof(noStream));

        Texture2D* read = Make();
        LogCapture log;
        ASSERT_TRUE(ReadStored(*read, bytes, 0));
        EXPECT_EQ(read->GetWidth(), c.width);
        EXPECT_EQ(read->GetHeight(), c.height);
        if (c.zeroed)
        {
            ASSERT_NE(read->GetSharedData(), nullptr);
            EXPECT_EQ(read->GetSharedData()->GetDataSize(), size_t(imageSize) * size_t(c.imageCount) + 4);
            // Reads the last texel of the last image, so memory left uninitialised towards the end
            // of the block would be noticed.
            const ColorRGBAf last = read->GetPixel(c.imageCount - 1, c.width - 1, c.height - 1);
            EXPECT_EQ(last.r + last.g + last.b + last.a, 0.0f);
            EXPECT_TRUE(log.Text().empty()) << log.Text();
            continue;
        }
        EXPECT_EQ(read->GetSharedData(), nullptr);
        EXPECT_EQ(CountOf(log.Text(), "stores no image data"), 1u) << log.Text();
        // The header has to survive the refusal unchanged, or loading and saving such a texture
        // would lose its description.
        const dynamic_array<uint8_t> again = WriteStored(*read);
        ASSERT_EQ(again.size(), bytes.size());
        EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0);
    }
}

TEST_F(Texture2DTest, StreamPathsStayInsideTheData)
{
    struct Case
    {
        const char* path;
        bool accepted;
    };
    // Accepted paths are relative names, or a name inside an archive after a single slash. Refused
    // are rooted paths with either kind of slash, a parent step anywhere, including after a folder
    // name, a doubled slash after the archive prefix, drive letters and other schemes.
    const Case cases[] = {
        {"sharedassets0.assets.resS", true},
        {"archive:/CAB-1/CAB-1.resS", true},
        {"textures/level.resS", true},
        {"", false},
        {"/etc/passwd", false},
        {"\\share\\file", false},
        {"../outside.resS", false},
        {"textures/../../outside.resS", false},
        {"archive:/../x", false},
        {"archive://x", false},
        {"C:/x.resS", false},
        {"http://host/x", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        core::string resolved;
        EXPECT_EQ(ResolveTextureStreamPath(core::string(c.path), resolved), c.accepted);
        if (!c.accepted)
        {
            // The output is new for each case, so this checks that a refused path leaves nothing
            // behind that a caller could open by mistake.
            EXPECT_TRUE(resolved.empty());
        }
    }
    core::string resolved;
    ASSERT_TRUE(ResolveTextureStreamPath(core::string("archive:/CAB-1/CAB-1.resS"), resolved));
    EXPECT_EQ(resolved, "archive:/CAB-1/CAB-1.resS");
}

TEST_F(Texture2DTest, ExtractImageCopiesTheTopLevel)
{
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->Resize(2, 2, kTexFormatRGBA32, 0, 1, -1, nullptr));
    FillRamp(*texture);
    ImageBuffer destination;
    destination.Allocate(4, 4, kTexFormatRGBA32);
    EXPECT_TRUE(texture->ExtractImage(destination, 0, false, 0));
    // The destination is twice the source's size, so its corner (3, 3) must show source texel (1,
    // 1), whose blue is 1 + 1 = 2.
    EXPECT_EQ(destination.GetRowPtr(3)[3 * 4 + 2], 2);
    destination.FreePixels();

    texture->SetIsReadable(false);
    // Uploading the now unreadable texture drops its pixels, which is the state the refused
    // extraction below needs.
    texture->UploadTexture(false);
    LogCapture log;
    ImageBuffer none;
    EXPECT_FALSE(texture->ExtractImage(none, 0, false, 0));
    EXPECT_EQ(CountOf(log.Text(), "Texture is not accessible."), 1u);
}
} // namespace

namespace
{
// The read manager the queue reads through, and the queue reached through the device; the stream
// files lie in a folder made the current one, as the player's data folder is.
class StreamedTexture2DTest : public Texture2DTest
{
protected:
    void SetUp() override
    {
        // The base runs first, so the device scope's capabilities and the texture limit are in
        // place before the queue is installed.
        Texture2DTest::SetUp();
        // A manager may already exist in the process. The flag records whether this fixture made
        // it, so that TearDown destroys only its own.
        if (GetAsyncReadManager() == nullptr)
        {
            CreateAsyncReadManager();
            madeReadManager = true;
        }
        InstallAsyncUploadQueue();
        ASSERT_TRUE(folder.IsValid());
        // Stream paths are stored relative, so a bare file name is found only while this folder is
        // the current one.
        SetCurrentDirectoryPath(folder.PathOf("").c_str());
    }
    void TearDown() override
    {
        // Undoes the setup in order: the current directory is left before the folder member is
        // destructed, the hooks are removed, the textures are destroyed, and the read manager goes
        // last.
        ClearCurrentDirectory();
        SetAsyncUploadHooks(nullptr);
        Texture2DTest::TearDown();
        if (madeReadManager)
            DestroyAsyncReadManager();
    }
    // The texture's pixels written to the stream file at offset 16, and the texture stored
    // without them, as the content builder stores a streamed texture.
    dynamic_array<uint8_t> StoreStreamed(Texture2D& texture, const char* path)
    {
        // The size is taken now because the pixels are released further down.
        const SharedTextureData& data = *texture.GetSharedData();
        const size_t size = size_t(data.GetImageSize()) * size_t(data.GetImageCount());
        // The file name is fixed, whatever path is passed in; the path is only recorded in the
        // texture. A test can therefore store a path that does not lead to the file.
        std::ofstream out(folder.PathOf("tex.resS"), std::ios::binary);
        // The 16 leading bytes make the stream start at a non-zero offset, so a reader that
        // ignored the offset would pick up zeros.
        const char lead[16] = {};
        out.write(lead, 16);
        out.write(reinterpret_cast<const char*>(data.GetData()), std::streamsize(size));
        // Closing flushes the data, so the read that follows sees the complete file.
        out.close();
        texture.GetStreamData().offset = 16;
        texture.GetStreamData().size = uint32_t(size);
        texture.GetStreamData().path = path;
        // Both steps are needed: releasing the pixels makes the stored byte count 0, and a texture
        // still marked readable would get zeroed pixels when read back.
        texture.SetIsReadable(false);
        texture.ReleaseData();
        return WriteStored(texture);
    }
    Texture2D* LoadStreamed(const dynamic_array<uint8_t>& bytes)
    {
        Texture2D* loaded = Make();
        // A non-fatal check, because a fatal one cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(ReadStored(*loaded, bytes, 0));
        // The load steps depend on each other: the read fills the header and stream record, this
        // step prepares from them, and the last one finishes. The tests look at the recorded
        // uploads as soon as this function returns.
        loaded->PrepareAfterLoadThreaded();
        loaded->InitializeAfterLoad(0);
        return loaded;
    }

    TempFolder folder;
    bool madeReadManager = false;
};

TEST_F(StreamedTexture2DTest, StreamedPixelsUploadAsTheInlineOnesDo)
{
    scope.Caps().npotSupport = kNPOTRestricted;
    Texture2D* inline2D = Make();
    ASSERT_TRUE(inline2D->Resize(100, 60, kTexFormatRGBA32, kTextureCreateMipMaps, 1, -1, nullptr));
    FillRamp(*inline2D);
    inline2D->UpdateMips();
    Texture2D* streamed = Make();
    ASSERT_TRUE(streamed->Resize(100, 60, kTexFormatRGBA32, kTextureCreateMipMaps, 1, -1, nullptr));
    FillRamp(*streamed);
    // The stream must contain the entire chain, so the lower levels are built before the pixels
    // are written to the file.
    streamed->UpdateMips();
    const dynamic_array<uint8_t> stored = StoreStreamed(*streamed, "tex.resS");

    inline2D->UploadTexture(false);
    ASSERT_EQ(device.uploads.size(), 2u);
    // A copy, since the device's list is cleared before the streamed texture is loaded.
    const std::vector<RecordedUpload> expected = device.uploads;
    device.uploads.clear();
    Texture2D* loaded = LoadStreamed(stored);
    ASSERT_EQ(device.uploads.size(), 2u);
    // The pixels went from the file to the device without the texture ever keeping them.
    EXPECT_EQ(loaded->GetSharedData(), nullptr);
    EXPECT_TRUE(loaded->IsUploaded());
    EXPECT_TRUE(loaded->IsUnscaledUploaded());
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(device.uploads[i].texture, i == 0 ? loaded->GetTextureID() : loaded->GetUnscaledTextureIDSlot());
        EXPECT_EQ(device.uploads[i].width, expected[i].width);
        EXPECT_EQ(device.uploads[i].mipCount, expected[i].mipCount);
        // The padded copy is exact; the scaled one is made by the queue's own bilinear pass.
        if (i == 1)
        {
            EXPECT_EQ(device.uploads[i].bytes, expected[i].bytes);
        }
        else
        {
            ASSERT_EQ(device.uploads[i].bytes.size(), expected[i].bytes.size());
            int worst = 0;
            // Covers level 0 only, 128 * 64 * 4 = 32768 bytes. Two bilinear passes may round
            // differently, so a difference of up to 2 per channel is allowed.
            for (size_t b = 0; b < size_t(128 * 64 * 4); ++b)
                worst = std::max(worst, std::abs(int(device.uploads[i].bytes[b]) - int(expected[i].bytes[b])));
            EXPECT_LE(worst, 2);
        }
    }
    EXPECT_EQ(TextureIdRegistry::Find(loaded->GetUnscaledTextureIDSlot()), loaded);
}

TEST_F(StreamedTexture2DTest, StreamPathsOutsideTheDataAreNeverRead)
{
    for (const char* path : {"../tex.resS", "/tmp/tex.resS"})
    {
        SCOPED_TRACE(path);
        device.uploads.clear();
        Texture2D* texture = Make();
        ASSERT_TRUE(texture->Resize(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr));
        const dynamic_array<uint8_t> stored = StoreStreamed(*texture, path);
        LogCapture log;
        Texture2D* loaded = LoadStreamed(stored);
        // The message must be the one about the path, so the refusal comes from the path check and
        // not from a file that failed to open.
        EXPECT_EQ(CountOf(log.Text(), "has a stream path outside the player data"), 1u);
        EXPECT_TRUE(device.uploads.empty());
        EXPECT_FALSE(loaded->IsUploaded());
    }
    // A range that is not the images the header describes is not read either.
    Texture2D* texture = Make();
    ASSERT_TRUE(texture->Resize(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr));
    // These bytes are replaced below, but the call is still needed: it writes the file, releases
    // the pixels and fills the stream record.
    dynamic_array<uint8_t> stored = StoreStreamed(*texture, "tex.resS");
    // The path is acceptable here, so the load gets as far as the range check. 1 << 30 bytes do
    // not match the 64 that one 4 x 4 RGBA32 image takes.
    texture->GetStreamData().size = 1u << 30;
    stored = WriteStored(*texture);
    LogCapture log;
    LoadStreamed(stored);
    EXPECT_EQ(CountOf(log.Text(), "has a stream range of 1073741824 bytes"), 1u);
}

// 9000 x 5000 float texels are 720 MB in the file, but 2 GiB at the power-of-two size a device
// without non-power-of-two support holds: no copy of that size is described to the queue.
TEST_F(StreamedTexture2DTest, CopiesOfTwoGiBAtTheDeviceSizeAreRefused)
{
    scope.Caps().npotSupport = kNPOTNone;
    Texture2D* texture = Make();
    // A tiny texture supplies valid stored bytes and the header is then patched, so the test
    // itself does not allocate 720 MB.
    ASSERT_TRUE(texture->Resize(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr));
    dynamic_array<uint8_t> stored = StoreStreamed(*texture, "tex.resS");
    // 720,000,000 still fits in a signed 32-bit value. The header and the stream size are given
    // the same number, so the earlier consistency checks pass and the device size is what gets
    // refused.
    const int32_t imageSize = 9000 * 5000 * 16;
    WriteInt(stored, kWidthAt, 9000);
    WriteInt(stored, kHeightAt, 5000);
    WriteInt(stored, kImageSizeAt, imageSize);
    WriteInt(stored, kFormatAt, kTexFormatRGBAFloat);
    // The stream's size follows the empty image data: offset, then size.
    WriteInt(stored, kByteCountAt + 8, imageSize);
    LogCapture log;
    Texture2D* loaded = LoadStreamed(stored);
    // 9000 rounds up to 16384 and 5000 to 8192. At 16 bytes a texel that is 2 to the power 14 + 13
    // + 4 = 31, one byte more than a signed 32-bit size can hold.
    EXPECT_EQ(loaded->GetGLWidth(), 16384);
    EXPECT_EQ(CountOf(log.Text(), "Texture is too large to upload at its device size"), 1u);
    EXPECT_FALSE(loaded->IsUploaded());
    EXPECT_TRUE(device.uploads.empty());
}
} // namespace
