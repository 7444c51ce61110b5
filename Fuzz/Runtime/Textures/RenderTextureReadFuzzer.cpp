// Reads the input as a render texture's stored data; the first byte picks the read (0 native, 1
// byte-swapped, 2 the converting read through the current layout). However damaged the sizes and
// formats, the texture loads, estimates its memory without overflow, and Create either makes its
// surfaces on a recording device or refuses with a message; it writes and reads again to the same
// bytes.
#include "Fuzz/FuzzStoredRead.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <cstdint>

namespace
{
fuzz::StoredObjectReader<RenderTexture>* s_Reader = nullptr;
RecordingGfxDevice* s_Device = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    GraphicsCapabilities& caps = GetGraphicsCaps();
    caps.supportsRenderTextures = true;
    caps.maxRenderTextureSize = 1024;
    caps.npotSupportRT = kNPOTFull;
    caps.hasMSAA = true;
    caps.hasRenderToCubemap = true;
    for (bool& supported : caps.renderTextureFormatSupport)
        supported = true;
    s_Device = new RecordingGfxDevice();
    s_Device->recording = false;
    SetGfxDevice(s_Device);
    s_Reader = new fuzz::StoredObjectReader<RenderTexture>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RenderTexture* texture = s_Reader->Read(data, size);
    if (texture == nullptr)
        return 0;
    s_Reader->RequireRewritesSame();
    texture->InitializeAfterLoad(0);
    fuzz::Require(texture->GetWidth() >= 1 && texture->GetHeight() >= 1);
    fuzz::Require(texture->GetAntiAliasing() >= 1 && texture->GetAntiAliasing() <= 8);
    fuzz::Require(texture->GetAllocatedBytes() >= 0);
    if (texture->Create())
    {
        fuzz::Require(texture->GetColorSurface() != nullptr && texture->GetDepthSurface() != nullptr);
        fuzz::Require(texture->GetWidth() <= 1024 && texture->GetHeight() <= 1024);
    }
    texture->ReleaseActiveCheck();
    fuzz::Require(s_Device->GetFrameStats().renderTextureBytes == 0);
    return 0;
}
