#include "Runtime/Camera/FlareManager.h"

#include <gtest/gtest.h>

TEST(FlareManager, FreedRecordsAreHandedOutAgain)
{
    FlareManager manager;
    EXPECT_EQ(manager.AddFlare(), 0);
    EXPECT_EQ(manager.AddFlare(), 1);
    EXPECT_EQ(manager.AddFlare(), 2);
    manager.DeleteFlare(1);
    EXPECT_FALSE(manager.GetFlares()[1].used);
    EXPECT_EQ(manager.AddFlare(), 1);
    EXPECT_TRUE(manager.GetFlares()[1].used);
    EXPECT_EQ(manager.AddFlare(), 3);
    // Handles that name no record change nothing.
    manager.DeleteFlare(-1);
    manager.DeleteFlare(4);
    manager.UpdateFlare(4, 5, Vector3f(1, 1, 1), true, ColorRGBAf(1, 1, 1, 1), 1, 6, 1.0f, 3.0f);
    EXPECT_EQ(manager.GetFlares().size(), 4u);
}

TEST(FlareManager, UpdateStoresTheLightsValues)
{
    FlareManager manager;
    const int32_t handle = manager.AddFlare();
    const FlareManager::FlareRecord& fresh = manager.GetFlares()[size_t(handle)];
    EXPECT_EQ(fresh.flare, 0);
    EXPECT_EQ(fresh.ignoreLayers, 0xFFFFFFFFu);
    EXPECT_EQ(fresh.fadeSpeed, 3.0f);
    EXPECT_FALSE(fresh.directional);

    manager.UpdateFlare(handle, 42, Vector3f(0, 0, 1), true, ColorRGBAf(2, 1, 0.5f, 1), 1u << 3, 6, 0.75f, 5.0f);
    const FlareManager::FlareRecord& record = manager.GetFlares()[size_t(handle)];
    EXPECT_EQ(record.flare, 42);
    EXPECT_EQ(record.position.z, 1.0f);
    EXPECT_TRUE(record.directional);
    EXPECT_EQ(record.color.r, 2.0f);
    EXPECT_EQ(record.ignoreLayers, 6u);
    EXPECT_EQ(record.brightness, 0.75f);
    EXPECT_EQ(record.fadeSpeed, 5.0f);

    // A reused record keeps its values until it is updated.
    manager.DeleteFlare(handle);
    EXPECT_EQ(manager.AddFlare(), handle);
    EXPECT_EQ(manager.GetFlares()[size_t(handle)].flare, 42);
}
