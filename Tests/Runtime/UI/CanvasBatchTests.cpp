#include "Runtime/UI/CanvasBatch.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(CanvasEntry, StartsEmptyWithIdentityWhiteAndFlat)
{
    const CanvasEntry entry;
    EXPECT_EQ(alignof(CanvasEntry), 16u);
    for (InstanceID id : entry.materialIds)
        EXPECT_EQ(id, 0);
    EXPECT_EQ(entry.instructionCount, 0);
    EXPECT_EQ(entry.meshData, nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(entry.localToCanvas[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_TRUE(std::isinf(entry.localBounds.m_Min[axis]) && entry.localBounds.m_Min[axis] > 0);
        EXPECT_TRUE(std::isinf(entry.canvasBounds.m_Max[axis]) && entry.canvasBounds.m_Max[axis] < 0);
    }
    EXPECT_EQ(entry.color.r, 1.0f);
    EXPECT_EQ(entry.color.a, 1.0f);
    EXPECT_EQ(entry.inheritedAlpha, 1.0f);
    EXPECT_EQ(entry.flat, 1);
    EXPECT_EQ(entry.clip + entry.cull + entry.nestedCanvas + entry.alphaTexture, 0);
}
