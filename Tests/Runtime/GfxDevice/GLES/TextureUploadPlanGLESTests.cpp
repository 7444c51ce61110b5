/*
 * Checks the planning of texture uploads with plain numbers, without a device or context. One test
 * asks which format to upload for given capabilities; the others pass formats, sizes and byte
 * counts to PlanTextureUpload and inspect the levels, offsets, byte totals and truncation flag it
 * returns.
 */
#include "Runtime/GfxDevice/GLES/Surfaces/TextureUploadPlanGLES.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/TextureFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

TEST(TextureUploadPlan, FallbackFormatFollowsTheCapabilities)
{
    GraphicsCapabilities caps;
    // Everything starts unsupported, so only the formats switched on below can count as supported.
    std::fill(std::begin(caps.textureFormatSupport), std::end(caps.textureFormatSupport), false);
    caps.textureFormatSupport[kTexFormatDXT1] = true;
    caps.textureFormatSupport[kTexFormatRGBAFloat] = true;
    struct Case
    {
        int32_t format;
        bool desktop;
        int32_t swizzle;
        int32_t expected;
    };
    // An unsupported compressed format becomes RGBA32, and swapped channel orders go to their
    // RGB-ordered partner. Alpha8 changes only on desktop without swizzle. RGB565 comes back
    // unchanged although its flag is off.
    const Case cases[] = {
        {kTexFormatDXT5, false, 0, kTexFormatRGBA32},      {kTexFormatDXT1, false, 0, kTexFormatDXT1},
        {kTexFormatETC2_RGB8, false, 2, kTexFormatRGBA32},  {kTexFormatAlpha8, true, 0, kTexFormatRGBA32},
        {kTexFormatAlpha8, true, 2, kTexFormatAlpha8},     {kTexFormatAlpha8, false, 0, kTexFormatAlpha8},
        {kTexFormatARGB4444, false, 0, kTexFormatRGBA4444}, {kTexFormatARGB32, false, 2, kTexFormatRGBA32},
        {kTexFormatARGBFloat, false, 0, kTexFormatRGBAFloat}, {kTexFormatBGR24, false, 0, kTexFormatRGB24},
        {kTexFormatBGRA32, false, 0, kTexFormatRGBA32},    {kTexFormatRGB565, false, 0, kTexFormatRGB565},
    };
    for (const Case& c : cases)
    {
        caps.gles.isDesktop = c.desktop;
        caps.gles.textureSwizzleSupport = c.swizzle;
        EXPECT_EQ(GetUploadFallbackFormat(c.format, caps), c.expected) << c.format;
    }
    // Without RGBAFloat the float format drops one step further, to RGBA32.
    caps.textureFormatSupport[kTexFormatRGBAFloat] = false;
    EXPECT_EQ(GetUploadFallbackFormat(kTexFormatARGBFloat, caps), kTexFormatRGBA32);
    caps.textureFormatSupport[kTexFormatBGRA32] = true;
    EXPECT_EQ(GetUploadFallbackFormat(kTexFormatBGRA32, caps), kTexFormatBGRA32);
}

TEST(TextureUploadPlan, WalksEveryFaceAndMipInOrder)
{
    // A 512 cube with 10 mips, faces packed one after the other.
    const uint64_t face = GetMipChainImageSize(512, 512, kTexFormatRGBA32, 10);
    const TextureUploadPlanGLES plan =
        PlanTextureUpload(kTexFormatRGBA32, kTexFormatRGBA32, 4, 512, 512, 1, 10, face * 6, face);
    ASSERT_EQ(plan.levels.size(), 60u);
    EXPECT_FALSE(plan.truncated);
    std::set<std::pair<int32_t, int32_t>> seen;
    for (const TextureUploadLevelGLES& level : plan.levels)
    {
        // The set drops duplicates, so 60 entries from 60 levels prove that no face and mip pair
        // repeats.
        seen.insert({level.face, level.mip});
        EXPECT_EQ(level.width, 512 >> level.mip);
        // A level must end inside its own face: face 0 by byte face, face 1 by 2 * face.
        EXPECT_LE(level.sourceOffset + level.sourceBytes, uint64_t(level.face + 1) * face);
    }
    EXPECT_EQ(seen.size(), 60u);
    // Faces are the outer loop and mips the inner one, so entry 10 follows the 10 mips of face 0.
    EXPECT_EQ(plan.levels[10].face, 1);
    EXPECT_EQ(plan.levels[10].sourceOffset, face);
    EXPECT_EQ(plan.totalUploadBytes, face * 6);
    EXPECT_EQ(plan.kind, kTextureUploadDirect);
    EXPECT_EQ(plan.scratchBytes, 0u);
}

TEST(TextureUploadPlan, StopsAtTheEndOfTheData)
{
    struct Case
    {
        const char* what;
        int32_t dimension, width, height, depth, mips;
        uint64_t dataSize, faceSize;
        size_t levels;
    };
    // 16384 + 4096 + 1024 + 256 + 64 + 16 + 4 = 21844 bytes. One byte less loses the 4-byte last
    // mip, leaving 6 levels.
    const uint64_t chain = GetMipChainImageSize(64, 64, kTexFormatRGBA32, 7);
    // Three chains of cube data fill 3 * 7 = 21 levels. A face size of 16384 has room for level 0
    // alone, so six faces give 6. The volume's level 0 takes all 2048 bytes.
    const Case cases[] = {
        {"whole chain", 2, 64, 64, 1, 7, chain, 0, 7},
        {"one byte short", 2, 64, 64, 1, 7, chain - 1, 0, 6},
        {"mip count beyond the data", 2, 64, 64, 1, 40, chain, 0, 7},
        {"level 0 alone too large", 2, 64, 64, 1, 1, 64 * 64 * 4 - 1, 0, 0},
        {"no data", 2, 64, 64, 1, 7, 0, 0, 0},
        {"faces larger than the data", 4, 64, 64, 1, 7, chain * 3, chain, 21},
        {"faces overlapping their neighbours", 4, 64, 64, 1, 7, chain * 6, 64 * 64 * 4, 6},
        {"volume slices count", 3, 8, 8, 8, 4, 8 * 8 * 8 * 4, 0, 1},
        {"empty size", 2, 0, 64, 1, 7, chain, 0, 0},
    };
    for (const Case& c : cases)
    {
        const TextureUploadPlanGLES plan = PlanTextureUpload(kTexFormatRGBA32, kTexFormatRGBA32, c.dimension, c.width,
                                                             c.height, c.depth, c.mips, c.dataSize, c.faceSize);
        EXPECT_EQ(plan.levels.size(), c.levels) << c.what;
        // Truncated means fewer levels than mips times faces: 21 of 42 is, 7 of 7 is not. An empty
        // size plans nothing yet does not count as truncated.
        EXPECT_EQ(plan.truncated, c.levels != size_t(c.mips) * (c.dimension == 4 ? 6 : 1) && c.width > 0) << c.what;
        for (const TextureUploadLevelGLES& level : plan.levels)
            EXPECT_LE(level.sourceOffset + level.sourceBytes, c.dataSize) << c.what;
    }
}

TEST(TextureUploadPlan, DecompressionCountsTheUploadFormat)
{
    // DXT5 at 8 x 8 with 4 mips: 4, 1, 1, 1 blocks of 16 bytes in; RGBA32 out, scratch at least 4 x 4.
    const TextureUploadPlanGLES plan = PlanTextureUpload(kTexFormatDXT5, kTexFormatRGBA32, 2, 8, 8, 1, 4, 112, 0);
    ASSERT_EQ(plan.levels.size(), 4u);
    EXPECT_EQ(plan.kind, kTextureUploadDecompress);
    // Mips smaller than a block still take a whole one: 64 + 16 + 16 = 96.
    EXPECT_EQ(plan.levels[3].sourceOffset, 96u);
    // Counted in the upload format: 85 pixels of 4 bytes, 340 in all, from 112 bytes of source.
    EXPECT_EQ(plan.totalUploadBytes, uint64_t(8 * 8 + 4 * 4 + 2 * 2 + 1) * 4);
    // Scratch holds the largest level, not the sum, so the levels take turns in it.
    EXPECT_EQ(plan.scratchBytes, uint64_t(8 * 8 * 4));
    const TextureUploadPlanGLES convert = PlanTextureUpload(kTexFormatAlpha8, kTexFormatRGBA32, 2, 2, 2, 1, 1, 4, 0);
    EXPECT_EQ(convert.kind, kTextureUploadConvert);
    EXPECT_EQ(convert.totalUploadBytes, 16u);
}
