#include "Platform/Host/Device/DeviceInfo.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A colour surface carries what it was made with; a depth surface has depth 1; one the backend
// cannot make is still returned, marked failed.
TEST(GfxDeviceResourceTests, RenderSurfacesRecordTheirCreationAndFailure)
{
    RecordingGfxDevice device;
    RenderSurfaceBase* color = device.CreateRenderColorSurface(7, 64, 32, 3, 4, kTexDim3D, 0, 0x10);
    EXPECT_EQ(color->textureID, 7);
    EXPECT_EQ(color->width, 64);
    EXPECT_EQ(color->height, 32);
    EXPECT_EQ(color->depth, 3);
    EXPECT_EQ(color->samples, 4);
    EXPECT_EQ(color->flags, 0x10);
    EXPECT_EQ(color->dim, kTexDim3D);
    EXPECT_EQ(color->colorSurface, 1);
    EXPECT_EQ(color->backBuffer, 0);

    device.surfacesSucceed = false;
    RenderSurfaceBase* depth = device.CreateRenderDepthSurface(8, 16, 16, 1, kTexDim2D, 1, 0);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->depth, 1);
    EXPECT_EQ(depth->colorSurface, 0);
    EXPECT_EQ(depth->flags, kSurfaceCreateFailed);

    device.ClearCalls();
    device.DestroyRenderSurface(color);
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(device.CallNames(), (std::vector<std::string>{"DestroyRenderSurface", "DestroyRenderSurfacePlatform",
                                                            "DeallocRenderSurface"}));
    // Null, and a record destroyed already, are left alone.
    RenderSurfaceBase* none = nullptr;
    device.DestroyRenderSurface(none);
    RenderSurfaceBase* stale = depth;
    device.DestroyRenderSurface(depth);
    device.ClearCalls();
    device.DestroyRenderSurface(stale);
    EXPECT_EQ(device.CallNames(), std::vector<std::string>{"DestroyRenderSurface"});
}

// The shell's back-buffer records are copied into the device's own, which no destroy removes.
TEST(GfxDeviceResourceTests, BackBufferRecordsAreCopiesThatSurviveDestroy)
{
    RecordingGfxDevice device;
    auto* shellColor = static_cast<RecordingGfxDevice::RecordedSurface*>(device.AllocRenderSurface(true));
    shellColor->width = 640;
    shellColor->backendField = 99;
    device.SetBackBufferColorDepthSurface(shellColor, nullptr);
    auto* own = static_cast<RecordingGfxDevice::RecordedSurface*>(device.GetBackBufferColorSurface());
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shellColor);
    EXPECT_EQ(own->width, 640);
    EXPECT_EQ(own->backendField, 99);
    EXPECT_EQ(own->backBuffer, 1);
    EXPECT_EQ(shellColor->backBuffer, 0);
    EXPECT_EQ(device.GetBackBufferDepthSurface(), nullptr);

    // A new size lands in the same record.
    shellColor->width = 320;
    device.SetBackBufferColorDepthSurface(shellColor, nullptr);
    EXPECT_EQ(device.GetBackBufferColorSurface(), own);
    EXPECT_EQ(own->width, 320);

    RenderSurfaceBase* pointer = own;
    device.DestroyRenderSurface(pointer);
    EXPECT_EQ(pointer, own);
    EXPECT_EQ(device.GetBackBufferColorSurface()->width, 320);
}

// Buffers are kept on their kind's list, newest first, until deleted; the default vertex streams
// grow by powers of two of 8-byte elements.
TEST(GfxDeviceResourceTests, LiveBufferListsAndDefaultStreams)
{
    RecordingGfxDevice device;
    GfxBuffer* first = device.CreateVertexBuffer();
    GfxBuffer* index = device.CreateIndexBuffer();
    GfxBuffer* second = device.CreateVertexBuffer();
    EXPECT_EQ(device.GetLiveBuffers(kGfxBufferVertex), (std::vector<GfxBuffer*>{second, first}));
    EXPECT_EQ(device.GetLiveBuffers(kGfxBufferIndex), std::vector<GfxBuffer*>{index});
    device.DeleteBuffer(first);
    EXPECT_EQ(device.GetLiveBuffers(kGfxBufferVertex), std::vector<GfxBuffer*>{second});
    device.DeleteBuffer(second);
    device.DeleteBuffer(index);

    const struct
    {
        int32_t kind;
        int32_t vertices;
        size_t bytes;
        bool refilled;
    } requests[] = {{0, 5, 64, true}, {0, 8, 64, false}, {0, 9, 128, true}, {0, 0, 128, false},
                    {1, 0, 8, true},  {1, 2, 16, true},  {1, 1, 16, false}};
    for (const auto& r : requests)
    {
        device.ClearCalls();
        const VertexStreamSource stream = device.GetDefaultVertexStream(r.kind, r.vertices);
        ASSERT_NE(stream.buffer, nullptr);
        EXPECT_EQ(stream.stride, 8);
        EXPECT_EQ(stream.buffer->size, r.bytes) << r.kind << " " << r.vertices;
        const std::vector<GfxDeviceCall> updates = device.CallsOf("UpdateBuffer");
        ASSERT_EQ(updates.size(), r.refilled ? 1u : 0u) << r.kind << " " << r.vertices;
        if (r.refilled)
        {
            EXPECT_TRUE(Contains(updates[0].arguments, ", 0, 1, " + std::to_string(r.bytes) + ", "))
                << updates[0].arguments;
        }
    }
    // One buffer per kind, both live.
    EXPECT_EQ(device.GetLiveBuffers(kGfxBufferVertex).size(), 2u);
}

namespace
{
class CountingDeclarationCache : public VertexDeclarationCache
{
public:
    ~CountingDeclarationCache() override { Clear(); }
    std::vector<int> created;
    std::vector<int> destroyed;

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override
    {
        created.push_back(layout.channels[0].offset);
        return reinterpret_cast<VertexDeclaration*>(static_cast<uintptr_t>(layout.channels[0].offset + 1));
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        destroyed.push_back(static_cast<int>(reinterpret_cast<uintptr_t>(declaration)) - 1);
    }
};

VertexChannelsLayout LayoutWithOffset(uint8_t offset)
{
    VertexChannelsLayout layout{};
    layout.channels[0].offset = offset;
    return layout;
}
} // namespace

// One declaration per layout, made on first use; clearing destroys them in key order.
TEST(GfxDeviceResourceTests, VertexDeclarationCacheMakesEachLayoutOnce)
{
    CountingDeclarationCache cache;
    VertexDeclaration* twelve = cache.GetVertexDeclaration(LayoutWithOffset(12));
    cache.GetVertexDeclaration(LayoutWithOffset(4));
    EXPECT_EQ(cache.GetVertexDeclaration(LayoutWithOffset(12)), twelve);
    EXPECT_EQ(cache.created, (std::vector<int>{12, 4}));
    cache.Clear();
    EXPECT_EQ(cache.destroyed, (std::vector<int>{4, 12}));
    EXPECT_EQ(cache.Size(), 0u);
}

// Rectangles of a top-left origin window: mirrored and clamped at the bottom edge.
TEST(GfxDeviceResourceTests, FlipRectVerticallyMirrorsAndClamps)
{
    const struct
    {
        RectInt rect;
        int32_t height;
        RectInt flipped;
    } cases[] = {
        {{5, 10, 20, 30}, 100, {5, 60, 20, 30}},
        {{0, 0, 50, 100}, 100, {0, 0, 50, 100}},
        // Reaching past the top: clamped at 0.
        {{0, 80, 10, 40}, 100, {0, 0, 10, 20}},
        // A negative height stays in order.
        {{0, 10, 10, -20}, 100, {0, 90, 10, 20}},
        // Wholly outside: empty.
        {{0, 150, 10, 20}, 100, {0, 0, 10, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlipRectVertically(c.rect, c.height), c.flipped) << c.rect.y << " " << c.rect.height;
}

namespace
{
// What the reload did, in order; the shader message shows where it came by being in the log
// already when a later step runs.
std::string g_Reloads;
LogCapture* g_ReloadLog = nullptr;
void NoteReload(const char* step)
{
    if (g_ReloadLog != nullptr && Contains(g_ReloadLog->Text(), "Cannot reload shaders on this platform") &&
        !Contains(g_Reloads, "shaders "))
        g_Reloads += "shaders ";
    g_Reloads += step;
}
} // namespace

// A reload after a context loss goes textures, the shader message, render textures, each by its
// flag (nothing to reach before the texture subsystem installs its side); the main-thread shader
// path is refused on a threadable device; the immediate-mode vertex starts again at white on
// InvalidateState.
TEST(GfxDeviceResourceTests, ReloadAndRefusedPaths)
{
    RecordingGfxDevice device;
    device.ReloadDeviceResources(5);
    const DeviceResourceReloadHooks hooks = {[] { NoteReload("textures "); }, [] { NoteReload("render-textures "); }};
    SetDeviceResourceReloadHooks(&hooks);
    const struct
    {
        uint32_t flags;
        const char* steps;
    } cases[] = {{7, "textures shaders render-textures "}, {5, "textures render-textures "}, {4, "textures "},
                 {1, "render-textures "}, {2, "shaders "}, {0, ""}};
    for (const auto& c : cases)
    {
        LogCapture log;
        g_ReloadLog = &log;
        g_Reloads.clear();
        device.ReloadDeviceResources(c.flags);
        NoteReload("");
        EXPECT_EQ(g_Reloads, c.steps) << c.flags << " " << log.Text();
        g_ReloadLog = nullptr;
    }
    SetDeviceResourceReloadHooks(nullptr);
    {
        LogCapture log;
        device.SetShadersMainThread(nullptr, nullptr);
        EXPECT_TRUE(
            Contains(log.Text(), "Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"))
            << log.Text();
    }
    device.ImmediateColor(0.5f, 0.25f, 0.0f, 0.0f);
    device.ImmediateTexCoord(4, 9.0f, 9.0f, 9.0f);
    EXPECT_EQ(device.GetImmediateModeRenderer().GetCurrentVertex().color[0], 0.5f);
    EXPECT_EQ(device.GetImmediateModeRenderer().GetCurrentVertex().texCoords[3][0], 0.0f);
    device.InvalidateState();
    EXPECT_EQ(device.GetImmediateModeRenderer().GetCurrentVertex().color[1], 1.0f);
}

namespace
{
int g_BeforeCreation = 0;
void CountBeforeCreation()
{
    ++g_BeforeCreation;
}

GfxDevice* MakeRecordingDevice(int32_t renderer)
{
    if (renderer == kGfxRendererNull)
        return nullptr;
    // The texture-id map exists once the device does.
    EXPECT_EQ(GetTextureIdMap(), nullptr);
    return MIREL_NEW(RecordingGfxDevice, kMemGfxDevice, renderer);
}
} // namespace

// The threaded device is chosen only when asked for, or on several processors when allowed and not
// refused; creation hears its callbacks first, installs the device unless told not to, and makes
// the texture-id map; a kind without a device gives none.
TEST(GfxDeviceResourceTests, CreationDecidesThreadingRunsItsCallbacksAndInstalls)
{
    const struct
    {
        int32_t mode;
        int32_t processors;
        bool allowed;
        bool threaded;
    } cases[] = {
        {1, 1, false, true}, {0, 4, true, true}, {0, 1, true, false}, {0, 4, false, false}, {2, 4, true, false}};
    for (const auto& c : cases)
        EXPECT_EQ(ShouldUseThreadedDevice(c.mode, c.processors, c.allowed), c.threaded) << c.mode << c.processors;
    EXPECT_TRUE(Mirel::Host::IsMultithreadedRenderingAllowed());

    GetGlobalCallbacks().beforeGfxDeviceCreation.Register(&CountBeforeCreation);
    SetGfxThreadingMode(2);
    EXPECT_EQ(CreateGfxDevice(kGfxRendererNull, 0, &MakeRecordingDevice), nullptr);
    EXPECT_EQ(GetGfxThreadingMode(), 0);
    EXPECT_EQ(GetGfxDevicePtr(), nullptr);

    GfxDevice* aside = CreateGfxDevice(kGfxRendererOpenGLES20, kGfxCreateDontInstall, &MakeRecordingDevice);
    ASSERT_NE(aside, nullptr);
    EXPECT_EQ(GetGfxDevicePtr(), nullptr);
    EXPECT_NE(GetTextureIdMap(), nullptr);
    MIREL_DELETE(aside, kMemGfxDevice);
    DestroyTextureIdMap();

    GfxDevice* device = CreateGfxDevice(kGfxRendererOpenGLES3x, 0, &MakeRecordingDevice);
    EXPECT_EQ(GetGfxDevicePtr(), device);
    EXPECT_TRUE(IsGfxDeviceCreated());
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDeviceCreated());
    EXPECT_EQ(GetTextureIdMap(), nullptr);
    GetGlobalCallbacks().beforeGfxDeviceCreation.Unregister(&CountBeforeCreation);
    EXPECT_EQ(g_BeforeCreation, 3);
}

// The recording device tags each call with its place in the table.
TEST(GfxDeviceResourceTests, RecordedCallsCarryTheirTableSlots)
{
    RecordingGfxDevice device;
    device.ClearCalls();
    device.InvalidateState();
    device.Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    device.SetRenderTarget(nullptr, nullptr);
    device.CreateTextureID();
    device.ResetFrameStats();
    device.SetActiveDisplay(0);
    device.OnDeviceCreated(false);
    device.SetShadersThreadable(nullptr, nullptr, nullptr);
    std::vector<int32_t> slots;
    for (const GfxDeviceCall& call : device.calls)
        slots.push_back(call.slot);
    EXPECT_EQ(slots, (std::vector<int32_t>{2, 7, 78, 104, 144, 193, 199, 200}));
    EXPECT_EQ(device.calls[1].arguments, "1, (1 0 0 1), 1, 0");
}
