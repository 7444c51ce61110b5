/*
 * Checks how several 2D textures are packed into one atlas, from the tree that hands out
 * rectangles to the finished texture and its coordinates. The rectangles come back as fractions of
 * the atlas, in input order, so the tests multiply them by the atlas size to get texels. Inputs
 * are told apart by a solid red value or a repeated block byte, which shows that the pixels landed
 * where the rectangle says. Further cases cover the choice of format, shrinking when space runs
 * out and calls that must fail without touching their outputs.
 */
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturePacking.h"
#include "Tests/Runtime/Textures/TextureKindsSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace
{
class TexturePackingTest : public testing::Test
{
protected:
    // Inputs such as 3000 x 100 in DXT1 are not powers of two, so the device is set to accept
    // them. The atlas starts without a size, since packing gives it one.
    void SetUp() override
    {
        scope.Caps().npotSupport = kNPOTFull;
        scope.Caps().maxTextureSize = 4096;
        scope.Caps().compressedTexturesNeedPowerOfTwo = false;
        atlas = Make(0, 0, 0);
    }
    void TearDown() override
    {
        for (Object* object : made)
            DestroySingleObject(object);
    }
    Texture2D* Make(int32_t width, int32_t height, int32_t format, uint32_t flags = 0)
    {
        Texture2D* texture = MakeTextureObject<Texture2D>();
        made.push_back(texture);
        // A width of 0 skips Resize and gives a texture that has no size yet, as needed for an
        // atlas.
        if (width > 0)
        {
            EXPECT_TRUE(texture->Resize(width, height, format, flags, 1, -1, nullptr));
        }
        return texture;
    }
    // An ARGB32 texture of one colour.
    Texture2D* Solid(int32_t size, uint8_t red)
    {
        // Opaque, with the red value as the mark by which a test finds this texture again in the
        // atlas.
        Texture2D* texture = Make(size, size, kTexFormatARGB32);
        ImageBuffer view;
        EXPECT_TRUE(texture->GetWritableImage(view, 0, 0));
        view.Clear(ColorRGBA32(red, 0, 0, 255), 3);
        return texture;
    }
    static void ExpectRect(const Rectf& rect, float x, float y, float width, float height)
    {
        EXPECT_FLOAT_EQ(rect.x, x);
        EXPECT_FLOAT_EQ(rect.y, y);
        EXPECT_FLOAT_EQ(rect.width, width);
        EXPECT_FLOAT_EQ(rect.height, height);
    }

    UploadRecordingDevice device;
    TextureDeviceScope scope {device};
    std::vector<Object*> made;
    Texture2D* atlas = nullptr;
};

TEST(PackTextureTreeTest, SplitsAroundEachRectangle)
{
    PackTextureTree tree;
    tree.Reset(16.0f, 16.0f);
    // Insert searches from the given node and returns the index of the node it filled, or -1 when
    // nothing is large enough.
    const int32_t first = tree.Insert(tree.Root(), false, 8, 8, 0);
    ASSERT_GE(first, 0);
    EXPECT_EQ(tree.GetNode(first).rect, Rectf(0, 0, 8, 8));
    EXPECT_TRUE(tree.GetNode(first).occupied);
    // The first 8 x 8 rectangle takes the corner, and the cut leaves room to its right, so the
    // second starts at x = 8.
    const int32_t second = tree.Insert(tree.Root(), false, 8, 8, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(tree.GetNode(second).rect, Rectf(8, 0, 8, 8));
    EXPECT_EQ(tree.Insert(tree.Root(), false, 16, 16, 0), -1) << "no room left for a full-size rectangle";
    // Aligned cuts: a 5-wide rectangle leaves its neighbour at 8.
    tree.Reset(16.0f, 4.0f);
    // With aligned cuts 5 is rounded up to the next multiple of 4, so 5 to 8 stay unused and the
    // second rectangle spans 8 to 12. An unaligned cut would put it at 5.
    const int32_t aligned = tree.Insert(tree.Root(), true, 5, 4, 0);
    ASSERT_GE(aligned, 0);
    const int32_t next = tree.Insert(tree.Root(), true, 4, 4, 0);
    ASSERT_GE(next, 0);
    EXPECT_EQ(tree.GetNode(next).rect.x, 8.0f);
}

// Four 64 x 64 textures fill the quarters of a 128 x 128 atlas; a null entry gets an empty
// rectangle and a repeated texture the rectangle of its first place.
TEST_F(TexturePackingTest, FourEqualTexturesFillTheQuarters)
{
    Texture2D* a = Solid(64, 10);
    Texture2D* b = Solid(64, 20);
    Texture2D* c = Solid(64, 30);
    Texture2D* d = Solid(64, 40);
    // The null at index 2 and the second b at index 5 must not shift the results, as rects has one
    // entry for each input.
    Texture2D* const inputs[] = {a, b, nullptr, c, d, b};
    Rectf rects[6];
    // 4 * 64 * 64 texels are exactly 128 * 128, so the atlas has no space to spare and stays far
    // below the limit of 2048.
    ASSERT_TRUE(Texture2D::PackTextures(*atlas, 2048, 6, inputs, rects, 0, true, false));
    EXPECT_EQ(atlas->GetWidth(), 128);
    EXPECT_EQ(atlas->GetHeight(), 128);
    EXPECT_EQ(atlas->GetFormat(), kTexFormatARGB32);
    ExpectRect(rects[2], 0, 0, 0, 0);
    EXPECT_EQ(rects[5], rects[1]);
    // Which quarter a texture gets is left open. Four different corners with sides of one half are
    // enough to show that none overlap.
    std::set<std::pair<float, float>> corners;
    for (int i : {0, 1, 3, 4})
    {
        EXPECT_FLOAT_EQ(rects[i].width, 0.5f);
        EXPECT_FLOAT_EQ(rects[i].height, 0.5f);
        corners.insert({rects[i].x, rects[i].y});
        // The quarter holds its texture.
        const uint8_t red = uint8_t(10 * (i < 2 ? i + 1 : i));
        // Samples the middle of the quarter: an x of 0.5 gives texel 64 + 32 = 96.
        const ColorRGBAf texel = atlas->GetPixel(0, int32_t(rects[i].x * 128) + 32, int32_t(rects[i].y * 128) + 32);
        EXPECT_NEAR(texel.r * 255.0f, red, 0.5f) << "input " << i;
    }
    EXPECT_EQ(corners, (std::set<std::pair<float, float>> {{0, 0}, {0.5f, 0}, {0, 0.5f}, {0.5f, 0.5f}}));
    EXPECT_FALSE(device.uploads.empty()) << "uploaded when done";
}

TEST_F(TexturePackingTest, AtlasFormatFollowsTheInputs)
{
    // DXT1 and DXT5 can be joined as DXT5, but a difference in mips or an uncompressed input leads
    // to ARGB32. One input with mips is enough to give the atlas mips.
    const struct
    {
        const char* name;
        std::vector<std::pair<int32_t, uint32_t>> inputs; // format, creation flags
        int32_t format;
        bool mips;
    } cases[] = {
        {"all DXT1", {{kTexFormatDXT1, 0}, {kTexFormatDXT1, 0}}, kTexFormatDXT1, false},
        {"DXT1 and DXT5", {{kTexFormatDXT1, 0}, {kTexFormatDXT5, 0}}, kTexFormatDXT5, false},
        {"DXT1 with and without mips", {{kTexFormatDXT1, kTextureCreateMipMaps}, {kTexFormatDXT1, 0}},
         kTexFormatARGB32, true},
        {"DXT1 and RGBA32", {{kTexFormatDXT1, 0}, {kTexFormatRGBA32, 0}}, kTexFormatARGB32, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Texture2D*> inputs;
        for (const auto& [format, flags] : c.inputs)
            inputs.push_back(Make(16, 8, format, flags));
        std::vector<Rectf> rects(inputs.size());
        // The same atlas is used for every row, so each call must also replace the format and mips
        // left by the one before.
        ASSERT_TRUE(Texture2D::PackTextures(*atlas, 1024, int32_t(inputs.size()), inputs.data(), rects.data(), 0,
                                            false, false));
        EXPECT_EQ(atlas->GetFormat(), c.format);
        EXPECT_EQ(atlas->HasMipMaps(), c.mips);
        if (IsCompressedTextureFormat(c.format))
            for (const Rectf& rect : rects)
            {
                // DXT blocks cover 4 x 4 texels, so a rectangle that starts elsewhere could not be
                // filled by copying whole blocks.
                EXPECT_EQ(int32_t(rect.x * float(atlas->GetWidth())) % 4, 0);
                EXPECT_EQ(int32_t(rect.y * float(atlas->GetHeight())) % 4, 0);
            }
    }
}

// Compressed blocks are copied block for block into their place.
TEST_F(TexturePackingTest, CompressedInputsAreCopiedAsBlocks)
{
    Texture2D* big = Make(8, 8, kTexFormatDXT1);
    Texture2D* small = Make(4, 4, kTexFormatDXT1);
    // A DXT1 block is 8 bytes: 8 x 8 texels are 4 blocks or 32 bytes, and 4 x 4 texels are a
    // single block.
    std::memset(big->GetSharedData()->GetData(), 0x11, 32);
    std::memset(small->GetSharedData()->GetData(), 0x22, 8);
    Texture2D* const inputs[] = {small, big};
    Rectf rects[2];
    ASSERT_TRUE(Texture2D::PackTextures(*atlas, 1024, 2, inputs, rects, 0, false, false));
    ASSERT_EQ(atlas->GetFormat(), kTexFormatDXT1);
    const int32_t width = atlas->GetWidth();
    const uint8_t* blocks = atlas->GetSharedData()->GetData();
    const auto blockAt = [&](const Rectf& rect) {
        // Texels are divided by 4 to count blocks. In an atlas 16 wide, texel (8, 4) is block (2,
        // 1), at byte (1 * 4 + 2) * 8 = 48.
        const int32_t bx = int32_t(rect.x * float(width)) / 4, by = int32_t(rect.y * float(atlas->GetHeight())) / 4;
        return blocks + (size_t(by) * size_t(width / 4) + size_t(bx)) * 8;
    };
    // The small texture is given first, so this also shows that the rectangles follow the input
    // order and not the sizes.
    EXPECT_EQ(blockAt(rects[0])[0], 0x22);
    EXPECT_EQ(blockAt(rects[1])[0], 0x11);
}

// A texture wider than the maximum is halved until it fits, which also gives up compression.
TEST_F(TexturePackingTest, OversizedTexturesAreClampedAndUncompressed)
{
    Texture2D* wide = Make(3000, 100, kTexFormatDXT1);
    Texture2D* const inputs[] = {wide};
    Rectf rect;
    ASSERT_TRUE(Texture2D::PackTextures(*atlas, 1024, 1, inputs, &rect, 0, false, false));
    EXPECT_EQ(atlas->GetFormat(), kTexFormatARGB32);
    EXPECT_LE(atlas->GetWidth(), 1024);
    // 3000 is halved to 1500 and then to 750, the first width within 1024. The height of 100
    // already fits and is not halved along with it.
    EXPECT_FLOAT_EQ(rect.width * float(atlas->GetWidth()), 750.0f);
    EXPECT_FLOAT_EQ(rect.height * float(atlas->GetHeight()), 100.0f);
}

TEST_F(TexturePackingTest, TexturesThatDoNotFitShrinkOrFail)
{
    // Two 8 x 8 textures at most 8 x 8: shrunk to 6 x 6 (still two too many), then 4 x 4.
    Texture2D* const pair[] = {Solid(8, 1), Solid(8, 2)};
    Rectf rects[2];
    // Side by side, 8 + 8 = 16 and 6 + 6 = 12 are both over 8, while 4 + 4 = 8 fits exactly. Each
    // texture then covers 4 / 8 = 0.5 of the atlas.
    ASSERT_TRUE(Texture2D::PackTextures(*atlas, 8, 2, pair, rects, 0, false, false));
    EXPECT_EQ(atlas->GetWidth(), 8);
    EXPECT_FLOAT_EQ(rects[0].width, 0.5f);
    EXPECT_FLOAT_EQ(rects[1].height, 0.5f);

    // Five 4 x 4 textures never fit into 8 x 8 and cannot shrink: the build gives up.
    std::vector<Texture2D*> five;
    // Five times 16 texels is 80, more than the 64 of an 8 x 8 atlas.
    for (int i = 0; i < 5; ++i)
        five.push_back(Solid(4, uint8_t(i)));
    Texture2D* untouched = Make(0, 0, 0);
    // The nines are a value no packing produces, so a rectangle written before the failure would
    // be noticed.
    std::vector<Rectf> out(5, Rectf(9, 9, 9, 9));
    EXPECT_FALSE(Texture2D::PackTextures(*untouched, 8, 5, five.data(), out.data(), 0, false, false));
    EXPECT_EQ(untouched->GetWidth(), 0) << "the atlas is left as it was";
    EXPECT_EQ(out[0], Rectf(9, 9, 9, 9)) << "no rectangle is written";
}

// Growth stops at a maximum that is not a power of two; what still does not fit there shrinks.
TEST_F(TexturePackingTest, AtlasNeverExceedsANonPowerOfTwoMaximum)
{
    // Without padding the height of 24 would just fit. The padding of 2 makes it 26, over the
    // limit, so the texture shrinks to 18 and 18 + 2 = 20 fits.
    Texture2D* tall = Make(8, 24, kTexFormatARGB32);
    Texture2D* const inputs[] = {tall};
    Rectf rect;
    ASSERT_TRUE(Texture2D::PackTextures(*atlas, 24, 1, inputs, &rect, 2, false, false));
    // Doubling a side of 16 would give 32, so growth has to be cut off at 24 rather than at the
    // next power of two.
    EXPECT_LE(atlas->GetWidth(), 24);
    EXPECT_LE(atlas->GetHeight(), 24);
    EXPECT_FLOAT_EQ(rect.height * float(atlas->GetHeight()), 18.0f) << "shrunk to three quarters";
}

TEST_F(TexturePackingTest, UnreadableAtlasOnRequestAndPadding)
{
    Texture2D* const inputs[] = {Solid(8, 5)};
    Rectf rect;
    ASSERT_TRUE(Texture2D::PackTextures(*atlas, 64, 1, inputs, &rect, 2, true, true));
    // Giving up the readable pixels does not mark the atlas as unreloadable, unlike loading an
    // image as non-readable.
    EXPECT_FALSE(atlas->IsReadable());
    EXPECT_FALSE(atlas->IsUnreloadable());
    // Padding leaves room around the texture: 8 + 2 does not fit 8, so the atlas grows.
    EXPECT_GT(atlas->GetWidth() * atlas->GetHeight(), 64);
    // No arguments to read.
    EXPECT_FALSE(Texture2D::PackTextures(*atlas, 64, 1, nullptr, &rect, 0, false, false));
    // No textures at all is a valid request and succeeds even with null arrays; null fails only
    // when the count says there is something to read.
    EXPECT_TRUE(Texture2D::PackTextures(*atlas, 64, 0, nullptr, nullptr, 0, false, false));
}
} // namespace
