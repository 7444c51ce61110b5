#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerRendering.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A device that records what a frame asks of it; it may claim to be lost for good.
class RecordingDevice : public GfxDevice
{
public:
    RecordingDevice() : GfxDevice(kGfxRendererOpenGLES3x) {}
    bool IsValidState() override { return !lost; }
    bool HandleInvalidState() override { return false; }
    void PresentFrame() override { calls.push_back("present inside=" + std::to_string(IsInsideFrame())); }
    void Clear(uint32_t flags, const float color[4], float depth, int32_t stencil) override
    {
        GfxDevice::Clear(flags, color, depth, stencil);
        // Something the frame counts.
        AddSetPassCall();
        clearColor.assign(color, color + 4);
        calls.push_back("clear display=" + std::to_string(GetCurrentDisplay()) +
                        " target=" + std::to_string(GetActiveRenderColorSurface() == &backBuffer));
    }
    void BeginFrame() override
    {
        protocol.push_back("BeginFrame");
        GfxDevice::BeginFrame();
    }
    void EndFrame() override
    {
        protocol.push_back("EndFrame");
        GfxDevice::EndFrame();
    }
    bool SetActiveDisplay(int32_t display) override
    {
        protocol.push_back("SetActiveDisplay " + std::to_string(display));
        return GfxDevice::SetActiveDisplay(display);
    }
    void SyncAllGeometryJobs() override { protocol.push_back("SyncAllGeometryJobs"); }
    void SetInvertProjectionMatrix(bool invert) override
    {
        protocol.push_back("SetInvertProjectionMatrix " + std::to_string(invert));
        GfxDevice::SetInvertProjectionMatrix(invert);
    }
    void PresentFrameTo(RenderSurfaceBase* surface) override
    {
        protocol.push_back(std::string("PresentFrameTo ") + (surface == nullptr ? "none" : "surface"));
        GfxDevice::PresentFrameTo(surface);
    }
    bool ResetsStatsAfterFrame() const override { return resetsAfterFrame; }
    bool lost = false;
    bool resetsAfterFrame = true;
    std::vector<float> clearColor;
    std::vector<std::string> protocol;
    RenderSurfaceBase backBuffer;
    std::vector<std::string> calls;
};

int32_t TwoDisplays()
{
    return 2;
}

class PlayerRendering : public testing::Test
{
protected:
    void SetUp() override
    {
        device.SetBackBufferColorDepthSurface(&device.backBuffer, nullptr);
        SetGfxDevice(&device);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        SetDisplayCountQuery(nullptr);
    }
    RecordingDevice device;
};

// A frame draws the main display into the back buffer inside the device's frame, then ends the
// frame and presents; the other displays are the shell's to mirror.
TEST_F(PlayerRendering, AFrameDrawsTheMainDisplayThenPresents)
{
    SetDisplayCountQuery(&TwoDisplays);
    PlayerLoop(false, true);
    EXPECT_EQ(device.calls, (std::vector<std::string>{"clear display=0 target=1", "present inside=0"}));
    const uint32_t vertexBufferFrame = device.GetDynamicVBOFrame();
    PlayerLoop(false, true);
    EXPECT_EQ(device.GetDynamicVBOFrame(), vertexBufferFrame + 1);
    // The statistics start again after each frame.
    EXPECT_EQ(device.GetFrameStats().renderTargetChanges, 0);

    // Batch mode draws and presents nothing.
    device.calls.clear();
    PlayerLoop(true, true);
    EXPECT_TRUE(device.calls.empty());
}

// The device is driven in the frame protocol's order; the clear colour of an empty display is
// opaque black.
TEST_F(PlayerRendering, AFrameFollowsTheDeviceProtocol)
{
    device.SetInvertProjectionMatrix(true);
    device.protocol.clear();
    PlayerLoop(false, true);
    EXPECT_EQ(device.protocol,
              (std::vector<std::string>{"BeginFrame", "SetActiveDisplay 0", "SyncAllGeometryJobs", "EndFrame",
                                        "SetInvertProjectionMatrix 0", "PresentFrameTo none"}));
    EXPECT_FALSE(device.GetInvertProjectionMatrix());

    // A device that counts from the start of the frame has its counters reset before the work, so
    // the frame's own counts are still there after it.
    EXPECT_EQ(device.clearColor, (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
    device.resetsAfterFrame = false;
    PlayerLoop(false, true);
    EXPECT_EQ(device.GetFrameStats().setPassCalls, 1);
    device.resetsAfterFrame = true;
    PlayerLoop(false, true);
    EXPECT_EQ(device.GetFrameStats().setPassCalls, 0);
}

// A device lost for good skips the drawing of the frame with its message; the present still runs.
TEST_F(PlayerRendering, ALostDeviceSkipsTheDrawingButStillPresents)
{
    device.lost = true;
    LogCapture log;
    PlayerLoop(false, true);
    EXPECT_NE(log.Text().find("Skipped rendering frame because GfxDevice is in invalid state (device lost)"),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(device.calls, std::vector<std::string>{"present inside=0"});
    EXPECT_EQ(GetFrameTimingCounters().renderingNs, 0u);
}
} // namespace
