#pragma once

// The device client over the recording device, for the client's suites: a factory that makes the
// backend and keeps it at hand, and a fixture that makes a client with the given flags and deletes
// it at the end.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ComputeProgramResources.h"
#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <thread>

// A recording device that also makes the objects the plain one leaves null (vertex declarations,
// pose buffers, compute programs), so that the client and the worker have real ones to name.
class ObjectMakingGfxDevice : public RecordingGfxDevice
{
public:
    using RecordingGfxDevice::RecordingGfxDevice;
    struct Declaration : VertexDeclaration
    {
    };
    struct PoseBuffer : GPUSkinPoseBuffer
    {
        int32_t GetBoneCapacity() const override { return 0; }
    };
    struct Program : ComputeProgram
    {
    };

    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override
    {
        RecordingGfxDevice::GetVertexDeclaration(layout);
        return &declarations.emplace_back();
    }
    GfxSkinPoseBuffer* CreateSkinPoseBuffer() override
    {
        RecordingGfxDevice::CreateSkinPoseBuffer();
        return &poseBuffers.emplace_back();
    }
    ComputeProgram* CreateComputeProgram(const uint8_t* code, size_t size) override
    {
        RecordingGfxDevice::CreateComputeProgram(code, size);
        return &programs.emplace_back();
    }

    std::deque<Declaration> declarations;
    std::deque<PoseBuffer> poseBuffers;
    std::deque<Program> programs;
};

inline RecordingGfxDevice* g_ClientBackend = nullptr;

inline GfxDevice* MakeRecordingClientBackend(int32_t renderer)
{
    g_ClientBackend = MIREL_NEW(RecordingGfxDevice, kMemGfxDevice, renderer);
    return g_ClientBackend;
}

class GfxDeviceClientFixture : public testing::Test
{
protected:
    void TearDown() override { Drop(); }

    // Threaded clients come back with their worker idle and the backend's call list empty.
    GfxDeviceClient& Make(uint32_t flags, RealGfxDeviceFactory makeBackend = &MakeRecordingClientBackend)
    {
        Drop();
        LogCapture quiet;
        m_Device = CreateGfxDeviceClient(kGfxRendererOpenGLES3x, flags, makeBackend);
        m_Client = dynamic_cast<GfxDeviceClient*>(m_Device);
        EXPECT_NE(m_Client, nullptr);
        g_ClientBackend->ClearCalls();
        return *m_Client;
    }
    void Drop()
    {
        if (m_Device != nullptr)
            MIREL_DELETE(m_Device, kMemGfxDevice);
        m_Device = nullptr;
        m_Client = nullptr;
        g_ClientBackend = nullptr;
    }
    RecordingGfxDevice& Backend() { return *g_ClientBackend; }
    // The backend's calls of one operation made by threads other than this one (the worker).
    int CallsOnOtherThreads(const std::string& name) const
    {
        int count = 0;
        for (const GfxDeviceCall& call : g_ClientBackend->calls)
            count += call.name == name && call.thread != std::this_thread::get_id() ? 1 : 0;
        return count;
    }

    GfxDevice* m_Device = nullptr;
    GfxDeviceClient* m_Client = nullptr;
};
