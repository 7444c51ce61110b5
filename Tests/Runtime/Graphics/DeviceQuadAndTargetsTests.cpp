/*
 * Runs DrawFullScreenQuad and SetRenderTargetsFromSurfaces against a recording device and checks
 * the calls and setups that reached it. For the quad, the argument text of the immediate-mode
 * calls is parsed back into corners and compared in order with a table. For the targets, the same
 * surfaces go through two setups in a row, because only the second shows whether the first took
 * their actions. That test keeps one device throughout, so its call count adds up and the order of
 * its steps matters.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/FullScreenQuad.h"
#include "Runtime/Graphics/RenderTargetSetups.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace
{
struct QuadCorner
{
    float x, y, u, v;
    // Compares floats exactly, which works here because 0, 0.5, 0.75 and 1 have exact binary
    // values; a limit such as 0.1 could fail after the trip through text.
    bool operator==(const QuadCorner&) const = default;
};

// Each recorded vertex with the texture coordinate set before it, in order.
std::vector<QuadCorner> RecordedCorners(const RecordingGfxDevice& device)
{
    std::vector<QuadCorner> corners;
    // Kept outside the loop so that a coordinate carries over to the vertices after it. A vertex
    // recorded before any coordinate gets -1, which matches no expected corner.
    float u = -1.0f, v = -1.0f;
    for (const GfxDeviceCall& call : device.calls)
    {
        float x, y, z;
        if (call.name == "ImmediateTexCoordAll")
            EXPECT_EQ(std::sscanf(call.arguments.c_str(), "%f, %f, %f", &u, &v, &z), 3);
        else if (call.name == "ImmediateVertex")
        {
            EXPECT_EQ(std::sscanf(call.arguments.c_str(), "%f, %f, %f", &x, &y, &z), 3);
            EXPECT_FLOAT_EQ(z, 0.1f);
            corners.push_back({x, y, u, v});
        }
    }
    return corners;
}

RenderSurfaceBase Surface(uint8_t load, uint8_t store)
{
    RenderSurfaceBase surface{};
    surface.loadAction = load;
    surface.storeAction = store;
    return surface;
}
} // namespace

TEST(FullScreenQuad, CornersRunOverTheTextureAndFlipVerticallyWhenAsked)
{
    struct Case
    {
        bool flipV;
        std::vector<QuadCorner> corners;
    };
    // The limits passed below are 0.75 and 0.5, so u runs 0 to 0.75 and v 0 to 0.5. Flipping turns
    // v into 0.5 - v and leaves positions and u alone.
    const Case cases[] = {
        {false, {{0, 0, 0, 0}, {0, 1, 0, 0.5f}, {1, 1, 0.75f, 0.5f}, {1, 0, 0.75f, 0}}},
        // The bottom-left corner takes the top of the texture.
        {true, {{0, 0, 0, 0.5f}, {0, 1, 0, 0}, {1, 1, 0.75f, 0}, {1, 0, 0.75f, 0.5f}}},
    };
    for (const Case& c : cases)
    {
        RecordingGfxDevice device;
        ShaderChannelBindings channels;
        DrawFullScreenQuad(device, &channels, c.flipV, 0.75f, 0.5f);
        EXPECT_EQ(RecordedCorners(device), c.corners) << "flipV " << c.flipV;
        const std::vector<GfxDeviceCall> begins = device.CallsOf("ImmediateBegin");
        ASSERT_EQ(begins.size(), 1u);
        // The comma is part of the match, so a first argument such as 20 does not pass as 2.
        EXPECT_EQ(begins[0].arguments.substr(0, 2), "2,") << "quads";
        ASSERT_EQ(device.CallsOf("ImmediateColor").size(), 1u);
        EXPECT_EQ(device.CallsOf("ImmediateColor")[0].arguments, "1, 1, 1, 1");
        ASSERT_EQ(device.CallsOf("ImmediateEnd").size(), 1u);
        // One quad reaches the device as one draw.
        EXPECT_EQ(device.draws.size(), 1u);
    }
}

// A surface's pending actions travel with the first setup built from it and are gone for the next.
TEST(RenderTargetSetups, PendingActionsAreHandedOverOnce)
{
    RecordingGfxDevice device;
    RenderSurfaceBase color0 = Surface(2, 1);
    RenderSurfaceBase color1 = Surface(0, 1);
    RenderSurfaceBase depth = Surface(2, 0);
    RenderSurfaceBase* colors[] = {&color0, &color1};

    SetRenderTargetsFromSurfaces(device, 2, colors, &depth, 3, 4, 0x20);
    // Held by value, so the next call cannot change the actions checked here.
    const RenderTargetSetup first = device.GetLastRenderTargetSetup();
    EXPECT_EQ(first.color[0], &color0);
    EXPECT_EQ(first.color[1], &color1);
    EXPECT_EQ(first.color[2], nullptr);
    EXPECT_EQ(first.depth, &depth);
    EXPECT_EQ(first.colorCount, 2);
    EXPECT_EQ(first.mipLevel, 3);
    EXPECT_EQ(first.cubemapFace, 4);
    EXPECT_EQ(first.flags, 0x20u);
    EXPECT_EQ(first.colorLoadAction[0], 2);
    EXPECT_EQ(first.colorStoreAction[0], 1);
    EXPECT_EQ(first.colorLoadAction[1], 0);
    EXPECT_EQ(first.colorStoreAction[1], 1);
    EXPECT_EQ(first.depthLoadAction, 2);
    EXPECT_EQ(first.depthStoreAction, 0);

    // The surfaces' actions are not set again, so the 2s and 1s seen in the first setup must now
    // read 0.
    SetRenderTargetsFromSurfaces(device, 2, colors, &depth, 0, -1, 0);
    const RenderTargetSetup second = device.GetLastRenderTargetSetup();
    for (int i = 0; i < RenderTargetSetup::kMaxColorSurfaces; ++i)
    {
        EXPECT_EQ(second.colorLoadAction[i], 0) << i;
        EXPECT_EQ(second.colorStoreAction[i], 0) << i;
    }
    EXPECT_EQ(second.depthLoadAction, 0);
    EXPECT_EQ(second.depthStoreAction, 0);
    EXPECT_EQ(second.cubemapFace, -1);
    EXPECT_EQ(device.CallsOf("SetRenderTargets").size(), 2u);

    // No depth surface and a null colour entry: nothing to read, nothing handed over.
    RenderSurfaceBase* none[] = {nullptr};
    SetRenderTargetsFromSurfaces(device, 1, none, nullptr, 0, -1, 0);
    EXPECT_EQ(device.GetLastRenderTargetSetup().color[0], nullptr);
    EXPECT_EQ(device.GetLastRenderTargetSetup().depth, nullptr);
}
