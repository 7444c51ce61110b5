/*
 * Tests cubemaps from sizing through upload, mip building and storage. Each test makes cubes
 * through the fixture, resizes them, and then checks the cube's state, the captured log or the
 * calls a recording device received. Cubemap's own Resize yields six square faces, so the tests
 * that need a wrong face count call the base class's Resize instead.
 */
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Tests/Runtime/Textures/TextureKindsSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

namespace
{
class CubemapTest : public testing::Test
{
protected:
    void SetUp() override { scope.Caps().maxTextureSize = 4096; }
    void TearDown() override
    {
        // Runs before the members are destroyed, so the cubes go while the device and its scope
        // still exist.
        for (Object* object : made)
            DestroySingleObject(object);
    }
    // The fixture owns the cube and destroys it in TearDown; a test must not destroy it itself.
    Cubemap* Make()
    {
        Cubemap* cube = MakeTextureObject<Cubemap>();
        made.push_back(cube);
        return cube;
    }

    UploadRecordingDevice device;
    TextureDeviceScope scope {device};
    std::vector<Object*> made;
};

TEST_F(CubemapTest, FacesMustBeSquarePowersOfTwo)
{
    struct Case
    {
        int32_t width, height;
        const char* message;
    };
    const Case cases[] = {
        {64, 32, "Cubemap faces must be square"},
        {48, 48, "Texture has non-power of two size"},
        {0, 0, "Texture has non-power of two size"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        Cubemap* cube = Make();
        LogCapture log;
        EXPECT_FALSE(cube->Resize(c.width, c.height, kTexFormatARGB32, 0, 1, -1, nullptr));
        EXPECT_EQ(CountOf(log.Text(), c.message), 1u);
        // A refused size leaves a new cube without any pixel data.
        EXPECT_EQ(cube->GetSharedData(), nullptr);
    }
}

TEST_F(CubemapTest, SixFacesUploadInOneCallAndClamp)
{
    Cubemap* cube = Make();
    ASSERT_TRUE(cube->Resize(64, 64, kTexFormatARGB32, kTextureCreateMipMaps, 1, -1, nullptr));
    // The image count passed to Resize was 1, yet the cube has six. The seven levels run 64, 32,
    // 16, 8, 4, 2, 1, which makes 5461 texels a face.
    EXPECT_EQ(cube->GetImageCount(), 6);
    EXPECT_EQ(cube->GetMipCount(), 7);
    EXPECT_EQ(cube->GetDimension(), kTexDimCube);
    const int32_t faceSize = int32_t(GetFullMipChainImageSize(64, 64, kTexFormatARGB32));
    EXPECT_EQ(cube->GetSharedData()->GetImageSize(), faceSize);
    EXPECT_EQ(cube->GetWrapMode(), 0);
    cube->UploadTexture(false);
    ASSERT_EQ(device.uploads.size(), 1u);
    const RecordedUpload& upload = device.uploads[0];
    EXPECT_EQ(upload.kind, kTexDimCube);
    EXPECT_EQ(upload.texture, cube->GetTextureID());
    EXPECT_EQ(upload.width, 64);
    EXPECT_EQ(upload.mipCount, 7);
    EXPECT_EQ(upload.faceSize, size_t(faceSize));
    EXPECT_EQ(upload.dataSize, size_t(faceSize) * 6);
    EXPECT_EQ(upload.uploadFlags, 0x03u);
    // Clamping comes from the upload, not from Resize: the mode was still 0 just before it.
    EXPECT_EQ(cube->GetWrapMode(), 1);
    ASSERT_FALSE(device.params.empty());
    EXPECT_EQ(device.params.back().second.wrap, 1);
    EXPECT_EQ(TextureIdRegistry::Find(cube->GetTextureID()), cube);
    device.uploads.clear();
    cube->UploadTexture(false);
    // The first upload of a texture carries bit 0x02 and a repeated one does not. The list was
    // cleared, so entry 0 is the second upload.
    EXPECT_EQ(device.uploads.at(0).uploadFlags, 0x01u);
}

TEST_F(CubemapTest, FiveImagesUploadNothing)
{
    Cubemap* cube = Make();
    // The qualified call goes past Cubemap::Resize, which would have given six faces.
    ASSERT_TRUE(cube->Texture2D::Resize(16, 16, kTexFormatARGB32, 0, 5, -1, nullptr));
    LogCapture log;
    cube->UploadTexture(false);
    EXPECT_EQ(CountOf(log.Text(), "GetGLWidth() != GetGLHeight() || GetImageCount() != 6"), 1u);
    EXPECT_TRUE(device.uploads.empty());
    log.Clear();
    // Without a mip chain UpdateMips returns silently even with five faces; the face count is
    // reported only once there is a chain to build.
    cube->UpdateMips();
    EXPECT_EQ(log.Text(), "");
    ASSERT_TRUE(cube->Texture2D::Resize(16, 16, kTexFormatARGB32, kTextureCreateMipMaps, 5, -1, nullptr));
    cube->UpdateMips();
    EXPECT_EQ(CountOf(log.Text(), "Cubemap must have 6 faces"), 1u);
}

TEST_F(CubemapTest, EachFaceRebuildsItsOwnChain)
{
    Cubemap* cube = Make();
    ASSERT_TRUE(cube->Resize(2, 2, kTexFormatAlpha8, kTextureCreateMipMaps, 1, -1, nullptr));
    for (int face = 0; face < 6; ++face)
    {
        ImageBuffer top;
        ASSERT_TRUE(cube->GetWritableImage(top, face, 0));
        // Four bytes fill a 2 x 2 Alpha8 face with one value, so its 1 x 1 level must hold the
        // same: 30 for face 3. Texels taken from another face would change it.
        std::memset(top.GetImageData(), face * 10, 4);
    }
    cube->UpdateMips();
    for (int face = 0; face < 6; ++face)
    {
        ImageBuffer last;
        ASSERT_TRUE(cube->GetWritableImage(last, face, 1));
        EXPECT_EQ(last.GetImageData()[0], face * 10);
    }
}

TEST_F(CubemapTest, StoredFormKeepsTheSourceTextures)
{
    Cubemap* cube = Make();
    ASSERT_TRUE(cube->Resize(4, 4, kTexFormatAlpha8, 0, 1, -1, nullptr));
    EXPECT_EQ(cube->GetSourceTextures().size(), 6u);
    // No texture is made for this id, because only the reference has to survive storing.
    cube->GetSourceTextures()[2] = PPtr<Texture2D>(1234);
    const dynamic_array<uint8_t> bytes = WriteStored(*cube);
    TypeTree tree;
    BuildTree(*cube, tree);
    for (int kind : {0, 2})
    {
        SCOPED_TRACE(kind);
        Cubemap* read = Make();
        ASSERT_TRUE(ReadStored(*read, bytes, kind, &tree));
        EXPECT_EQ(read->GetImageCount(), 6);
        ASSERT_EQ(read->GetSourceTextures().size(), 6u);
        EXPECT_EQ(read->GetSourceTextures()[2].GetInstanceID(), 1234);
        const dynamic_array<uint8_t> again = WriteStored(*read);
        // The sizes must match before memcmp reads that many bytes from both. Writing the read
        // cube again also catches stored fields that the checks above do not name.
        ASSERT_EQ(again.size(), bytes.size());
        EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0);
    }
}
} // namespace
