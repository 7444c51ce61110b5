#include "Runtime/GfxDevice/TextureIdMap.h"

#include <gtest/gtest.h>

TEST(TextureIdMapTests, HashOfKeyOne)
{
    EXPECT_EQ(TextureIdHash()(1), 0xB48681B6u);
}

TEST(TextureIdMapTests, UpdateReplacesAndRemoveIgnoresAbsentIds)
{
    TextureIdMap map;
    int a = 0;
    int b = 0;
    EXPECT_EQ(map.Find(7), nullptr);
    map.Update(7, &a);
    map.Update(7, &b);
    EXPECT_EQ(map.Size(), 1u);
    EXPECT_EQ(map.Find(7), &b);
    map.Remove(8);
    EXPECT_EQ(map.Size(), 1u);
    map.Remove(7);
    EXPECT_EQ(map.Find(7), nullptr);
}

TEST(TextureIdMapTests, RemainingIdsAreFoundAfterManyErasures)
{
    TextureIdMap map;
    static int records[3000];
    for (TextureId id = 1; id <= 3000; ++id)
        map.Update(id, &records[id - 1]);
    for (TextureId id = 1; id <= 3000; ++id)
        if (id % 4 != 0)
            map.Remove(id);
    EXPECT_EQ(map.Size(), 750u);
    for (TextureId id = 1; id <= 3000; ++id)
        EXPECT_EQ(map.Find(id), id % 4 == 0 ? &records[id - 1] : nullptr) << id;
}
