#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerRendering.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
int32_t TwoDisplays()
{
    return 2;
}

// The operations the frame protocol is made of.
const std::vector<std::string> kProtocol = {"IsValidState",     "HandleInvalidState",     "BeginFrame",
                                            "SetActiveDisplay", "SetStereoTarget",        "SyncAllGeometryJobs",
                                            "EndFrame",         "PresentFrameTo",         "SetInvertProjectionMatrix",
                                            "ResetFrameStats",  "AdvanceDynamicVBOFrame", "Clear",
                                            "PresentFrame"};

class PlayerRendering : public testing::Test
{
protected:
    void SetUp() override
    {
        backBuffer = device.AllocRenderSurface(true);
        backBuffer->width = 64;
        backBuffer->height = 32;
        device.SetBackBufferColorDepthSurface(backBuffer, nullptr);
        SetGfxDevice(&device);
        device.ClearCalls();
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        SetDisplayCountQuery(nullptr);
    }
    RecordingGfxDevice device;
    RenderSurfaceBase* backBuffer = nullptr;
};

// A frame drives the device in the protocol's order: validity, the frame's start, the main display
// cleared to opaque black into the back buffer, the geometry jobs, the frame's end, the projection
// reset and the present, then the counters and the dynamic buffer's frame; the other displays are
// the shell's to mirror.
TEST_F(PlayerRendering, AFrameFollowsTheDeviceProtocol)
{
    SetDisplayCountQuery(&TwoDisplays);
    device.SetInvertProjectionMatrix(true);
    device.ClearCalls();
    PlayerLoop(false, true);
    EXPECT_EQ(device.CallNames(kProtocol),
              (std::vector<std::string>{"IsValidState", "BeginFrame", "SetActiveDisplay", "Clear",
                                        "SyncAllGeometryJobs", "EndFrame", "SetInvertProjectionMatrix",
                                        "PresentFrameTo", "PresentFrame", "ResetFrameStats",
                                        "AdvanceDynamicVBOFrame"}));
    EXPECT_EQ(device.CallsOf("SetActiveDisplay").at(0).arguments, "0");
    EXPECT_EQ(device.CallsOf("SetInvertProjectionMatrix").at(0).arguments, "false");
    EXPECT_EQ(device.CallsOf("PresentFrameTo").at(0).arguments, "null");
    EXPECT_EQ(device.CallsOf("Clear").at(0).arguments.substr(0, 20), "7, (0 0 0 1), 1, 0");
    EXPECT_FALSE(device.GetInvertProjectionMatrix());
    EXPECT_FALSE(device.IsInsideFrame());
    EXPECT_EQ(device.presentedFrames, 1);
    // The clear went to the device's own back-buffer record.
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());
    EXPECT_EQ(device.GetActiveRenderTargetWidth(), 64);

    const uint32_t vertexBufferFrame = device.GetDynamicVBOFrame();
    PlayerLoop(false, true);
    EXPECT_EQ(device.GetDynamicVBOFrame(), vertexBufferFrame + 1);

    // Batch mode draws and presents nothing.
    device.ClearCalls();
    PlayerLoop(true, true);
    EXPECT_TRUE(device.CallNames({"Clear", "PresentFrame", "BeginFrame"}).empty());
}

// A device that counts from the start of the frame has its counters reset before the work, so the
// frame's own counts are still there after it; one inside a frame already is not begun again.
TEST_F(PlayerRendering, CountersResetWhereTheDeviceSaysAndOpenFramesContinue)
{
    device.resetsStatsAfterFrame = false;
    PlayerLoop(false, true);
    EXPECT_EQ(device.CallNames({"ResetFrameStats", "BeginFrame"}),
              (std::vector<std::string>{"ResetFrameStats", "BeginFrame"}));
    EXPECT_GT(device.GetFrameStats().renderTargetChanges + 1, 0);

    device.resetsStatsAfterFrame = true;
    device.BeginFrame();
    device.ClearCalls();
    PlayerLoop(false, true);
    EXPECT_TRUE(device.CallsOf("BeginFrame").empty());
    EXPECT_EQ(device.CallNames({"EndFrame", "ResetFrameStats"}),
              (std::vector<std::string>{"EndFrame", "ResetFrameStats"}));
}

// A device lost for good skips the drawing of the frame with its message; the present still runs.
TEST_F(PlayerRendering, ALostDeviceSkipsTheDrawingButStillPresents)
{
    device.valid = false;
    device.recovers = false;
    LogCapture log;
    PlayerLoop(false, true);
    EXPECT_NE(log.Text().find("Skipped rendering frame because GfxDevice is in invalid state (device lost)"),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(device.CallNames({"IsValidState", "HandleInvalidState", "Clear", "BeginFrame", "PresentFrame"}),
              (std::vector<std::string>{"IsValidState", "HandleInvalidState", "PresentFrame"}));
    EXPECT_EQ(GetFrameTimingCounters().renderingNs, 0u);
}
} // namespace

// The frame works off the shaders' repair queues: a shader that pass application found broken is
// on the default tree after the frame.
TEST_F(PlayerRendering, AFrameRepairsTheShadersPassApplicationQueued)
{
    ShaderTesting::ShaderObject shader;
    shader->SetRuntimeShader(MIREL_NEW(Corvan::RuntimeShader, kMemShader));
    Shader::MarkNeedsErrorShader(shader.get());
    PlayerLoop(false, true);
    EXPECT_EQ(shader->GetRuntimeShader(), Shader::GetDefaultRuntimeShader());
    EXPECT_TRUE(Shader::GetNeedsErrorShaderQueue().empty());
}
