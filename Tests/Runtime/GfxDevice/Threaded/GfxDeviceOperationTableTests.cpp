// The device client's operations by how it carries them: each serialised operation is written to
// the stream while the worker holds the backend and reaches the backend on the calling thread,
// writing nothing, while that thread holds it; each threaded operation is written whenever the
// client has a worker thread; without one both kinds reach the backend at once.
#include "Tests/Runtime/GfxDevice/Threaded/GfxDeviceClientFixture.h"

#include "Runtime/Image/ImageBuffer.h"

#include <vector>

namespace
{
// What the operations of the table work on: the client and live proxies made through it.
struct OperationContext
{
    GfxDeviceClient& client;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    DeviceBlendState* blend = nullptr;
    DeviceDepthState* depthState = nullptr;
    DeviceStencilState* stencil = nullptr;
    DeviceRasterState* raster = nullptr;
    int32_t serial = 0;
    // A fresh number, so that each creation asks for a state not seen before.
    int32_t Next() { return ++serial; }
};

// S: recorded while serialising, forwarded while the calling thread holds the backend.
// T: recorded whenever the client is threaded. Either kind is forwarded by a client without a
// worker thread.
enum class Family
{
    S,
    T,
};

struct Operation
{
    const char* name;
    Family family;
    // The backend operation the client forwards to; the worker makes the same call when it
    // replays the command, unless replayedAsCall is false (the worker's work is its own).
    const char* backendCall;
    void (*call)(OperationContext&);
    bool replayedAsCall = true;
};

Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.m_Data[12] = x;
    return m;
}

void PluginCallback(int32_t) {}

// The rows; operations of other kinds are appended below the last one.
std::vector<Operation> Operations()
{
    using C = OperationContext;
    return {
        {"InvalidateState", Family::S, "InvalidateState", [](C& c) { c.client.InvalidateState(); }},
        {"SetMaxBufferedFrames", Family::S, "SetMaxBufferedFrames", [](C& c) { c.client.SetMaxBufferedFrames(2); }},
        {"Clear", Family::S, "Clear",
         [](C& c) { c.client.Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0); }},
        {"SetInvertProjectionMatrix", Family::S, "SetInvertProjectionMatrix",
         [](C& c) { c.client.SetInvertProjectionMatrix(!c.client.GetInvertProjectionMatrix()); }},
        {"FlushCommands", Family::S, "FlushCommands", [](C& c) { c.client.FlushCommands(); }},
        {"CreateBlendState", Family::S, "CreateBlendState",
         [](C& c) {
             GfxBlendState state;
             state.alphaToMask = true;
             state.renderTargetWriteMask = uint32_t(c.Next());
             c.client.CreateBlendState(state);
         }},
        {"CreateDepthState", Family::S, "CreateDepthState",
         [](C& c) { c.client.CreateDepthState(GfxDepthState{true, 100 + c.Next()}); }},
        {"CreateStencilState", Family::S, "CreateStencilState",
         [](C& c) {
             GfxStencilState state;
             state.readMask = uint8_t(c.Next());
             c.client.CreateStencilState(state);
         }},
        {"CreateRasterState", Family::S, "CreateRasterState",
         [](C& c) { c.client.CreateRasterState(GfxRasterState{1, float(c.Next()), 0.0f}); }},
        {"SetBlendState", Family::S, "SetBlendState", [](C& c) { c.client.SetBlendState(c.blend); }},
        {"SetRasterState", Family::S, "SetRasterState", [](C& c) { c.client.SetRasterState(c.raster); }},
        {"SetDepthState", Family::S, "SetDepthState", [](C& c) { c.client.SetDepthState(c.depthState); }},
        {"SetStencilState", Family::S, "SetStencilState", [](C& c) { c.client.SetStencilState(c.stencil, 3); }},
        {"SetSRGBWrite", Family::S, "SetSRGBWrite", [](C& c) { c.client.SetSRGBWrite(true); }},
        {"SetInvertCulling", Family::S, "SetInvertCulling", [](C& c) { c.client.SetInvertCulling(true); }},
        {"SetForceCullMode", Family::S, "SetForceCullMode", [](C& c) { c.client.SetForceCullMode(1); }},
        {"SetWireframe", Family::S, "SetWireframe", [](C& c) { c.client.SetWireframe(true); }},
        {"SetWorldMatrix", Family::S, "SetWorldMatrix", [](C& c) { c.client.SetWorldMatrix(Translation(1.0f)); }},
        {"SetViewMatrix", Family::S, "SetViewMatrix", [](C& c) { c.client.SetViewMatrix(Translation(2.0f)); }},
        {"SetProjectionMatrix", Family::S, "SetProjectionMatrix",
         [](C& c) { c.client.SetProjectionMatrix(Translation(3.0f)); }},
        {"SetLODFade", Family::S, "SetLODFade", [](C& c) { c.client.SetLODFade(0.5f); }},
        {"SetOddNegativeScale", Family::S, "SetOddNegativeScale", [](C& c) { c.client.SetOddNegativeScale(true); }},
        {"SetViewport", Family::S, "SetViewport", [](C& c) { c.client.SetViewport({0, 0, 32, 32}); }},
        {"SetScissorRect", Family::S, "SetScissorRect", [](C& c) { c.client.SetScissorRect({1, 1, 8, 8}); }},
        {"DisableScissor", Family::S, "DisableScissor", [](C& c) { c.client.DisableScissor(); }},
        {"SetRenderTargets", Family::S, "SetRenderTargets", [](C& c) { c.client.SetRenderTarget(c.color, c.depth); }},
        {"ResolveColorSurface", Family::S, "ResolveColorSurface",
         [](C& c) { c.client.ResolveColorSurface(c.color, c.color); }},
        {"ResolveDepthIntoTexture", Family::S, "ResolveDepthIntoTexture",
         [](C& c) { c.client.ResolveDepthIntoTexture(c.color, c.depth); }},
        {"DiscardContents", Family::S, "DiscardContents", [](C& c) { c.client.DiscardContents(c.color); }},
        {"SetBackBufferColorDepthSurface", Family::S, "SetBackBufferColorDepthSurface",
         [](C& c) { c.client.SetBackBufferColorDepthSurface(c.color, c.depth); }},
        {"AllocRenderSurface", Family::S, "AllocRenderSurface",
         [](C& c) { c.client.DeallocRenderSurface(c.client.AllocRenderSurface(true)); }},
        {"DeallocRenderSurface", Family::S, "DeallocRenderSurface",
         [](C& c) { c.client.DeallocRenderSurface(c.client.AllocRenderSurface(false)); }},
        {"CreateColorSurfacePlatform", Family::S, "CreateColorSurfacePlatform",
         [](C& c) { c.client.CreateColorSurfacePlatform(c.color, 0); }},
        {"CreateDepthSurfacePlatform", Family::S, "CreateDepthSurfacePlatform",
         [](C& c) { c.client.CreateDepthSurfacePlatform(c.depth, 1); }},
        {"DestroyRenderSurfacePlatform", Family::S, "DestroyRenderSurfacePlatform",
         [](C& c) { c.client.DestroyRenderSurfacePlatform(c.depth); }},
        {"CopyRenderSurfaceRecord", Family::S, "CopyRenderSurfaceRecord",
         [](C& c) {
             RenderSurfaceBase* copy = c.client.AllocRenderSurface(false);
             c.client.CopyRenderSurfaceRecord(copy, c.depth);
             c.client.DeallocRenderSurface(copy);
         }},
        {"HintRenderSurface", Family::S, "HintRenderSurface", [](C& c) { c.client.HintRenderSurface(c.color, 1, 0); }},
        {"SetRenderSurfaceName", Family::S, "SetRenderSurfaceName",
         [](C& c) { c.client.SetRenderSurfaceName(c.color, "Target"); }},
        {"GrabIntoRenderTexture", Family::S, "GrabIntoRenderTexture",
         [](C& c) { c.client.GrabIntoRenderTexture(c.color, nullptr, 0, 0, 4, 4); }},
        {"BeginFrame", Family::S, "BeginFrame", [](C& c) { c.client.BeginFrame(); }},
        {"EndFrame", Family::S, "EndFrame",
         [](C& c) {
             c.client.BeginFrame();
             c.client.EndFrame();
         }},
        {"PresentFrame", Family::S, "PresentFrame", [](C& c) { c.client.PresentFrame(); }},
        {"PresentFrameTo", Family::S, "PresentFrameTo", [](C& c) { c.client.PresentFrameTo(c.color); }},
        {"FinishRendering", Family::S, "FinishRendering", [](C& c) { c.client.FinishRendering(); }},
        {"ImmediateVertex", Family::S, "ImmediateVertex", [](C& c) { c.client.ImmediateVertex(1, 2, 3); }},
        {"ImmediateNormal", Family::S, "ImmediateNormal", [](C& c) { c.client.ImmediateNormal(0, 1, 0); }},
        {"ImmediateColor", Family::S, "ImmediateColor", [](C& c) { c.client.ImmediateColor(1, 0, 0, 1); }},
        {"ImmediateTexCoordAll", Family::S, "ImmediateTexCoordAll",
         [](C& c) { c.client.ImmediateTexCoordAll(0.5f, 0.5f, 0); }},
        {"ImmediateTexCoord", Family::S, "ImmediateTexCoord", [](C& c) { c.client.ImmediateTexCoord(1, 0, 1, 0); }},
        {"ImmediateBegin", Family::S, "ImmediateBegin",
         [](C& c) {
             ShaderChannelBindings bindings;
             c.client.ImmediateBegin(kPrimitiveLines, &bindings);
         }},
        {"ImmediateEnd", Family::S, "ImmediateEnd",
         [](C& c) {
             c.client.ImmediateBegin(kPrimitiveTriangles, nullptr);
             c.client.ImmediateEnd();
         }},
        {"CaptureScreenshot", Family::S, "CaptureScreenshot",
         [](C& c) {
             uint8_t pixels[16] = {};
             c.client.CaptureScreenshot(0, 0, 2, 2, pixels);
         }},
        {"ReadbackImage", Family::S, "ReadbackImage",
         [](C& c) {
             ImageReference image;
             c.client.ReadbackImage(image, 0, 0, 1, 1, 0, 0);
         }},
        {"SetActiveContext", Family::S, "SetActiveContext",
         [](C& c) { c.client.SetActiveContext(reinterpret_cast<void*>(uintptr_t(1))); }},
        {"ResetFrameStats", Family::S, "ResetFrameStats", [](C& c) { c.client.ResetFrameStats(); }},
        {"BeginStatsTimer", Family::S, "BeginStatsTimer", [](C& c) { c.client.BeginStatsTimer(); }},
        {"EndStatsTimer", Family::S, "EndStatsTimer", [](C& c) { c.client.EndStatsTimer(); }},
        {"SaveStats", Family::S, "SaveStats", [](C& c) { c.client.SaveStats(); }},
        {"RestoreStats", Family::S, "RestoreStats", [](C& c) { c.client.RestoreStats(); }},
        {"SetGlobalDepthBias", Family::S, "SetGlobalDepthBias", [](C& c) { c.client.SetGlobalDepthBias(1, 2); }},
        {"IssuePluginEvent", Family::S, "IssuePluginEvent", [](C& c) { c.client.IssuePluginEvent(5); }},
        {"IssuePluginEventCallback", Family::S, "IssuePluginEventCallback",
         [](C& c) { c.client.IssuePluginEventCallback(&PluginCallback, 6); }},
        {"SetStereoTarget", Family::S, "SetStereoTarget", [](C& c) { c.client.SetStereoTarget(1); }},
        {"NotifyHost1", Family::S, "NotifyHost1", [](C& c) { c.client.NotifyHost1(1); }},
        {"NotifyHost2", Family::S, "NotifyHost2", [](C& c) { c.client.NotifyHost2(2); }},
        {"NotifyHost3", Family::S, "NotifyHost3", [](C& c) { c.client.NotifyHost3(3); }},
        {"SetActiveDisplay", Family::S, "SetActiveDisplay", [](C& c) { c.client.SetActiveDisplay(1); }},
        {"ProcessAsyncUploads", Family::S, "ProcessAsyncUploads", [](C& c) { c.client.ProcessAsyncUploads(2, 4); }},
        {"WaitForAsyncUpload", Family::S, "WaitForAsyncUpload",
         [](C& c) {
             int request = 0;
             c.client.WaitForAsyncUpload(0, &request, 1, 4);
         }},
        // Fences are the worker's own (a client without a worker thread has none); GetNextCPUFence
        // and WaitOnCPUFence answer from the client's counters and write nothing.
        {"InsertCPUFence", Family::T, "", [](C& c) { c.client.InsertCPUFence(); }, false},
        {"SynchronizeStats", Family::T, "", [](C& c) { c.client.SynchronizeStats(); }, false},
    };
}

int CallsOnThisThread(const RecordingGfxDevice& backend, const std::string& name)
{
    int count = 0;
    for (const GfxDeviceCall& call : backend.calls)
        count += call.name == name && call.thread == std::this_thread::get_id() ? 1 : 0;
    return count;
}

class GfxDeviceOperationTable : public GfxDeviceClientFixture
{
protected:
    // Live objects to name, made through the client, their real objects made before it returns.
    OperationContext MakeContext(GfxDeviceClient& client)
    {
        OperationContext context{client};
        context.color = client.CreateRenderColorSurface(0, 16, 16, 1, 1, kTexDim2D, 0, 0);
        context.depth = client.CreateRenderDepthSurface(0, 16, 16, 1, kTexDim2D, 1, 0);
        GfxBlendState blend;
        blend.srcBlend = 5;
        context.blend = client.CreateBlendState(blend);
        context.depthState = client.CreateDepthState(GfxDepthState{false, 3});
        context.stencil = client.CreateStencilState(GfxStencilState{});
        context.raster = client.CreateRasterState(GfxRasterState{2, 1.0f, 0.0f});
        client.FinishRendering();
        Backend().ClearCalls();
        return context;
    }
};

TEST_F(GfxDeviceOperationTable, SerialisedOperationsAreWrittenOrReachTheBackendOnTheCallingThread)
{
    GfxDeviceClient& client = Make(kGfxClientThreaded);
    OperationContext context = MakeContext(client);
    const std::vector<Operation> operations = Operations();

    // Serialising: written, and replayed by the worker.
    for (const Operation& op : operations)
    {
        SCOPED_TRACE(op.name);
        const uint64_t written = client.GetRecordedCommandCount();
        op.call(context);
        EXPECT_GT(client.GetRecordedCommandCount(), written);
        client.FinishRendering();
        if (op.replayedAsCall)
        {
            EXPECT_GE(CallsOnOtherThreads(op.backendCall), 1);
        }
        EXPECT_EQ(CallsOnThisThread(Backend(), op.backendCall), 0);
        Backend().ClearCalls();
    }

    // The calling thread holds the backend: serialised operations go straight to it.
    client.AcquireContextOwnership();
    Backend().ClearCalls();
    for (const Operation& op : operations)
    {
        if (op.family != Family::S)
            continue;
        SCOPED_TRACE(op.name);
        const uint64_t written = client.GetRecordedCommandCount();
        op.call(context);
        EXPECT_EQ(client.GetRecordedCommandCount(), written);
        EXPECT_GE(CallsOnThisThread(Backend(), op.backendCall), 1);
        Backend().ClearCalls();
    }
    client.ReleaseContextOwnership();
}

TEST_F(GfxDeviceOperationTable, WithoutAWorkerThreadEveryOperationReachesTheBackendAtOnce)
{
    GfxDeviceClient& client = Make(0);
    OperationContext context = MakeContext(client);
    for (const Operation& op : Operations())
    {
        SCOPED_TRACE(op.name);
        op.call(context);
        EXPECT_EQ(client.GetRecordedCommandCount(), 0u);
        if (op.backendCall[0] != '\0')
        {
            EXPECT_GE(CallsOnThisThread(Backend(), op.backendCall), 1);
        }
        Backend().ClearCalls();
    }
}
} // namespace
