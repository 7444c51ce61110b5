// The device client's operations by how it carries them: each serialised operation is written to
// the stream while the worker holds the backend and reaches the backend on the calling thread,
// writing nothing, while that thread holds it; each threaded operation is written whenever the
// client has a worker thread; without one both kinds reach the backend at once.
#include "Tests/Runtime/GfxDevice/Threaded/GfxDeviceClientFixture.h"

#include "Runtime/Core/Threads/InterThreadStream.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/ComputeProgramResources.h"
#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Materials/ShaderPropertySheet.h"

#include <deque>
#include <vector>

namespace
{
// Passed to Make() as a function pointer. The new device is kept in g_ClientBackend as well as
// returned, so the test side can look at the same object that serves as the client's backend.
GfxDevice* MakeTableBackend(int32_t renderer)
{
    g_ClientBackend = MIREL_NEW(ObjectMakingGfxDevice, kMemGfxDevice, renderer);
    return g_ClientBackend;
}

// A backend whose sparse tiles are not single texels, so that its answer is told from the default.
class TiledBackend : public ObjectMakingGfxDevice
{
public:
    using ObjectMakingGfxDevice::ObjectMakingGfxDevice;
    // Halves the width and quarters the height, so the answer depends on both arguments and on
    // their order: 256 by 512 gives {128, 128}, while the same two sizes swapped would give {256,
    // 64}.
    std::pair<int32_t, int32_t> CreateSparseTexture(TextureId texture, int32_t width, int32_t height, int32_t format,
                                                    int32_t mipCount) override
    {
        // The base version still runs, so whatever it does for the texture is kept; only its
        // returned tile size is dropped in favour of the one below.
        ObjectMakingGfxDevice::CreateSparseTexture(texture, width, height, format, mipCount);
        return {width / 2, height / 4};
    }
};

// Works as MakeTableBackend does, but with the overriding device. It is used only by the tile size
// test, so the table tests run on the plain ObjectMakingGfxDevice.
GfxDevice* MakeTiledBackend(int32_t renderer)
{
    g_ClientBackend = MIREL_NEW(TiledBackend, kMemGfxDevice, renderer);
    return g_ClientBackend;
}

// Data the worker drops its reference to.
class SharedBlock : public ThreadSharedObject
{
public:
    // The label given to the base is the same kMemGfxDevice that the rows pass to MIREL_NEW when
    // they allocate a block.
    SharedBlock() : ThreadSharedObject(kMemGfxDevice) {}
};

// What the operations of the table work on: the client and live proxies made through it.
struct OperationContext
{
    // A reference, so a context has to be built with its client in place and must not outlive it.
    GfxDeviceClient& client;
    // Shared by the update, staged write, draw and skinning rows. MakeContext passes 64 as its
    // size, and the rows write 32 and 16 bytes from offset 0.
    GfxBuffer* buffer = nullptr;
    // Used by the pose update and skinning rows. The rows that create and delete pose buffers work
    // on their own, so this one stays live until DropContext.
    GfxSkinPoseBuffer* poses = nullptr;
    // Used by the resolve and dispatch rows; the rows that destroy a program make a separate one
    // for it.
    ComputeProgram* compute = nullptr;
    GpuProgramParameters parameters;
    uint8_t bytes[64] = {};
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    DeviceBlendState* blend = nullptr;
    DeviceDepthState* depthState = nullptr;
    DeviceStencilState* stencil = nullptr;
    DeviceRasterState* raster = nullptr;
    // Lives in the context and not in the table, so the numbers keep growing when the first test
    // runs the serialised rows a second time on the same context.
    int32_t serial = 0;
    // A fresh number, so that each creation asks for a state not seen before.
    int32_t Next() { return ++serial; }
};

// S: recorded while serialising, forwarded while the calling thread holds the backend.
// T: recorded whenever the client is threaded. E (the texture uploads): recorded while threaded or
// serialising. Every kind is forwarded by a client without a worker thread.
enum class Family
{
    // Rows of this kind run in both passes of the first test and are left out of the second test.
    S,
    // Left out of the pass in which the calling thread holds the backend, unless the row sets
    // forwardedWhileHeld; the second test covers the others.
    T,
    // The tests treat this kind as they treat T: it has to be written even while the calling
    // thread holds the backend.
    E,
};

// An aggregate filled by position in the table. The trailing flags are bare true and false values,
// so a new bool field belongs at the end; put between the others, it would silently shift the
// meaning of the rows that list flags.
struct Operation
{
    // Only labels failures through SCOPED_TRACE. Calls are matched by backendCall, which can
    // differ: the BeginBufferWrite row looks for EndBufferWrite.
    const char* name;
    Family family;
    // The backend operation the client forwards to; the worker makes the same call when it
    // replays the command, unless replayedAsCall is false (the worker's work is its own).
    const char* backendCall;
    // A plain function pointer, so a row's lambda cannot capture anything; all it works on has to
    // come through the context or be made inside the row.
    void (*call)(OperationContext&);
    bool replayedAsCall = true;
    // A threaded operation that the calling thread performs itself while it holds the backend.
    bool forwardedWhileHeld = false;
    // A serialised operation that the calling thread performs itself with the backend borrowed
    // for it (a read-back into the caller's memory).
    bool performedByCaller = false;
};

// An identity matrix with one element changed, so the world, view, projection and bone rows each
// send a different matrix (x is 1, 2, 3 and 4) and none sends the identity.
Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.m_Data[12] = x;
    return m;
}

// Only its address is needed: the row checks that the plugin event reaches the backend, not that
// the callback runs.
void PluginCallback(int32_t) {}

// The rows; operations of other kinds are appended below the last one.
std::vector<Operation> Operations()
{
    using C = OperationContext;
    // The rows run in this order on one context, so a row may lean on an earlier one:
    // CreateComputeBuffer makes buffer 9 and the next row destroys it. Serialised rows run twice
    // on the same context in the first test, so a row must leave its shared objects usable. A row
    // may issue extra calls, since the tests look for at least one call of the named kind.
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
             // The fresh number goes into the write mask. In the first test this row gets 1 in the
             // first pass and 8 in the second, so the two requests differ.
             state.renderTargetWriteMask = uint32_t(c.Next());
             c.client.CreateBlendState(state);
         }},
        {"CreateDepthState", Family::S, "CreateDepthState",
         [](C& c) { c.client.CreateDepthState(GfxDepthState{true, 100 + c.Next()}); }},
        {"CreateStencilState", Family::S, "CreateStencilState",
         [](C& c) {
             GfxStencilState state;
             // The cast keeps eight bits, so numbers would repeat after 256. One context uses at
             // most eleven; this row gets 3 and then 10 in the first test.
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
             // The copy goes into a temporary record, so the context's depth surface is only a
             // source and stays as it was for later rows.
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
             // Opens a frame so that the end has one to close. The extra BeginFrame call does not
             // count, because the row is matched on EndFrame alone.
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
             // This row passes real bindings and the ImmediateEnd row passes null, so both forms
             // of the call are exercised.
             ShaderChannelBindings bindings;
             c.client.ImmediateBegin(kPrimitiveLines, &bindings);
         }},
        {"ImmediateEnd", Family::S, "ImmediateEnd",
         [](C& c) {
             // The begin is there to give the end something to close; only ImmediateEnd is looked
             // for.
             c.client.ImmediateBegin(kPrimitiveTriangles, nullptr);
             c.client.ImmediateEnd();
         }},
        {"CaptureScreenshot", Family::S, "CaptureScreenshot",
         [](C& c) {
             // Sixteen bytes allow four for each pixel of the 2 by 2 region. The array dies with
             // the row, so the call must be done writing to it by the time it returns.
             uint8_t pixels[16] = {};
             c.client.CaptureScreenshot(0, 0, 2, 2, pixels);
         }},
        {"ReadbackImage", Family::S, "ReadbackImage",
         [](C& c) {
             // The flags that close this row are replayedAsCall true, forwardedWhileHeld false and
             // performedByCaller true. The first test therefore expects a command to be written
             // and yet looks for the backend call on the calling thread.
             ImageReference image;
             c.client.ReadbackImage(image, 0, 0, 1, 1, 0, 0);
         },
         true, false, true},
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
        // Buffers, native textures, names and compute.
        {"CreateIndexBuffer", Family::S, "CreateIndexBuffer",
         [](C& c) { c.client.DeleteBuffer(c.client.CreateIndexBuffer()); }},
        {"CreateVertexBuffer", Family::S, "CreateVertexBuffer",
         [](C& c) { c.client.DeleteBuffer(c.client.CreateVertexBuffer()); }},
        {"UpdateBuffer", Family::S, "UpdateBuffer",
         [](C& c) { c.client.UpdateBuffer(c.buffer, 0, 0, 32, c.bytes, 0); }},
        // The staging block is the client's; only the end of the write travels.
        {"BeginBufferWrite", Family::S, "EndBufferWrite",
         [](C& c) { c.client.EndBufferWrite(c.buffer, c.client.BeginBufferWrite(c.buffer, 0, 16) != nullptr ? 16 : 0); }},
        {"DeleteBuffer", Family::S, "DeleteBuffer", [](C& c) { c.client.DeleteBuffer(c.client.CreateVertexBuffer()); }},
        {"SetBufferName", Family::S, "SetBufferName", [](C& c) { c.client.SetBufferName(c.buffer, "Spans"); }},
        {"SetTextureName", Family::S, "SetTextureName", [](C& c) { c.client.SetTextureName(3, "Deck"); }},
        {"RegisterNativeTexture", Family::S, "RegisterNativeTexture",
         [](C& c) { c.client.RegisterNativeTexture(3, c.bytes, kTexDim2D); }},
        {"UnregisterNativeTexture", Family::S, "UnregisterNativeTexture",
         [](C& c) { c.client.UnregisterNativeTexture(3); }},
        {"SetComputeBufferData", Family::S, "SetComputeBufferData",
         [](C& c) { c.client.SetComputeBufferData(1, c.bytes, 16); }},
        {"GetComputeBufferData", Family::S, "GetComputeBufferData",
         [](C& c) { c.client.GetComputeBufferData(1, c.bytes, 16); }},
        {"CopyComputeBufferCount", Family::S, "CopyComputeBufferCount",
         [](C& c) { c.client.CopyComputeBufferCount(1, 2, 0); }},
        {"SetRandomWriteTargetTexture", Family::S, "SetRandomWriteTargetTexture",
         [](C& c) { c.client.SetRandomWriteTargetTexture(0, 3); }},
        {"SetRandomWriteTargetBuffer", Family::S, "SetRandomWriteTargetBuffer",
         [](C& c) { c.client.SetRandomWriteTargetBuffer(1, 1); }},
        {"ClearRandomWriteTargets", Family::S, "ClearRandomWriteTargets",
         [](C& c) { c.client.ClearRandomWriteTargets(); }},
        {"CreateComputeProgram", Family::S, "CreateComputeProgram",
         [](C& c) {
             // Destroyed within the row, so repeated runs leave no program behind. The destroy
             // call is also recorded but is not what this row is matched on.
             ComputeProgram* program = c.client.CreateComputeProgram(c.bytes, 8);
             c.client.DestroyComputeProgram(program);
         }},
        {"DestroyComputeProgram", Family::S, "DestroyComputeProgram",
         [](C& c) {
             // Makes its own program to destroy, since c.compute is still needed by the resolve
             // and dispatch rows and by DropContext.
             ComputeProgram* program = c.client.CreateComputeProgram(c.bytes, 8);
             c.client.DestroyComputeProgram(program);
         }},
        {"ResolveComputeProgramResources", Family::S, "ResolveComputeProgramResources",
         [](C& c) {
             // The three outputs are locals, so the call must have finished with them before it
             // returns, also when the worker does the resolving.
             ComputeKernelResources kernel;
             std::vector<ComputeConstantBufferParam> constantBuffers;
             std::vector<ComputeUniformParam> uniforms;
             c.client.ResolveComputeProgramResources(c.compute, &kernel, &constantBuffers, &uniforms, false);
         }},
        {"CreateComputeConstantBuffers", Family::S, "CreateComputeConstantBuffers",
         [](C& c) {
             // Two buffers of different sizes, so the call carries arrays longer than one element.
             // The ids given by the create call are the ones handed to the destroy call.
             const uint32_t sizes[2] = {16, 32};
             int32_t ids[2] = {};
             c.client.CreateComputeConstantBuffers(2, sizes, ids);
             c.client.DestroyComputeConstantBuffers(2, ids);
         }},
        {"DestroyComputeConstantBuffers", Family::S, "DestroyComputeConstantBuffers",
         [](C& c) {
             const uint32_t sizes[1] = {16};
             int32_t ids[1] = {};
             c.client.CreateComputeConstantBuffers(1, sizes, ids);
             c.client.DestroyComputeConstantBuffers(1, ids);
         }},
        {"CreateComputeBuffer", Family::S, "CreateComputeBuffer",
         [](C& c) { c.client.CreateComputeBuffer(9, 4, 4, 0); }},
        {"DestroyComputeBuffer", Family::S, "DestroyComputeBuffer", [](C& c) { c.client.DestroyComputeBuffer(9); }},
        {"UpdateComputeConstantBuffers", Family::S, "UpdateComputeConstantBuffers",
         [](C& c) {
             // The row makes the constant buffer it updates and destroys it afterwards. The same
             // size array serves creation and update: 16 bytes from offset 0, well inside the 64
             // bytes of c.bytes.
             const uint32_t sizes[1] = {16};
             int32_t ids[1] = {};
             c.client.CreateComputeConstantBuffers(1, sizes, ids);
             const uint32_t offsets[1] = {0};
             const int32_t bindPoints[1] = {0};
             c.client.UpdateComputeConstantBuffers(1, ids, 1, c.bytes, sizes, offsets, bindPoints);
             c.client.DestroyComputeConstantBuffers(1, ids);
         }},
        {"UpdateComputeResources", Family::S, "UpdateComputeResources",
         [](C& c) { c.client.UpdateComputeResources(ComputeResourceBindings{}); }},
        {"DispatchComputeProgram", Family::S, "DispatchComputeProgram",
         [](C& c) { c.client.DispatchComputeProgram(c.compute, 1, 2, 3); }},
        {"DrawNullGeometryIndirect", Family::S, "DrawNullGeometryIndirect",
         [](C& c) { c.client.DrawNullGeometryIndirect(0, 1, 0); }},
        // Texture uploads.
        {"UploadTexture2D", Family::E, "UploadTexture2D",
         [](C& c) { c.client.UploadTexture2D(7, kTexDim2D, c.bytes, 64, 4, 4, 4, 1, 0, 0); }},
        {"UploadTextureSubData2D", Family::E, "UploadTextureSubData2D",
         [](C& c) { c.client.UploadTextureSubData2D(7, c.bytes, 16, 0, {0, 0, 2, 2}, 4, 0); }},
        {"UploadTextureCube", Family::E, "UploadTextureCube",
         [](C& c) { c.client.UploadTextureCube(8, c.bytes, 24, 4, 1, 4, 1, 0, 0); }},
        {"UploadTexture3D", Family::E, "UploadTexture3D",
         [](C& c) { c.client.UploadTexture3D(9, c.bytes, 32, 2, 2, 2, 4, 1, 0); }},
        // Sparse textures: the tile size is waited for; a tile's bytes are copied.
        {"CreateSparseTexture", Family::S, "CreateSparseTexture",
         [](C& c) { c.client.CreateSparseTexture(10, 256, 256, 4, 1); }},
        {"UploadSparseTextureTile", Family::S, "UploadSparseTextureTile",
         [](C& c) { c.client.UploadSparseTextureTile(10, 1, 0, 0, c.bytes, 64, 16); }},
        // Declarations, draws, batching statistics, shared data, skinning and dynamic geometry.
        {"GetVertexDeclaration", Family::T, "GetVertexDeclaration",
         [](C& c) {
             // Zeroed first, so the channels not set below have the same value on each run and
             // only the two numbers tell one layout from another.
             VertexChannelsLayout layout{};
             // The remainder keeps the last value between 1 and 4: in the first test the number is
             // 5, which gives 1 + 5 % 4 = 2. The tests need this request to reach the backend, so
             // the layout has to be a new one.
             layout.channels[0] = {0, 0, 0, uint8_t(1 + c.Next() % 4)};
             // The remainder keeps the value below 200, so the cast to eight bits loses nothing.
             // In the first test the number is 6 and is used unchanged.
             layout.channels[1] = {0, 16, 0, uint8_t(c.Next() % 200)};
             c.client.GetVertexDeclaration(layout);
         }},
        {"DrawBuffers", Family::T, "DrawBuffers",
         [](C& c) {
             // The stream array and the range are locals. In the second test the command is
             // replayed after the row has returned, so it must not depend on their addresses.
             const VertexStreamSource streams[1] = {{c.buffer, 16}};
             DrawBuffersRange range;
             range.vertexCount = 3;
             c.client.DrawBuffers(nullptr, streams, 1, &range, 1, nullptr, 1);
         }},
        {"AddStaticBatchStats", Family::T, "AddStaticBatchStats", [](C& c) { c.client.AddStaticBatchStats(1, 2, 3); }},
        {"AddDynamicBatchStats", Family::T, "AddDynamicBatchStats",
         [](C& c) { c.client.AddDynamicBatchStats(1, 2, 3); }},
        {"AddSetPassCall", Family::T, "AddSetPassCall", [](C& c) { c.client.AddSetPassCall(); }},
        // The worker drops the reference itself (a leak shows when it does not).
        {"ReleaseSharedVertexData", Family::T, "ReleaseSharedVertexData",
         [](C& c) { c.client.ReleaseSharedVertexData(MIREL_NEW(SharedBlock, kMemGfxDevice)); },
         false},
        {"ReleaseSharedTextureData", Family::T, "ReleaseSharedTextureData",
         [](C& c) { c.client.ReleaseSharedTextureData(MIREL_NEW(SharedBlock, kMemGfxDevice)); },
         false},
        {"ReleaseAsyncCommandArgs", Family::T, "ReleaseAsyncCommandArgs",
         [](C& c) { c.client.ReleaseAsyncCommandArgs(MIREL_NEW(SharedBlock, kMemGfxDevice)); },
         false},
        {"CreateSkinPoseBuffer", Family::T, "CreateSkinPoseBuffer",
         [](C& c) { c.client.DeleteSkinPoseBuffer(c.client.CreateSkinPoseBuffer()); }},
        {"DeleteSkinPoseBuffer", Family::T, "DeleteSkinPoseBuffer",
         [](C& c) { c.client.DeleteSkinPoseBuffer(c.client.CreateSkinPoseBuffer()); }},
        {"UpdateSkinPoseBuffer", Family::T, "UpdateSkinPoseBuffer",
         [](C& c) {
             // Gone by the time drain() replays the command in the second test, so the command has
             // to carry the matrix itself and not a pointer to it.
             const Matrix4x4f bone = Translation(4.0f);
             c.client.UpdateSkinPoseBuffer(c.poses, &bone, 1);
         }},
        {"SkinOnGPU", Family::T, "SkinOnGPU",
         [](C& c) {
             // Source and destination are the same buffer, which is enough here because only the
             // arrival of the call is checked.
             SkinMeshInfo skin;
             skin.source = {c.buffer, 16};
             skin.destination = c.buffer;
             skin.poseBuffer = c.poses;
             skin.vertexCount = 1;
             skin.bonesPerVertex = 1;
             c.client.SkinOnGPU(skin);
         }},
        {"AdvanceDynamicVBOFrame", Family::T, "AdvanceDynamicVBOFrame",
         [](C& c) { c.client.AdvanceDynamicVBOFrame(uint32_t(c.Next())); }},
        // Textures, property sheets and programs.
        {"SetTextures", Family::S, "SetTextures",
         [](C& c) {
             // Bound to two units at once, so the count passed below has to match the length of
             // this array.
             const GfxTextureBinding bindings[2] = {{0, 3, 0}, {1, 4, 0}};
             c.client.SetTextures(1, 2, bindings);
         }},
        {"SetShaderProperties", Family::S, "SetShaderProperties",
         [](C& c) {
             // A local sheet with nothing set. The row clears replayedAsCall, so no
             // SetShaderProperties call is demanded of the worker, but the call must still reach
             // the backend when it is forwarded directly.
             ShaderPropertySheet sheet(kMemShader);
             c.client.SetShaderProperties(sheet);
         },
         false},
        // The worker binds what the client packed: the backend sees the threadable form.
        {"SetShadersWithProperties", Family::S, "SetShadersThreadable",
         [](C& c) {
             // Null for each shader type. The arrays need kShaderTypeCount entries because the
             // call takes bare pointers without a count.
             const GpuProgram* programs[kShaderTypeCount] = {};
             GpuProgramParameters* parameters[kShaderTypeCount] = {};
             c.client.SetShadersWithProperties(programs, parameters, nullptr, nullptr);
         }},
        {"SetShadersMainThread", Family::S, "SetShadersThreadable",
         [](C& c) {
             // Unlike the row above, the parameters are const here. Both rows expect the same
             // backend call, also when the calling thread holds the backend.
             const GpuProgram* programs[kShaderTypeCount] = {};
             const GpuProgramParameters* parameters[kShaderTypeCount] = {};
             c.client.SetShadersMainThread(programs, parameters);
         }},
        {"DestroySubProgram", Family::S, "DestroySubProgram", [](C& c) { c.client.DestroySubProgram(nullptr); }},
        {"CreateConstantBuffer", Family::S, "CreateConstantBuffer",
         [](C& c) { c.client.CreateConstantBuffer(11, 64); }},
        {"CreateGpuProgram", Family::T, "CreateGpuProgram",
         [](C& c) {
             // The two flags that close this row are replayedAsCall and forwardedWhileHeld, so it
             // joins the held pass of the first test and is skipped by the second. The program is
             // destroyed at once and its output is not looked at.
             GpuProgramOutput output;
             c.client.DestroyGpuProgram(c.client.CreateGpuProgram(1, "", output));
         },
         true, true},
        {"DestroyGpuProgram", Family::T, "DestroyGpuProgram", [](C& c) { c.client.DestroyGpuProgram(nullptr); },
         true, true},
    };
}

// Counts recorded calls with exactly this name whose thread is the one asking. It reads the list
// without a lock, so a worker with its own thread must be idle first; the tests call
// FinishRendering() before they use it on such a client.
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
        // Only the client is given; the other members take their defaults until they are filled in
        // below.
        OperationContext context{client};
        context.color = client.CreateRenderColorSurface(0, 16, 16, 1, 1, kTexDim2D, 0, 0);
        context.depth = client.CreateRenderDepthSurface(0, 16, 16, 1, kTexDim2D, 1, 0);
        // Differs from what the CreateBlendState row asks for, which sets alphaToMask and a
        // numbered write mask.
        GfxBlendState blend;
        blend.srcBlend = 5;
        context.blend = client.CreateBlendState(blend);
        // The 3 stays clear of the CreateDepthState row, which asks for 100 plus a number of at
        // least 1.
        context.depthState = client.CreateDepthState(GfxDepthState{false, 3});
        context.stencil = client.CreateStencilState(GfxStencilState{});
        context.raster = client.CreateRasterState(GfxRasterState{2, 1.0f, 0.0f});
        context.buffer = client.CreateVertexBuffer();
        // Passes a size of 64 with no data, before any row writes to the buffer or draws from it.
        client.UpdateBuffer(context.buffer, 0, 0, sizeof(context.bytes), nullptr, 0);
        context.poses = client.CreateSkinPoseBuffer();
        context.compute = client.CreateComputeProgram(context.bytes, 8);
        // Waits for a threaded worker to replay the setup before the record is cleared. In the
        // other order, setup calls such as CreateBlendState could arrive late and be counted for
        // the first rows.
        client.FinishRendering();
        Backend().ClearCalls();
        return context;
    }
    // The proxies the context made, deleted (their owners delete them); a threaded client's
    // commands still have to run.
    static void DropContext(OperationContext& context)
    {
        context.client.DeleteBuffer(context.buffer);
        context.client.DeleteSkinPoseBuffer(context.poses);
        context.client.DestroyComputeProgram(context.compute);
    }
};

// Runs the table twice on one client: first with the worker holding the backend, where thread
// identity shows who made each call, then with the calling thread holding it, where only the rows
// that are forwarded take part.
TEST_F(GfxDeviceOperationTable, SerialisedOperationsAreWrittenOrReachTheBackendOnTheCallingThread)
{
    GfxDeviceClient& client = Make(kGfxClientThreaded, &MakeTableBackend);
    OperationContext context = MakeContext(client);
    const std::vector<Operation> operations = Operations();

    // Serialising: written, and replayed by the worker.
    for (const Operation& op : operations)
    {
        SCOPED_TRACE(op.name);
        // Taken again for each row, because the count runs on over the life of the client and
        // FinishRendering() may add to it.
        const uint64_t written = client.GetRecordedCommandCount();
        op.call(context);
        // More than one command is allowed, since several rows create an object and delete it
        // again.
        EXPECT_GT(client.GetRecordedCommandCount(), written);
        // Once this returns the worker has replayed the row, so its calls are all in the record
        // and the list can be read from this thread.
        client.FinishRendering();
        // These rows write a command and also call the backend from this thread, so the check for
        // no calls on this thread would fail for them; they leave the loop before it.
        if (op.performedByCaller)
        {
            EXPECT_GE(CallsOnThisThread(Backend(), op.backendCall), 1);
            Backend().ClearCalls();
            continue;
        }
        // Rows without a replayed call are still held to the check below: this thread must not
        // have made the call itself.
        if (op.replayedAsCall)
        {
            EXPECT_GE(CallsOnOtherThreads(op.backendCall), 1);
        }
        EXPECT_EQ(CallsOnThisThread(Backend(), op.backendCall), 0);
        // Keeps one row's calls from satisfying the next. The AllocRenderSurface row also
        // deallocates, and that call would otherwise pass for the DeallocRenderSurface row.
        Backend().ClearCalls();
    }

    // The calling thread holds the backend: serialised operations go straight to it.
    client.AcquireContextOwnership();
    // Drops anything recorded while ownership changed hands, so the first row starts from an empty
    // record.
    Backend().ClearCalls();
    for (const Operation& op : operations)
    {
        // Lets through the serialised rows and the two GPU program rows that set
        // forwardedWhileHeld. The second test uses the exact opposite condition, so each row is
        // taken by one of the two loops and by only one.
        if (op.family != Family::S && !op.forwardedWhileHeld)
            continue;
        SCOPED_TRACE(op.name);
        const uint64_t written = client.GetRecordedCommandCount();
        op.call(context);
        // An exact comparison, because a single written command would mean that the row was not
        // forwarded. No FinishRendering() is needed before looking, as the call was made on this
        // thread.
        EXPECT_EQ(client.GetRecordedCommandCount(), written);
        EXPECT_GE(CallsOnThisThread(Backend(), op.backendCall), 1);
        Backend().ClearCalls();
    }
    // Given back before the context is dropped, so the deletions go through the stream and the
    // FinishRendering() below has the worker replay them.
    client.ReleaseContextOwnership();
    DropContext(context);
    client.FinishRendering();
}

// Threaded operations and uploads still travel while the calling thread holds the backend. (A
// worker without its thread: one with its thread would perform them at once, on the backend the
// calling thread holds.)
TEST_F(GfxDeviceOperationTable, ThreadedOperationsAreWrittenWhileTheCallingThreadHoldsTheBackend)
{
    // With no worker thread, this thread replays the commands too, so thread identity cannot tell
    // a forwarded call from a replayed one. Timing does: there must be no call before drain() and
    // at least one after it.
    GfxDeviceClient& client = Make(kGfxClientThreaded | kGfxClientNoWorkerThread, &MakeTableBackend);
    // Commands replayed so far over the whole test, compared with the client's running total. With
    // 12 recorded and 9 executed, drain() runs three more.
    uint64_t executed = 0;
    // A failed ASSERT inside the lambda ends only this drain; the test itself goes on with the
    // next statement.
    auto drain = [&] {
        // Submitted before the loop, so that the commands already counted as recorded are there
        // for ExecuteCommand() to read.
        client.GetCommandStream()->WriteSubmitData();
        for (; executed < client.GetRecordedCommandCount(); ++executed)
            ASSERT_TRUE(client.GetWorker()->ExecuteCommand());
    };
    // Replays whatever making the client wrote; if it wrote nothing, the loop does not run.
    drain();
    OperationContext context = MakeContext(client);
    // The setup commands wait in the stream until this call, so the ClearCalls() in MakeContext
    // came too early for them and the record is cleared once more afterwards.
    drain();
    Backend().ClearCalls();
    for (const Operation& op : Operations())
    {
        if (op.family == Family::S || op.forwardedWhileHeld)
            continue;
        SCOPED_TRACE(op.name);
        client.AcquireContextOwnership();
        // Read after ownership was taken, so a command written by the handover itself is not
        // credited to the row.
        const uint64_t written = client.GetRecordedCommandCount();
        op.call(context);
        EXPECT_GT(client.GetRecordedCommandCount(), written);
        // A row that names no backend call has nothing to count, and only the growth of the stream
        // is checked for it.
        if (op.backendCall[0] != '\0')
        {
            EXPECT_EQ(CallsOnThisThread(Backend(), op.backendCall), 0);
        }
        // Ownership goes back before drain(), so the replay does not run against a backend that
        // the calling thread still holds. This is why it is taken and released for each row.
        client.ReleaseContextOwnership();
        drain();
        if (op.replayedAsCall)
        {
            EXPECT_GE(CallsOnThisThread(Backend(), op.backendCall), 1);
        }
        Backend().ClearCalls();
    }
    DropContext(context);
    drain();
}

// Goes through the whole table whatever the family, since the way a row is carried makes no
// difference without a worker.
TEST_F(GfxDeviceOperationTable, WithoutAWorkerThreadEveryOperationReachesTheBackendAtOnce)
{
    GfxDeviceClient& client = Make(0, &MakeTableBackend);
    OperationContext context = MakeContext(client);
    for (const Operation& op : Operations())
    {
        SCOPED_TRACE(op.name);
        op.call(context);
        // Compared with zero and not with an earlier count, because such a client must not have
        // written anything since it was made, setup included.
        EXPECT_EQ(client.GetRecordedCommandCount(), 0u);
        // The replayedAsCall flag is not consulted here: with no worker to do the work its own
        // way, even the shared data releases must show up as backend calls.
        if (op.backendCall[0] != '\0')
        {
            EXPECT_GE(CallsOnThisThread(Backend(), op.backendCall), 1);
        }
        Backend().ClearCalls();
    }
    // No FinishRendering() follows, because the deletions reach the backend directly.
    DropContext(context);
}

// The tile size is the backend's answer whichever way the call travels: waited for from the render
// worker, asked on the calling thread while it holds the backend, or forwarded without a worker.
TEST_F(GfxDeviceOperationTable, TheSparseTileSizeIsTheBackendsAnswerThreadedAndDirect)
{
    // What TiledBackend gives for 256 by 512: 256 / 2 = 128 and 512 / 4 = 128. Swapped dimensions
    // would give {256, 64} and fail.
    const std::pair<int32_t, int32_t> expected{128, 128};
    // The casts give both entries one type, which the braced list needs in order to be deduced.
    for (const uint32_t flags : {uint32_t(kGfxClientThreaded), uint32_t(0)})
    {
        SCOPED_TRACE(flags);
        GfxDeviceClient& client = Make(flags, &MakeTiledBackend);
        // For the threaded client the answer is worked out on the worker, so the call can only
        // return the right pair if it waits for it.
        EXPECT_EQ(client.CreateSparseTexture(3, 256, 512, 4, 1), expected);
        client.AcquireContextOwnership();
        // A second texture id, asked for while this thread holds the backend; the answer must be
        // the same as before.
        EXPECT_EQ(client.CreateSparseTexture(4, 256, 512, 4, 1), expected);
        client.ReleaseContextOwnership();
        // Lets the worker finish what is left in the stream before the loop makes another client.
        client.FinishRendering();
    }
}
} // namespace
