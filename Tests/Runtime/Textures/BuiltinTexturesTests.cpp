/*
 * Checks the engine's shared set of built-in textures: that it is made once, bound to texture
 * slots in the device's parameter values, and found again by getter or by dimension. The fixture's
 * tests call GetBuiltinTextures against a device that records uploads, then compare the getters,
 * the slots and the recorded bytes with one another. Capabilities decide which textures exist and
 * in which format, so a test sets them before that call. The set outlives a single test, so it is
 * destroyed before and after each one.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Runtime/Textures/TextureKindsSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
class BuiltinTexturesTest : public testing::Test
{
protected:
    void SetUp() override { DestroyBuiltinTexturesForTesting(); }
    void TearDown() override { DestroyBuiltinTexturesForTesting(); }

    // Returns the first upload recorded for the texture, or null when the texture is null or was
    // never uploaded. The pointer leads into device.uploads, so it must not be used after that
    // list is cleared or grows.
    const RecordedUpload* UploadOf(const Texture* texture) const
    {
        for (const RecordedUpload& upload : device.uploads)
            if (texture != nullptr && upload.texture == texture->GetTextureID())
                return &upload;
        return nullptr;
    }
    // Points at the slot's live entry in the device's values: element 0 is the texture id, 0 when
    // nothing is bound, and element 1 is the dimension.
    const int32_t* Slot(int32_t slot) const { return device.GetBuiltinParamValues().texEnvs[slot]; }

    UploadRecordingDevice device;
    // Built from device, so it must stay declared after it; members are destroyed in reverse
    // order, and the device outlives the scope.
    TextureDeviceScope scope {device};
};

TEST(BuiltinDitherPatternTest, PatternsLightTheirCountOfPixels)
{
    const struct
    {
        int32_t pattern;
        // The count equals the pattern number up to 7 and is one more from 8 on, so pattern 8
        // lights nine pixels and pattern 15 fills all sixteen.
        int lit;
    } cases[] = {{0, 0}, {1, 1}, {7, 7}, {8, 9}, {9, 10}, {15, 16}};
    for (const auto& c : cases)
    {
        uint8_t bytes[16];
        BuildDitherPattern(c.pattern, bytes);
        EXPECT_EQ(std::count(bytes, bytes + 16, 255), c.lit) << "pattern " << c.pattern;
        // Together with the count of 255s this leaves no room for values in between: the two
        // counts add up to the 16 bytes.
        EXPECT_EQ(std::count(bytes, bytes + 16, 0), 16 - c.lit) << "pattern " << c.pattern;
    }
}

TEST_F(BuiltinTexturesTest, MadeOnceAndBoundToTheirProperties)
{
    scope.Caps().has3DTextures = true;
    GetBuiltinTextures();
    Texture2D* white = GetWhiteTexture();
    ASSERT_NE(white, nullptr);
    EXPECT_STREQ(white->GetName(), "MirelWhite");
    EXPECT_EQ(white->GetHideFlags(), 61u);
    EXPECT_EQ(white->GetAnisoLevel(), 0);
    EXPECT_EQ(Slot(0)[0], int32_t(white->GetTextureID()));
    EXPECT_EQ(Slot(0)[1], kTexDim2D);
    EXPECT_NE(Slot(7)[0], 0) << "bump holds the normal map";
    EXPECT_NE(Slot(7)[0], Slot(0)[0]);
    EXPECT_EQ(Slot(3)[0], Slot(4)[0]) << "gray and grey";
    EXPECT_EQ(Slot(5)[0], Slot(6)[0]) << "the two ramp spellings";
    EXPECT_EQ(Slot(8)[0], int32_t(GetBlackCubeTextureId()));
    EXPECT_EQ(Slot(8)[1], kTexDimCube);
    EXPECT_EQ(Slot(19)[0], int32_t(GetBlackCubeTextureId()));
    for (int32_t slot = 9; slot <= 14; ++slot)
        EXPECT_EQ(Slot(slot)[0], int32_t(GetBlackTextureId())) << "slot " << slot;
    EXPECT_EQ(Slot(15)[1], kTexDim3D);
    EXPECT_NE(Slot(15)[0], 0);
    EXPECT_EQ(Slot(16)[1], kTexDim2D);

    // A second call must find the set already made: no further upload is recorded and the white
    // texture keeps its address.
    const size_t uploads = device.uploads.size();
    GetBuiltinTextures();
    EXPECT_EQ(device.uploads.size(), uploads);
    EXPECT_EQ(GetWhiteTexture(), white);

    // White's pixels and what it uploaded.
    const RecordedUpload* upload = UploadOf(white);
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->format, kTexFormatRGBA32);
    // The first 64 bytes are 16 RGBA32 texels, alpha included.
    EXPECT_TRUE(std::all_of(upload->bytes.begin(), upload->bytes.begin() + 64, [](uint8_t b) { return b == 255; }));
    // The cube: six clamped black faces.
    const Cubemap* cube = GetBlackCube();
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetWrapMode(), 1);
    const RecordedUpload* cubeUpload = UploadOf(cube);
    ASSERT_NE(cubeUpload, nullptr);
    EXPECT_EQ(cubeUpload->kind, kTexDimCube);
}

TEST_F(BuiltinTexturesTest, DefaultTexturesByDimension)
{
    scope.Caps().has3DTextures = true;
    GetBuiltinTextures();
    EXPECT_EQ(GetDefaultTextureId(0), 0u);
    EXPECT_EQ(GetDefaultTextureId(1), 0u);
    EXPECT_NE(GetDefaultTextureId(2), 0u);
    EXPECT_NE(GetDefaultTextureId(3), 0u);
    EXPECT_NE(GetDefaultTextureId(4), 0u);
    // Dimension 5 shares the 2D texture, while 0, 1 and numbers outside the table, such as 6 and
    // -1, give id 0 rather than fail.
    EXPECT_EQ(GetDefaultTextureId(5), GetDefaultTextureId(2));
    EXPECT_EQ(GetDefaultTextureId(6), 0u);
    EXPECT_EQ(GetDefaultTextureId(-1), 0u);
    // The loop stops before 5 because there the two lookups differ: the id is that of the 2D
    // texture, but the environment holds 0.
    for (int32_t dimension = 0; dimension < 5; ++dimension)
    {
        const DefaultTextureEnvironment* environment = GetDefaultTextureEnvironment(dimension);
        ASSERT_NE(environment, nullptr);
        EXPECT_STREQ(environment->name, "default TexEnvs");
        EXPECT_EQ(environment->texture, GetDefaultTextureId(dimension)) << "dimension " << dimension;
    }
    // The any-dimension environment was made before its table entry.
    EXPECT_EQ(GetDefaultTextureEnvironment(5)->texture, 0u);
    EXPECT_EQ(GetDefaultTextureEnvironment(6), nullptr);
}

TEST_F(BuiltinTexturesTest, WithoutVolumeTexturesTheVolumeMaskIsMissing)
{
    scope.Caps().has3DTextures = false;
    GetBuiltinTextures();
    // Only the volume slot stays empty; slot 16 is a 2D texture and is filled without volume
    // support.
    EXPECT_EQ(Slot(15)[0], 0);
    EXPECT_NE(Slot(16)[0], 0);
    EXPECT_EQ(GetDefaultTextureId(3), 0u);
    EXPECT_NE(GetDefaultTextureId(2), 0u);
}

TEST_F(BuiltinTexturesTest, DitherMaskRowsHoldThePatterns)
{
    GetBuiltinTextures();
    const RecordedUpload* upload = nullptr;
    // The dither texture is found through its slot's id. The loop runs on after a match, so the
    // last upload of that id is the one examined.
    for (const RecordedUpload& candidate : device.uploads)
        if (candidate.texture == TextureId(Slot(16)[0]))
            upload = &candidate;
    ASSERT_NE(upload, nullptr);
    ASSERT_GE(upload->bytes.size(), 256u);
    EXPECT_EQ(upload->format, kTexFormatAlpha8);
    EXPECT_EQ(upload->width, 4);
    EXPECT_EQ(upload->height, 64);
    for (int32_t k = 0; k < 16; ++k)
    {
        uint8_t pattern[16];
        BuildDitherPattern(k, pattern);
        // A pattern is 4 x 4 one-byte pixels and the texture is 4 wide, so the patterns stack
        // without gaps: pattern 3 takes bytes 48 to 63, which are rows 12 to 15.
        EXPECT_EQ(std::memcmp(upload->bytes.data() + 16 * k, pattern, 16), 0) << "pattern " << k;
    }
}

// The ramps in both formats: the same curves, at 8 or 16 bits.
TEST_F(BuiltinTexturesTest, RampsFollowTheR16Support)
{
    for (bool hasR16 : {true, false})
    {
        SCOPED_TRACE(hasR16 ? "R16" : "Alpha8");
        // The order matters: the old set must go before GetBuiltinTextures will make one in the
        // other format, and the old uploads are cleared so the slot 18 search sees this round's
        // alone.
        DestroyBuiltinTexturesForTesting();
        device.uploads.clear();
        scope.Caps().textureFormatSupport[kTexFormatR16] = hasR16;
        GetBuiltinTextures();
        Texture2D* attenuation = GetAttenuationTexture();
        ASSERT_NE(attenuation, nullptr);
        EXPECT_EQ(attenuation->GetFormat(), hasR16 ? kTexFormatR16 : kTexFormatAlpha8);
        EXPECT_EQ(attenuation->GetWrapMode(), 1);
        const uint8_t* texels = attenuation->GetSharedData()->GetData();
        // Reads texel i as a fraction of full scale in either format. The 16-bit value is copied
        // out byte by byte, so the data needs no alignment; texel 256 is read from bytes 512 and
        // 513.
        const auto texel = [&](int32_t i) {
            if (!hasR16)
                return double(texels[i]) / 255.0;
            uint16_t value;
            std::memcpy(&value, texels + 2 * i, 2);
            return double(value) / 65535.0;
        };
        // One step is the smallest difference the format can hold, so the tolerances scale with
        // it. Half a step at texel 0 admits full scale alone.
        const double step = hasR16 ? 1.0 / 65535.0 : 1.0 / 255.0;
        EXPECT_NEAR(texel(0), 1.0, step / 2);
        // t = 0.25: 1 / 7.25, before the fade.
        EXPECT_NEAR(texel(256), 1.0 / 7.25, step);
        // t = 0.8: 1 / 21 faded to (0.8 - 0.64) / -0.36 + 1.
        EXPECT_NEAR(texel(819), (1.0 / (25 * 0.7998 + 1)) * ((0.7998 - 0.64) / -0.36 + 1), step * 2);
        // At t = 1023 / 1024 the fade is down to about 0.003, so the ramp ends practically at
        // zero.
        EXPECT_LT(texel(1023), 0.01);

        const Texture2D* nhx = nullptr;
        for (const RecordedUpload& upload : device.uploads)
            if (upload.texture == TextureId(Slot(18)[0]))
            {
                EXPECT_EQ(upload.format, hasR16 ? kTexFormatR16 : kTexFormatAlpha8);
                EXPECT_EQ(upload.width, 256);
                EXPECT_EQ(upload.height, 64);
                nhx = attenuation;
            }
        EXPECT_NE(nhx, nullptr) << "NHxRoughness uploaded";
    }
}

TEST_F(BuiltinTexturesTest, HaloFallsOffFromTheCentre)
{
    GetBuiltinTextures();
    const Texture2D* halo = GetHaloTexture();
    ASSERT_NE(halo, nullptr);
    EXPECT_EQ(halo->GetFormat(), kTexFormatAlpha8);
    const uint8_t* texels = halo->GetSharedData()->GetData();
    // Texel (32, 32): u = v = 1/64, r = 2/4096.
    EXPECT_EQ(texels[32 * 64 + 32], uint8_t(std::floor((1.0 - 2.0 / 4096.0) * 255 + 0.5)));
    EXPECT_EQ(texels[0], 0) << "the corner lies outside the circle";
    // Texel 0 of row 32 is 31.5 texels from the centre across and half a texel down; 0.0308 x 255
    // = 7.84 is stored as 8, still just inside the circle.
    EXPECT_EQ(texels[32 * 64 + 0], uint8_t(std::floor((1.0 - (31.5 / 32) * (31.5 / 32) - 0.25 / 1024) * 255 + 0.5)));
}
} // namespace

// Shut-down destroys every object, the built-in textures with them: asking afterwards gives none,
// never the destroyed texture; once forgotten, the set is made again.
TEST_F(BuiltinTexturesTest, DestroyedHaloAndAttenuationAreNotHandedOut)
{
    GetBuiltinTextures();
    ASSERT_NE(GetHaloTexture(), nullptr);
    ASSERT_NE(GetAttenuationTexture(), nullptr);
    DestroySingleObject(GetHaloTexture());
    DestroySingleObject(GetAttenuationTexture());
    // The getters are asked again instead of reusing earlier pointers, which would now refer to
    // destroyed objects.
    EXPECT_EQ(GetHaloTexture(), nullptr);
    EXPECT_EQ(GetAttenuationTexture(), nullptr);
    DestroyBuiltinTexturesForTesting();
    GetBuiltinTextures();
    EXPECT_NE(GetHaloTexture(), nullptr);
}
