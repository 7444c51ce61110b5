/*
 * Exercises a map that caches a 16-byte payload and two integers under a key made from a quantized
 * position and the main axis of a direction. The first tests pin down how a position becomes a
 * cell, how a direction becomes a code and how both form the key. The later ones go through Insert
 * and Lookup, which must be given the same voxel size for a stored entry to be found again.
 * Overwriting, extreme coordinates and growth are covered as well.
 */
#include "Runtime/Utilities/CollisionCacheMap.h"

#include "Runtime/Utilities/Hash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr float kVoxel = 0.5f;

struct Payload
{
    uint8_t bytes[16];
};

// Consecutive bytes from the seed, so payloads made from different seeds differ at every position
// and a mix-up shows in a plain memcmp.
Payload MakePayload(uint8_t seed)
{
    Payload p;
    for (int i = 0; i < 16; ++i)
        p.bytes[i] = uint8_t(seed + i);
    return p;
}
}

TEST(CollisionCacheMap, CellsAndDirectionCodes)
{
    // Coordinates are floored, not truncated, and y is divided by four voxels: 1.2 / 0.5 = 2.4
    // gives 2, -0.1 / 2 = -0.05 gives -1, and 3.9 / 0.5 = 7.8 gives 7.
    const CollisionCacheMap::Cell cell = CollisionCacheMap::GetCell({1.2f, -0.1f, 3.9f}, kVoxel);
    EXPECT_EQ(cell.x, 2);
    EXPECT_EQ(cell.y, -1);
    EXPECT_EQ(cell.z, 7);

    struct Case
    {
        Vector3f direction;
        uint32_t code;
    };
    // The code is twice the dominant axis, plus one when that component is not positive. Ties go
    // to the earlier axis, so {1, 1, 1} counts as +x and {0, 1, 1} as +y. The zero vector ties on
    // x, which is not positive, and so gets 1.
    const Case cases[] = {
        {{1, 0, 0}, 0},  {{-1, 0, 0}, 1}, {{0, 1, 0}, 2},  {{0, -1, 0}, 3}, {{0, 0, 1}, 4},
        {{0, 0, -1}, 5}, {{1, 1, 1}, 0},  {{0, 1, 1}, 2},  {{0, 0, 0}, 1},  {{0.1f, -0.2f, 0.3f}, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollisionCacheMap::GetDirectionCode(c.direction), c.code)
            << c.direction.x << "," << c.direction.y << "," << c.direction.z;

    // The key is the cell's hash with the direction code mixed into its low bits.
    const int32_t coordinates[3] = {2, -1, 7};
    // The direction is -z, whose code is 5, and the cell is the one computed above. The coordinate
    // order and the seed are both part of the expected key.
    EXPECT_EQ(CollisionCacheMap::ComputeKey({1.2f, -0.1f, 3.9f}, {0, 0, -1}, kVoxel),
              MurmurHash64A(coordinates, sizeof(coordinates), 0xDEADBEEF186726FEull) ^ 5u);
}

TEST(CollisionCacheMap, KeysSeparateDirectionsAndShareTallCells)
{
    const Vector3f p{0.1f, 0.1f, 0.1f};
    const Vector3f directions[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (size_t i = 0; i < 6; ++i)
    {
        for (size_t j = i + 1; j < 6; ++j)
            EXPECT_NE(CollisionCacheMap::ComputeKey(p, directions[i], kVoxel),
                      CollisionCacheMap::ComputeKey(p, directions[j], kVoxel));
    }
    // The vertical cell is four voxels tall.
    EXPECT_EQ(CollisionCacheMap::ComputeKey({0.1f, 0.01f, 0.1f}, {1, 0, 0}, kVoxel),
              CollisionCacheMap::ComputeKey({0.1f, 0.01f + 3.9f * kVoxel, 0.1f}, {1, 0, 0}, kVoxel));
    // At a voxel of 0.5 the cell is 2 units tall: 0.01 + 1.95 = 1.96 is still in cell 0, while
    // 0.01 + 2.05 = 2.06 falls in cell 1.
    EXPECT_NE(CollisionCacheMap::ComputeKey({0.1f, 0.01f, 0.1f}, {1, 0, 0}, kVoxel),
              CollisionCacheMap::ComputeKey({0.1f, 0.01f + 4.1f * kVoxel, 0.1f}, {1, 0, 0}, kVoxel));
}

TEST(CollisionCacheMap, InsertOverwriteAndLookup)
{
    CollisionCacheMap map;
    Payload out{};
    int32_t v0 = 0, v1 = 0;
    EXPECT_FALSE(map.Lookup({1, 1, 1}, {1, 0, 0}, out.bytes, v0, v1, kVoxel));

    const Payload a = MakePayload(10);
    const Payload b = MakePayload(50);
    EXPECT_TRUE(map.Insert({1, 1, 1}, {1, 0, 0}, a.bytes, 3, 4, kVoxel));
    // Position and direction differ from the first insert but reduce to the same key: 1.1 / 0.5 =
    // 2.2 gives 2 like 1.0 / 0.5, y stays in cell 0, and +x still dominates. The entry is
    // replaced, the insert still returns true and the count stays at 1.
    EXPECT_TRUE(map.Insert({1.1f, 1.1f, 1.1f}, {1, 0.5f, 0}, b.bytes, 5, 6, kVoxel));
    EXPECT_EQ(map.GetCount(), 1u);

    ASSERT_TRUE(map.Lookup({1.2f, 1.0f, 1.2f}, {2, 0, 0}, out.bytes, v0, v1, kVoxel));
    EXPECT_EQ(std::memcmp(out.bytes, b.bytes, 16), 0);
    EXPECT_EQ(v0, 5);
    EXPECT_EQ(v1, 6);
    // The same cell seen from the opposite direction is a different key, so nothing is found.
    EXPECT_FALSE(map.Lookup({1, 1, 1}, {-1, 0, 0}, out.bytes, v0, v1, kVoxel));
}

TEST(CollisionCacheMap, CellOriginMovingAlongXIsAnOrdinaryKey)
{
    // With a sentinel-keyed map this key is the reserved "deleted" marker and cannot be stored.
    CollisionCacheMap map;
    const Payload a = MakePayload(1);
    const Payload b = MakePayload(2);
    EXPECT_TRUE(map.Insert({0.1f, 0.1f, 0.1f}, {1, 0, 0}, a.bytes, 11, 12, kVoxel));
    // The same for the cell that used to be the "empty" marker.
    const float far = 2147483647.0f * kVoxel * 4.0f;
    // The position is about 4.29e9 on every axis, past the integer range even after y's division
    // by 2, so the cell saturates at INT32_MAX on all three.
    EXPECT_TRUE(map.Insert({far, far, far}, {1, 0, 0}, b.bytes, 21, 22, kVoxel));

    Payload out{};
    int32_t v0 = 0, v1 = 0;
    ASSERT_TRUE(map.Lookup({0.2f, 0.2f, 0.2f}, {1, 0, 0}, out.bytes, v0, v1, kVoxel));
    EXPECT_EQ(std::memcmp(out.bytes, a.bytes, 16), 0);
    EXPECT_EQ(v0, 11);
    ASSERT_TRUE(map.Lookup({far, far, far}, {1, 0, 0}, out.bytes, v0, v1, kVoxel));
    EXPECT_EQ(v0, 21);
    EXPECT_EQ(v1, 22);
    EXPECT_EQ(map.GetCount(), 2u);
}

TEST(CollisionCacheMap, OutOfRangeAndNaNPositionsSaturate)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Converting a float outside the integer's range is undefined in C++, so the limits have to be
    // applied before the cast. NaN compares false with everything and is expected at the low end.
    const CollisionCacheMap::Cell high = CollisionCacheMap::GetCell({inf, 1e30f, 3e9f}, 1.0f);
    EXPECT_EQ(high.x, INT32_MAX);
    EXPECT_EQ(high.y, INT32_MAX);
    EXPECT_EQ(high.z, INT32_MAX);
    const CollisionCacheMap::Cell low = CollisionCacheMap::GetCell({-inf, nan, -3e9f}, 1.0f);
    EXPECT_EQ(low.x, INT32_MIN);
    EXPECT_EQ(low.y, INT32_MIN);
    EXPECT_EQ(low.z, INT32_MIN);
}

TEST(CollisionCacheMap, GrowsAndKeepsEveryEntry)
{
    CollisionCacheMap map;
    const Payload p = MakePayload(7);
    // x differs for every i, so no two inserts share a cell and the count must reach 5000. The
    // lookups add 0.5 to x, which floors back to the same cell at a voxel of 1.
    for (int i = 0; i < 5000; ++i)
        map.Insert({float(i), float(i % 13), float(-i)}, {0, 0, 1}, p.bytes, i, -i, 1.0f);
    EXPECT_EQ(map.GetCount(), 5000u);
    for (int i = 0; i < 5000; ++i)
    {
        Payload out{};
        int32_t v0 = 0, v1 = 0;
        ASSERT_TRUE(map.Lookup({i + 0.5f, float(i % 13), float(-i)}, {0, 0, 1}, out.bytes, v0, v1, 1.0f)) << i;
        EXPECT_EQ(v0, i);
        EXPECT_EQ(v1, -i);
    }
}
