/*
 * Checks the map from texture identifiers to record pointers, from its hash up to its behaviour
 * under heavy insertion and erasure. The larger tests fill and thin out the map and then look up
 * every identifier in a range, so both lost entries and leftovers show up.
 */
#include "Runtime/GfxDevice/TextureIdMap.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

TEST(TextureIdMapTests, HashOfKeyOne)
{
    // Pins the exact hash, so a change to the mixing is noticed even if lookups still work.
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
    // Removing an absent identifier must leave both the size and the entry for 7 alone.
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
    // Erases three of every four, leaving 3000 / 4 = 750 entries scattered among deleted buckets
    // that a lookup must probe past.
    for (TextureId id = 1; id <= 3000; ++id)
        if (id % 4 != 0)
            map.Remove(id);
    EXPECT_EQ(map.Size(), 750u);
    for (TextureId id = 1; id <= 3000; ++id)
        EXPECT_EQ(map.Find(id), id % 4 == 0 ? &records[id - 1] : nullptr) << id;
}

TEST(TextureIdMapTests, FindsWhatAStandardMapFindsThroughGrowthAndShrinking)
{
    // Waves of insertions and erasures grow the buckets, fill them with deleted markers and let
    // them shrink again; every find agrees with a plain map of the same identifiers.
    TextureIdMap map;
    std::unordered_map<TextureId, void*> expected;
    static int records[4097];
    // The fixed seed repeats the same sequence on every run.
    std::mt19937 random(7);
    for (int wave = 0; wave < 6; ++wave)
    {
        const bool erasing = wave % 2 == 1;
        for (int step = 0; step < 3000; ++step)
        {
            const TextureId id = TextureId(random() % 4096) + 1;
            if (erasing)
            {
                map.Remove(id);
                expected.erase(id);
            }
            else
            {
                // Odd steps store the neighbouring record, so updating an identifier again can
                // change its value. The index reaches 4096 for id 4096, hence 4097 records.
                map.Update(id, &records[id - 1 + step % 2]);
                expected[id] = &records[id - 1 + step % 2];
            }
        }
        ASSERT_EQ(map.Size(), expected.size());
        // Runs past both ends of 1 to 4096, where nothing was inserted.
        for (TextureId id = -3; id <= 4100; ++id)
        {
            const auto it = expected.find(id);
            ASSERT_EQ(map.Find(id), it != expected.end() ? it->second : nullptr) << "wave " << wave << " id " << id;
        }
    }
}

TEST(TextureIdMapTests, TheMarkerIdentifiersAreNeverStored)
{
    TextureIdMap map;
    int record = 0;
    map.Update(5, &record);
    for (TextureId marker : {TextureIdMap::kEmptyKey, TextureIdMap::kDeletedKey})
    {
        map.Update(marker, &record);
        map.Remove(marker);
        EXPECT_EQ(map.Find(marker), nullptr);
    }
    // A deleted bucket is not mistaken for the deleted marker's entry.
    map.Remove(5);
    EXPECT_EQ(map.Find(TextureIdMap::kDeletedKey), nullptr);
    EXPECT_EQ(map.Size(), 0u);
}
