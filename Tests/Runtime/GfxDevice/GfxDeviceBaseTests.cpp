/*
 * Checks the device base class through a recording device: default shader values, identifiers,
 * projection handling, state resets, and the choice between the current and the real device. It
 * also covers plugin events and commands that wait on a fence. Some tests change process-wide
 * state, such as the installed device, the texture map or the job system, and put it back before
 * they end, because later tests assume a clean start. Results are mostly read straight from the
 * device's parameter block.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using Vector4 = BuiltinShaderParamValues::Vector4;

// EXPECT_FLOAT_EQ allows for a few units of rounding, so this suits computed values as well as
// constants.
void ExpectVector(const Vector4& v, float x, float y, float z, float w)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}
} // namespace

TEST(GfxDeviceBaseTests, BuiltinBlockStartsWithLightPositionsAndTextureEnvironments)
{
    const BuiltinShaderParamValues values;
    // Vectors 8 and 15 are the two ends of a run that starts as 1, 0, 0, 0; checking 7 and 16 as
    // well pins down where the run begins and stops.
    ExpectVector(values.vectors[7], 0, 0, 0, 0);
    ExpectVector(values.vectors[8], 1, 0, 0, 0);
    ExpectVector(values.vectors[15], 1, 0, 0, 0);
    ExpectVector(values.vectors[16], 0, 0, 0, 0);
    EXPECT_EQ(values.texEnvs[23][2], 5);
    EXPECT_EQ(values.texEnvs[23][3], -1);
    // Matrices start out as zero, not as identity, until something sets them.
    EXPECT_EQ(values.matrices[0][0], 0.0f);
}

TEST(GfxDeviceBaseTests, TextureIdsCountUpAndAreNeverReused)
{
    RecordingGfxDevice device;
    const TextureId first = device.CreateTextureID();
    // Freed before the next request, so a device that recycled identifiers would hand this one out
    // again and fail the check.
    device.FreeTextureID(first);
    EXPECT_EQ(device.CreateTextureID(), first + 1);
    EXPECT_EQ(device.CreateTextureID(), first + 2);
    // No other test of this program makes texture identifiers: the counter starts here.
    EXPECT_EQ(first, 1);
    // Compute buffer identifiers are compared only with each other, so this makes no assumption
    // about where their count begins.
    const int32_t buffer = device.CreateComputeBufferID();
    EXPECT_EQ(device.CreateComputeBufferID(), buffer + 1);
}

TEST(GfxDeviceBaseTests, LODFadeQuantisesInSixteenSteps)
{
    RecordingGfxDevice device;
    const struct
    {
        float fade;
        float quantised;
    } cases[] = {{0.5f, 0.5f}, {0.99f, 0.9375f}, {1.0f, 0.9375f}, {0.0f, 0.0f}, {0.07f, 0.0625f}};
    for (const auto& c : cases)
    {
        device.SetLODFade(c.fade);
        ExpectVector(device.GetBuiltinParamValues().Vector(kBuiltinVectorLODFade), c.fade, c.quantised, 0, 0);
    }
}

TEST(GfxDeviceBaseTests, InvertProjectionFlipsOnceAndRestoresExactly)
{
    RecordingGfxDevice device;
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // A reference into the device's own block, so the calls below show up in it without fetching
    // the matrix again.
    Matrix4x4f& projection = values.Matrix(kBuiltinMatrixProjection);
    // Sixteen different values, none of them zero, make a changed sign or a misplaced element
    // visible.
    for (int i = 0; i < 16; ++i)
        projection[i] = 0.5f + float(i);
    const Matrix4x4f original = projection;
    values.Vector(kBuiltinVectorProjectionParams).x = 1.0f;

    device.SetInvertProjectionMatrix(true);
    // The second call must change nothing; flipping again would restore the original signs and
    // fail the checks below.
    device.SetInvertProjectionMatrix(true);
    // Elements 5 and 13 belong to the y row of the column-major matrix, while element 4 belongs to
    // the x row and must keep its sign.
    EXPECT_FLOAT_EQ(projection[5], -original[5]);
    EXPECT_FLOAT_EQ(projection[13], -original[13]);
    EXPECT_FLOAT_EQ(projection[4], original[4]);
    EXPECT_FLOAT_EQ(values.Vector(kBuiltinVectorProjectionParams).x, -1.0f);

    device.SetInvertProjectionMatrix(false);
    // Compared exactly, since negating twice loses no precision.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(projection[i], original[i]) << i;
    EXPECT_FLOAT_EQ(values.Vector(kBuiltinVectorProjectionParams).x, 1.0f);
}

TEST(GfxDeviceBaseTests, DeviceProjectionMapsGLDepthToZeroOne)
{
    RecordingGfxDevice device;
    // A GL perspective projection, near 1, far 10.
    Matrix4x4f gl;
    gl.SetIdentity();
    const float n = 1.0f;
    const float f = 10.0f;
    gl.Get(2, 2) = -(f + n) / (f - n);
    gl.Get(2, 3) = -2.0f * f * n / (f - n);
    gl.Get(3, 2) = -1.0f;
    // SetIdentity left a 1 here, which would add to w; a perspective matrix needs w to be just -z.
    gl.Get(3, 3) = 0.0f;

    Matrix4x4f unchanged = gl;
    // With the first flag true the matrix must come back untouched, even though the second flag
    // asks for a flip.
    device.CalculateDeviceProjectionMatrix(unchanged, true, true);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(unchanged[i], gl[i]);

    Matrix4x4f m = gl;
    device.CalculateDeviceProjectionMatrix(m, false, false);
    // Depth / w at view-space z = -near and z = -far.
    for (const auto& [z, expected] : {std::pair{-n, 0.0f}, std::pair{-f, 1.0f}})
    {
        const float clipZ = m.Get(2, 2) * z + m.Get(2, 3);
        const float clipW = m.Get(3, 2) * z + m.Get(3, 3);
        EXPECT_NEAR(clipZ / clipW, expected, 1e-6f) << z;
    }
    Matrix4x4f flipped = gl;
    device.CalculateDeviceProjectionMatrix(flipped, false, true);
    EXPECT_FLOAT_EQ(flipped.Get(1, 1), -gl.Get(1, 1));
}

TEST(GfxDeviceBaseTests, InvalidateStateClearsCullingOverridesAndRenderTargetLimits)
{
    RecordingGfxDevice device;
    // Both overrides are set away from their reset values first, otherwise the checks would pass
    // without any reset. A forced cull mode of -1 means that none is forced.
    device.SetInvertCulling(true);
    device.SetForceCullMode(2);
    device.InvalidateState();
    EXPECT_FALSE(device.GetInvertCulling());
    EXPECT_EQ(device.GetForcedCullMode(), -1);

    const int32_t maxSize = GetGraphicsCaps().maxRenderTextureSize;
    // The limit itself is allowed, and one pixel more on either axis is refused.
    EXPECT_TRUE(device.IsRenderTargetConfigValid(maxSize, maxSize, 0, 0));
    EXPECT_FALSE(device.IsRenderTargetConfigValid(maxSize + 1, 1, 0, 0));
    EXPECT_FALSE(device.IsRenderTargetConfigValid(1, maxSize + 1, 0, 0));
}

TEST(GfxDeviceBaseTests, RealDeviceAccessFallsBackToTheCurrentDevice)
{
    // The rest of the test depends on no device being installed, so it stops here if one is.
    ASSERT_EQ(GetGfxDevicePtr(), nullptr);
    EXPECT_EQ(GetRealGfxDevice(), nullptr);
    RecordingGfxDevice current;
    SetGfxDevice(&current);
    EXPECT_EQ(GetRealGfxDevice(), &current);
    EXPECT_EQ(GetResourceGfxDevice(), &current);
    bool ownerElsewhere = false;
    // Joined at once, so the plain bool is written before it is read. With no real device set, a
    // different thread counts as owner too.
    std::thread([&] { ownerElsewhere = IsRealGfxDeviceThreadOwner(); }).join();
    EXPECT_TRUE(ownerElsewhere);

    // The device is allocated here and released by DestroyRealGfxDevice. From this point ownership
    // belongs to the calling thread, and another thread is told no.
    SetRealGfxDevice(MIREL_NEW(RecordingGfxDevice, kMemGfxDevice));
    EXPECT_NE(GetRealGfxDevice(), &current);
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
    std::thread([&] { ownerElsewhere = IsRealGfxDeviceThreadOwner(); }).join();
    EXPECT_FALSE(ownerElsewhere);
    DestroyRealGfxDevice();
    EXPECT_EQ(GetRealGfxDevice(), &current);
    // The device is a local variable, so leaving it installed would keep a dangling pointer for
    // later tests.
    SetGfxDevice(nullptr);
}

TEST(GfxDeviceBaseTests, NativeTexturesGoThroughTheTextureIdMap)
{
    // The map must exist before a texture is registered. It is created and destroyed inside this
    // test.
    CreateTextureIdMap();
    RecordingGfxDevice device;
    int native = 0;
    device.RegisterNativeTexture(42, &native, 2);
    // The map returns the very pointer that was registered, so any address will do as a native
    // texture here.
    EXPECT_EQ(GetTextureIdMap()->Find(42), &native);
    device.UnregisterNativeTexture(42);
    EXPECT_EQ(GetTextureIdMap()->Find(42), nullptr);
    DestroyTextureIdMap();
}

namespace
{
// A global log, because PluginRender is a plain function with no object to write to. Each use
// clears it first.
std::vector<std::string> g_PluginCalls;

class PluginEventDevice : public RecordingGfxDevice
{
public:
    void BeforePluginEvent() override { g_PluginCalls.push_back("before"); }
    void AfterPluginEvent() override { g_PluginCalls.push_back("after"); }
};

void PluginRender(int32_t event)
{
    g_PluginCalls.push_back("plugin " + std::to_string(event));
}
} // namespace

// Plugin code runs between the device's before and after events: through the installed device for
// every plugin with a render event, or for one callback.
TEST(GfxDeviceBaseTests, PluginEventsAreBracketedByTheDevice)
{
    PluginEventDevice device;
    g_PluginCalls.clear();
    device.IssuePluginEventCallback(&PluginRender, 3);
    EXPECT_EQ(g_PluginCalls, (std::vector<std::string>{"before", "plugin 3", "after"}));

    // The plugin list only grows; the plugins added before this one hear the event too.
    AddNativePlugin({"gfx", nullptr, &PluginRender, nullptr});
    g_PluginCalls.clear();
    // Events for the registered plugins go through the installed device, so this one has to be
    // installed for its before and after hooks to be heard.
    SetGfxDevice(&device);
    device.IssuePluginEvent(4);
    // Must hold before end() - 3 is formed. Only the last three entries are compared, since
    // plugins registered earlier may add entries in front.
    ASSERT_GE(g_PluginCalls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(g_PluginCalls.end() - 3, g_PluginCalls.end()),
              (std::vector<std::string>{"before", "plugin 4", "after"}));
    SetGfxDevice(nullptr);
    g_PluginCalls.clear();
    // The plugin is still registered, but with no device installed neither it nor the hooks may
    // run.
    device.IssuePluginEvent(4);
    EXPECT_TRUE(g_PluginCalls.empty());
}

namespace
{
void MarkAfterAPause(void* flag)
{
    // The pause makes it very likely that a command which did not wait for the fence would read
    // the mark while it is still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    static_cast<std::atomic<bool>*>(flag)->store(true);
}

void ReadTheMark(void* argument)
{
    auto* pair = static_cast<std::pair<std::atomic<bool>*, bool>*>(argument);
    // Copies the mark as it stands at this moment, which tells the test whether the job had
    // finished when the command ran.
    pair->second = pair->first->load();
}
} // namespace

TEST(GfxDeviceBaseTests, AsynchronousCommandsRunOnlyOnceTheirFenceIsDone)
{
    CreateJobSystemWithWorkerCount(2, "FenceTest", "FenceTestWorker");
    RecordingGfxDevice device;
    std::atomic<bool> marked {false};
    JobFence fence;
    ScheduleJob(fence.handle, &MarkAfterAPause, &marked);
    std::pair<std::atomic<bool>*, bool> argument {&marked, false};
    device.ExecuteAsync(&ReadTheMark, &argument, &fence);
    // Read with no further wait, so the command has to be complete by the time ExecuteAsync
    // returns.
    EXPECT_TRUE(argument.second);
    // No fence, or an empty one: at once.
    argument.second = false;
    device.ExecuteAsync(&ReadTheMark, &argument, nullptr);
    EXPECT_TRUE(argument.second);
    DestroyJobSystem();
}
