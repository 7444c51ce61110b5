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
        calls.push_back("clear display=" + std::to_string(GetCurrentDisplay()) +
                        " target=" + std::to_string(GetActiveRenderColorSurface() == &backBuffer));
    }
    bool lost = false;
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
