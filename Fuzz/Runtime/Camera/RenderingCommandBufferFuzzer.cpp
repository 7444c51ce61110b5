// Runs the input as a command buffer's recorded commands on a recording device, with a render
// texture bound and the stencil permission off. However the ids, counts, sizes and targets are
// damaged, nothing is read past the recorded bytes, no address from the bytes is called, and the
// bound texture, the colour surface and the permission are back afterwards.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Camera/CommandBufferExecution.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <cstdint>

namespace
{
RecordingGfxDevice* s_Device = nullptr;
RenderTexture* s_Start = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    GraphicsCapabilities& caps = GetGraphicsCaps();
    caps.supportsRenderTextures = true;
    caps.maxRenderTextureSize = 256;
    caps.npotSupportRT = kNPOTFull;
    for (bool& supported : caps.renderTextureFormatSupport)
        supported = true;
    s_Device = new RecordingGfxDevice();
    s_Device->recording = false;
    SetGfxDevice(s_Device);
    s_Start =
        static_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    s_Start->SetWidth(16);
    s_Start->SetHeight(16);
    fuzz::Require(s_Start->Create());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The buffer keeps its own aligned copy of the bytes, exactly as many as given.
    fuzz::Require(RenderTexture::BindAsRenderTarget(s_Start, 0, -1, 0));
    RenderSurfaceBase* color = s_Device->GetActiveRenderColorSurface(0);
    auto* buffer = MIREL_NEW(RenderingCommandBuffer, kMemRenderer, kMemRenderer);
    buffer->SetName("fuzz");
    buffer->AppendCommandBytes(data, size);
    fuzz::Require(buffer->GetCommandSize() == size);
    ShaderPassContext context;
    context.stencilStateAllowed = false;
    ExecuteCommandBuffer(*buffer, context);
    fuzz::Require(!context.stencilStateAllowed);
    fuzz::Require(RenderTexture::GetActive(0) == s_Start);
    fuzz::Require(s_Device->GetActiveRenderColorSurface(0) == color);
    buffer->ReleaseTemporaries();
    fuzz::Require(buffer->GetTemporaryCount() == 0);
    buffer->Release();
    GetTempBufferPool().CleanupUnused(0);
    return 0;
}
