#include "Runtime/Camera/HaloManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<int32_t> Handles(const HaloManager& manager)
{
    std::vector<int32_t> handles;
    for (const HaloManager::Halo& halo : manager.GetHalos())
        handles.push_back(halo.handle);
    return handles;
}
} // namespace

TEST(HaloManager, HandlesFollowTheLastHalo)
{
    HaloManager manager;
    EXPECT_EQ(manager.AddHalo(), 1);
    EXPECT_EQ(manager.AddHalo(), 2);
    EXPECT_EQ(manager.AddHalo(), 3);
    manager.DeleteHalo(3);
    EXPECT_EQ(manager.AddHalo(), 3);
    manager.DeleteHalo(2);
    EXPECT_EQ(Handles(manager), (std::vector<int32_t> {1, 3}));
    EXPECT_EQ(manager.AddHalo(), 4);
    manager.DeleteHalo(9);
    EXPECT_EQ(Handles(manager), (std::vector<int32_t> {1, 3, 4}));
    for (int32_t handle : {1, 3, 4})
        manager.DeleteHalo(handle);
    EXPECT_EQ(manager.AddHalo(), 1);
}

TEST(HaloManager, UpdateStoresByHandleAndNewHalosStartNeutral)
{
    HaloManager manager;
    const int32_t first = manager.AddHalo();
    const int32_t second = manager.AddHalo();
    const HaloManager::Halo* fresh = manager.FindHalo(first);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->color, ColorRGBA32(0, 0, 0, 255));
    EXPECT_EQ(fresh->size, 1.0f);
    EXPECT_EQ(fresh->layerMask, 1u);

    manager.UpdateHalo(second, Vector3f(1, 2, 3), ColorRGBA32(10, 20, 30, 40), 8u, 2.5f);
    manager.UpdateHalo(7, Vector3f(9, 9, 9), ColorRGBA32(1, 1, 1, 1), 2u, 9.0f);
    const HaloManager::Halo* updated = manager.FindHalo(second);
    ASSERT_NE(updated, nullptr);
    EXPECT_EQ(updated->position.y, 2.0f);
    EXPECT_EQ(updated->color, ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(updated->layerMask, 8u);
    EXPECT_EQ(updated->size, 2.5f);
    EXPECT_EQ(manager.FindHalo(first)->size, 1.0f);
    EXPECT_EQ(manager.FindHalo(7), nullptr);
}
