#pragma once

#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <vector>

// A recording device whose default render-texture format is a distinct 20 (BGRA), with back-buffer
// surfaces of its own; installed as the current device for the fixture's lifetime.
class RenderTextureDevice : public RecordingGfxDevice
{
public:
    RenderTextureDevice()
    {
        RenderSurfaceBase* color = AllocRenderSurface(true);
        RenderSurfaceBase* depth = AllocRenderSurface(false);
        SetBackBufferColorDepthSurface(color, depth);
        DeallocRenderSurface(color);
        DeallocRenderSurface(depth);
    }
    int32_t GetDefaultRTFormat() const override { return 20; }
};

// A device that renders to textures of any supported size up to 4096, every format, with
// non-power-of-two sizes; each test changes what it needs. Every made texture is destroyed
// afterwards.
class RenderTextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCapabilities& caps = GetGraphicsCaps();
        caps.supportsRenderTextures = true;
        caps.maxRenderTextureSize = 4096;
        caps.npotSupportRT = kNPOTFull;
        caps.hasRenderToCubemap = true;
        caps.hasRenderTo3D = true;
        caps.hasMipMappedRenderTextures = true;
        caps.hasMSAA = false;
        caps.usesOpenGLConventions = false;
        for (bool& supported : caps.renderTextureFormatSupport)
            supported = true;
        SetGfxDevice(&m_Device);
        m_Device.BindBackBuffer();
    }
    void TearDown() override
    {
        for (RenderTexture* texture : m_Made)
            DestroySingleObject(texture);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }

    RenderTexture* Make(int32_t width = 256, int32_t height = 256)
    {
        auto* texture = MIREL_NEW(RenderTexture, kMemTexture, kMemTexture);
        Object::AssignNewInstanceId(*texture);
        texture->ResetToDefaults();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->InitializeAfterLoad(4);
        m_Made.push_back(texture);
        return texture;
    }

    struct BackBufferDevice : RenderTextureDevice
    {
        void BindBackBuffer() { SetBackBufferActive(); }
    };
    BackBufferDevice m_Device;
    GraphicsCapabilities m_SavedCaps;
    std::vector<RenderTexture*> m_Made;
};
