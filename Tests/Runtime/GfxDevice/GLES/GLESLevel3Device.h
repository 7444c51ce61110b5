#pragma once

// A device at level 3 (OpenGL ES 3.1: transform feedback, compute, images and atomic counters) on
// the test's headless context, installed as the process's device with a small colour and depth
// target bound. Tests skip where no such context can be made.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/Buffers/DrawBufferGLES.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

#include "GLESTestSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <cstring>
#include <vector>

class GLESLevel3Device : public HeadlessGLES
{
protected:
    GfxDeviceGLES* Start()
    {
        if (!MakeContext(3))
            return nullptr;
        if (GetTextureIdMap() == nullptr)
            CreateTextureIdMap();
        {
            LogCapture quiet;
            m_Device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x, 3);
        }
        if (m_Device == nullptr)
            return nullptr;
        if (m_Device->GetAPILevel() != 3)
        {
            Stop();
            return nullptr;
        }
        SetGfxDevice(m_Device);
        m_Color = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 16, 16, 1, 1, kTexDim2D, 0, 0);
        m_Depth = m_Device->CreateRenderDepthSurface(0, 16, 16, 1, kTexDim2D, 2, 0);
        m_Device->SetRenderTarget(m_Color, m_Depth);
        return m_Device;
    }
    void TearDown() override
    {
        Stop();
        HeadlessGLES::TearDown();
    }

    // A vertex buffer holding the bytes (null: size bytes of room), with the engine usage given.
    GfxBuffer* VertexBuffer(const void* data, size_t size, int32_t usage = 0)
    {
        GfxBuffer* buffer = m_Device->CreateVertexBuffer();
        m_Device->UpdateBuffer(buffer, usage, 0, size, data, 0);
        m_Buffers.push_back(buffer);
        return buffer;
    }
    // The bytes of a vertex buffer's storage, mapped for reading.
    std::vector<uint8_t> ReadVertexBuffer(GfxBuffer* buffer, size_t size)
    {
        std::vector<uint8_t> bytes(size, 0);
        DataBufferGLES* data = static_cast<VertexBufferGLES*>(buffer)->GetDataBuffer();
        if (data == nullptr)
            return bytes;
        if (const void* mapped = data->Map(0, int32_t(size), GL_MAP_READ_BIT))
        {
            std::memcpy(bytes.data(), mapped, size);
            data->Unmap();
        }
        return bytes;
    }

    GfxDeviceGLES* m_Device = nullptr;

private:
    void Stop()
    {
        if (m_Device == nullptr)
            return;
        LogCapture quiet;
        for (GfxBuffer* buffer : m_Buffers)
            m_Device->DeleteBuffer(buffer);
        m_Buffers.clear();
        m_Device->DestroyRenderSurface(m_Color);
        m_Device->DestroyRenderSurface(m_Depth);
        SetGfxDevice(nullptr);
        MIREL_DELETE(m_Device, kMemGfxDevice);
        m_Device = nullptr;
    }

    RenderSurfaceBase* m_Color = nullptr;
    RenderSurfaceBase* m_Depth = nullptr;
    std::vector<GfxBuffer*> m_Buffers;
};

#define START_LEVEL3_DEVICE()                                                                                          \
    if (Start() == nullptr)                                                                                            \
    GTEST_SKIP() << "no OpenGL ES 3.1 device"
