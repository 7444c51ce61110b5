/*
 * Checks the figures behind drawing a texture on screen. Geometry building and texture scaling are
 * called directly on tables of numbers, and their results are read from arrays the caller owns.
 * The geometry comes back as a plain quad or a 16-vertex grid, and the returned vertex count tells
 * which. The last case goes through the draw call itself, with a null texture, and looks at the
 * log.
 */
#include "Runtime/Camera/GUITexture.h"

#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

TEST(GUITexture, RectanglesRoundToPixelsWithHalvesUp)
{
    struct Case
    {
        Rectf screen;
        float xMin, xMax, yMin, yMax;
    };
    // Edges are rounded, not sizes: x 10.4 and width 100.2 end at 110.6, giving 10 to 111, which
    // is 101 pixels wide. Halves go up below zero too, so -0.5 becomes 0 while -0.6 becomes -1.
    const Case cases[] = {
        {{10.4f, 20.5f, 100.2f, 50.0f}, 10.0f, 111.0f, 21.0f, 71.0f},
        {{-0.5f, -0.6f, 1.0f, 1.0f}, 0.0f, 1.0f, -1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Room for the largest result, a grid of 16 vertices and nine cells of six indices; a quad
        // fills only the first 4 and 6.
        GUITextureVertex v[16];
        uint16_t indices[54];
        ASSERT_EQ(BuildGUITextureGeometry(c.screen, Rectf {0.25f, 0.5f, 0.5f, 0.25f}, 0, 0, 0, 0, 4, 4,
                                          ColorRGBA32(1, 2, 3, 4), v, indices),
                  4u);
        // 0 top left (at yMax) with (uMin, vMin), 1 top right, 2 bottom left, 3 bottom right.
        EXPECT_EQ(v[0].x, c.xMin);
        EXPECT_EQ(v[0].y, c.yMax);
        EXPECT_EQ(v[3].x, c.xMax);
        EXPECT_EQ(v[3].y, c.yMin);
        EXPECT_EQ(v[0].u, 0.25f);
        EXPECT_EQ(v[0].v, 0.5f);
        EXPECT_EQ(v[3].u, 0.75f);
        EXPECT_EQ(v[3].v, 0.75f);
        EXPECT_EQ(v[2].color, ColorRGBA32(1, 2, 3, 4));
        EXPECT_EQ(std::vector<uint16_t>(indices, indices + 6), (std::vector<uint16_t> {0, 2, 1, 1, 2, 3}));
    }
}

TEST(GUITexture, BordersMakeANineSliceGrid)
{
    GUITextureVertex v[16];
    uint16_t indices[54];
    ASSERT_EQ(BuildGUITextureGeometry(Rectf {0.0f, 0.0f, 100.0f, 60.0f}, Rectf {0.0f, 0.0f, 1.0f, 1.0f}, 8, 8, 4, 4,
                                      64, 32, ColorRGBA32(255, 255, 255, 255), v, indices),
              16u);
    // One table serves both axes because the borders take equal shares of the texture: 8 of 64
    // across and 4 of 32 down are both 0.125.
    const float expectedUV[4] = {0.0f, 0.125f, 0.875f, 1.0f};
    const float xs[4] = {0.0f, 8.0f, 92.0f, 100.0f};
    const float ys[4] = {60.0f, 56.0f, 4.0f, 0.0f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(v[i].u, expectedUV[i]);
        EXPECT_EQ(v[4 * i].v, expectedUV[i]);
        EXPECT_EQ(v[i].x, xs[i]);
        EXPECT_EQ(v[4 * i].y, ys[i]);
    }
    // Cell (row 2, column 1): k = 9.
    EXPECT_EQ(std::vector<uint16_t>(indices + 42, indices + 48), (std::vector<uint16_t> {9, 13, 10, 10, 13, 14}));
    // One border alone still makes the grid, its columns coinciding.
    ASSERT_EQ(BuildGUITextureGeometry(Rectf {0.0f, 0.0f, 100.0f, 60.0f}, Rectf {0.0f, 0.0f, 1.0f, 1.0f}, 0, 0, 5, 0,
                                      64, 32, ColorRGBA32(), v, indices),
              16u);
    // With no left border, columns 0 and 1 meet. The third border value is measured up from the
    // bottom edge, so row 2 lies at y = 5.
    EXPECT_EQ(v[1].x, v[0].x);
    EXPECT_EQ(v[8].y, 5.0f);
}

TEST(GUITexture, PaddedNonPowerOfTwoTexturesScaleToTheirImage)
{
    struct Case
    {
        int32_t width, height, dimension;
        bool canSample;
        int32_t usage;
        bool mips;
        int32_t mipLimit, dataWidth, dataHeight;
        float scaleX, scaleY;
    };
    // The first row halves image and data alike for a mip limit of 1; the second has no mips, so
    // the limit does not count. In the last row nine halvings would take both sizes to zero, yet
    // the scale must be 1, not 0 / 0.
    const Case cases[] = {
        {100, 60, 2, false, 0, true, 1, 128, 64, 50.0f / 64.0f, 30.0f / 32.0f},
        {100, 60, 2, false, 0, false, 1, 128, 64, 100.0f / 128.0f, 60.0f / 64.0f},
        {128, 64, 2, false, 0, true, 1, 128, 64, 1.0f, 1.0f},
        {100, 60, 2, true, 0, true, 1, 128, 64, 1.0f, 1.0f},
        {100, 60, 2, false, 6, true, 1, 128, 64, 1.0f, 1.0f},
        {100, 60, 3, false, 0, true, 1, 128, 64, 1.0f, 1.0f},
        {1, 1, 2, false, 0, true, 9, 3, 3, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        float scale[2];
        GetGUITextureScale(c.width, c.height, c.dimension, c.canSample, c.usage, c.mips, c.mipLimit, c.dataWidth,
                           c.dataHeight, scale);
        EXPECT_FLOAT_EQ(scale[0], c.scaleX) << c.width << " x " << c.height;
        EXPECT_FLOAT_EQ(scale[1], c.scaleY) << c.width << " x " << c.height;
    }
}

TEST(GUITexture, NullTextureIsLoggedAndDrawsNothing)
{
    LogCapture log;
    DrawGUITexture(Rectf {0.0f, 0.0f, 10.0f, 10.0f}, nullptr, ColorRGBA32(255, 255, 255, 255), nullptr);
    EXPECT_NE(log.Text().find("DrawGUITexture: texture is null"), std::string::npos);
}
