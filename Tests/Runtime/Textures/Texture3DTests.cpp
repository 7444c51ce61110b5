/*
 * Checks a volume texture from creation through upload and mip rebuilding to its stored form,
 * against byte counts worked out by hand. A recording device stands in for the graphics device, so
 * what an upload sent is read back from device.uploads. Textures come from Make, which lists them
 * for destruction at the end of the test. The storage tests write a texture to bytes, overwrite
 * single 32-bit fields at fixed offsets and read the result into a second texture.
 */
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Textures/Texture3D.h"
#include "Tests/Runtime/Textures/TextureKindsSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
// scope refers to device and is declared after it, so it is destroyed first and clears the global
// device pointer while the device still exists.
class Texture3DTest : public testing::Test
{
protected:
    // Runs before the fixture's fields are destroyed, so the textures go while the recording
    // device is still installed.
    void TearDown() override
    {
        for (Object* object : made)
            DestroySingleObject(object);
    }
    Texture3D* Make()
    {
        Texture3D* texture = MakeTextureObject<Texture3D>();
        made.push_back(texture);
        return texture;
    }

    UploadRecordingDevice device;
    TextureDeviceScope scope {device};
    std::vector<Object*> made;
};

TEST_F(Texture3DTest, CreateFillsAChainOfAllThreeEdges)
{
    Texture3D* texture = Make();
    ASSERT_TRUE(texture->Create(32, 32, 32, kTexFormatARGB32, true));
    // Edges of 32, 16, 8, 4, 2 and 1 give 32768 + 4096 + 512 + 64 + 8 + 1 = 37449 texels, at 4
    // bytes each 149796 bytes.
    EXPECT_EQ(texture->GetMipCount(), 6);
    EXPECT_EQ(texture->GetDataSize(), 149796u);
    EXPECT_EQ(texture->GetAllocatedBytes(), 149796);
    // The block holds one pixel more, all of it 0xCD.
    const uint8_t* data = texture->GetData();
    size_t cd = 0;
    // Reads 4 bytes past GetDataSize, 149796 + 4 = 149800, which stays inside the block only
    // because of the extra pixel.
    for (size_t i = 0; i < 149800; ++i)
        cd += data[i] == 0xCD;
    EXPECT_EQ(cd, 149800u);
    EXPECT_FLOAT_EQ(texture->GetTexelSizeX(), 1.0f / 32.0f);

    // A second Create on the same texture replaces the first volume.
    ASSERT_TRUE(texture->Create(32, 16, 8, kTexFormatARGB32, false));
    EXPECT_EQ(texture->GetMipCount(), 1);
    EXPECT_EQ(texture->GetDataSize(), 32u * 16u * 8u * 4u);
}

TEST_F(Texture3DTest, CreateRefusesWhatNoVolumeTextureCanBe)
{
    struct Case
    {
        int32_t width, height, depth, format;
        const char* message;
    };
    // 24 is no power of two and -4 is refused with the same message. 4096 is a power of two but
    // too long an edge, while 2048 on every edge is refused for its total of 2^35 bytes.
    const Case cases[] = {
        {32, 24, 8, kTexFormatARGB32, "Texture3D has non-power of two size"},
        {-4, 4, 4, kTexFormatARGB32, "Texture3D has non-power of two size"},
        {4096, 1, 1, kTexFormatARGB32, "Texture3D has out of range width / height / depth"},
        {4, 4, 4, kTexFormatDXT1, "Invalid texture format for Texture3D"},
        {4, 4, 4, 0, "Invalid texture format for Texture3D"},
        {2048, 2048, 2048, kTexFormatARGB32, "Texture3D is too large"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        Texture3D* texture = Make();
        // A new capture for each row, so the count of one covers that row's message alone.
        LogCapture log;
        EXPECT_FALSE(texture->Create(c.width, c.height, c.depth, c.format, false));
        EXPECT_EQ(CountOf(log.Text(), c.message), 1u);
        EXPECT_EQ(texture->GetData(), nullptr);
    }
}

TEST_F(Texture3DTest, UploadsOnceWithTheWholeBlockAndKeepsThePixels)
{
    Texture3D* texture = Make();
    ASSERT_TRUE(texture->Create(4, 4, 4, kTexFormatAlpha8, true));
    texture->UploadTexture(false);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].kind, kTexDim3D);
    EXPECT_EQ(device.uploads[0].depth, 4);
    EXPECT_EQ(device.uploads[0].mipCount, 3);
    // Edges of 4, 2 and 1 at one byte a texel make 73 bytes; the spare pixel behind the levels is
    // not sent.
    EXPECT_EQ(device.uploads[0].dataSize, 64u + 8u + 1u);
    EXPECT_EQ(device.uploads[0].uploadFlags, 0x02u);
    EXPECT_NE(texture->GetData(), nullptr);
    // Uploading again sends the block again, this time with no flags set.
    texture->UploadTexture(false);
    EXPECT_EQ(device.uploads.at(1).uploadFlags, 0u);
    // Unloading ends only the device's side. The pixels are still in memory, so the texture can be
    // uploaded again.
    texture->UnloadFromGfx(false);
    EXPECT_FALSE(texture->IsUploaded());
    EXPECT_TRUE(texture->IsReloadable());

    device.uploads.clear();
    // Without volume texture support Create still works, but no upload reaches the device and the
    // texture does not count as uploaded.
    scope.Caps().has3DTextures = false;
    Texture3D* other = Make();
    ASSERT_TRUE(other->Create(2, 2, 2, kTexFormatAlpha8, false));
    other->UploadTexture(true);
    EXPECT_TRUE(device.uploads.empty());
    EXPECT_FALSE(other->IsUploaded());
}

TEST_F(Texture3DTest, MipsAverageInThreeDimensions)
{
    Texture3D* texture = Make();
    ASSERT_TRUE(texture->Create(2, 2, 2, kTexFormatAlpha8, true));
    for (int i = 0; i < 8; ++i)
        texture->GetData()[i] = uint8_t(i < 4 ? 100 : 200);
    texture->UpdateMips();
    // (4 * 100 + 4 * 200) / 8 = 150. Each depth slice holds a single value, so averaging within a
    // slice would give 100 or 200. Byte 8 is the one texel of level 1.
    EXPECT_NEAR(int(texture->GetData()[8]), 150, 1);
}

// A stored volume with fewer levels than its full chain rebuilds only those.
TEST_F(Texture3DTest, MipsRebuildOnlyTheStoredLevels)
{
    Texture3D* texture = Make();
    ASSERT_TRUE(texture->Create(4, 4, 4, kTexFormatAlpha8, true));
    // Only level 0 is set. The smaller levels keep the 0xCD fill from Create, so a 70 found there
    // later must come from the rebuild.
    std::memset(texture->GetData(), 70, 64);
    dynamic_array<uint8_t> bytes = WriteStored(*texture);
    constexpr size_t kMipCountAt = 20, kDataSizeAt = 24, kCountAt = 4 + 6 * 4 + 16;
    // Two levels take 64 + 8 = 72 bytes; the three fields are changed together so that they
    // describe one consistent volume.
    WriteInt(bytes, kMipCountAt, 2);
    WriteInt(bytes, kDataSizeAt, 72);
    WriteInt(bytes, kCountAt, 72);
    Texture3D* read = Make();
    ASSERT_TRUE(ReadStored(*read, bytes, 0));
    ASSERT_EQ(read->GetDataSize(), 72u);
    read->UpdateMips();
    // Byte 71 is the last texel of level 1 and of the data. A third level would start at byte 72,
    // past the end.
    EXPECT_EQ(read->GetData()[71], 70);
}

TEST_F(Texture3DTest, StoredFormRoundTripsAndShortImageDataIsRefused)
{
    Texture3D* texture = Make();
    ASSERT_TRUE(texture->Create(4, 2, 2, kTexFormatAlpha8, true));
    texture->GetData()[0] = 9;
    const dynamic_array<uint8_t> bytes = WriteStored(*texture);
    TypeTree tree;
    BuildTree(*texture, tree);
    for (int kind : {0, 2})
    {
        SCOPED_TRACE(kind);
        Texture3D* read = Make();
        ASSERT_TRUE(ReadStored(*read, bytes, kind, &tree));
        EXPECT_EQ(read->GetDepth(), 2);
        EXPECT_EQ(read->GetMipCount(), 3);
        ASSERT_NE(read->GetData(), nullptr);
        EXPECT_EQ(read->GetData()[0], 9);
        // Writing the copy again compares every stored field, including those with no check of
        // their own above.
        const dynamic_array<uint8_t> again = WriteStored(*read);
        ASSERT_EQ(again.size(), bytes.size());
        EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0);
    }

    // Name length, then width, height, depth, format, mip count, the data size, four settings and
    // the image data's count.
    constexpr size_t kCountAt = 4 + 6 * 4 + 16;
    // The count lies at 4 + 24 + 16 = 44 only while the name is empty; characters in the name
    // would move every field after it.
    ASSERT_EQ(ReadInt(bytes, kCountAt), int32_t(texture->GetDataSize()));
    struct Case
    {
        const char* what;
        size_t at;
        int32_t value;
    };
    // The intact volume has 3 levels of 16 + 2 + 1 = 19 bytes, so a count of 16 covers level 0 but
    // not the two below it.
    const Case cases[] = {
        {"fewer bytes than the levels", kCountAt, 16},
        {"more levels than the edges have", 20, 9},
        {"format outside the volume formats", 16, 12},
        {"depth out of range", 12, 1 << 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dynamic_array<uint8_t> bad;
        bad.assign(bytes.data(), bytes.data() + bytes.size());
        WriteInt(bad, c.at, c.value);
        Texture3D* read = Make();
        LogCapture log;
        ReadStored(*read, bad, 0);
        EXPECT_EQ(read->GetData(), nullptr);
        EXPECT_EQ(read->GetDataSize(), 0u);
        EXPECT_EQ(CountOf(log.Text(), "has corrupt image data"), 1u);
        // The upload still reaches the device, but with no bytes, so a refused volume does not
        // stop the caller.
        read->UploadTexture(true);
        EXPECT_EQ(device.uploads.back().dataSize, 0u);
    }
}
} // namespace
