// The render worker's side of state objects, render surfaces and targets, immediate mode and the
// small notifications: each command's payload read back and performed on the backend, proxies
// replaced by the real objects they hold.
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/InterThreadStream.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClientStates.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceCommandStream.h"

#include <algorithm>
#include <array>
#include <cstring>

using namespace GfxCommandStream;

namespace
{
template <class T>
T* ReadAddress(InterThreadStream& stream)
{
    return reinterpret_cast<T*>(uintptr_t(Read8<uint64_t>(stream)));
}

RenderSurfaceBase* ReadSurface(InterThreadStream& stream)
{
    return RealSurface(ReadAddress<RenderSurfaceBase>(stream));
}

// The record a colour or depth creation starts from is the proxy's head; a failure shows on both.
void CreateSurface(GfxDevice& device, InterThreadStream& stream, bool color)
{
    ClientRenderSurface* proxy = ReadAddress<ClientRenderSurface>(stream);
    const int32_t format = Read<int32_t>(stream);
    stream.ReadReleaseData();
    if (proxy == nullptr || proxy->real == nullptr)
        return;
    std::memcpy(static_cast<void*>(proxy->real), static_cast<const RenderSurfaceBase*>(proxy),
                sizeof(RenderSurfaceBase));
    const bool created = color ? device.CreateColorSurfacePlatform(proxy->real, format)
                               : device.CreateDepthSurfacePlatform(proxy->real, format);
    if (!created)
    {
        proxy->real->flags |= kSurfaceCreateFailed;
        proxy->flags |= kSurfaceCreateFailed;
    }
}

// The surfaces of a setup the client recorded: each proxy by its real record, the back buffer's
// where a proxy or its record is missing.
void SetRenderTargets(GfxDevice& device, InterThreadStream& stream)
{
    RenderTargetSetup setup = Read8<RenderTargetSetup>(stream);
    stream.ReadReleaseData();
    const int32_t count = std::clamp(setup.colorCount, 0, int32_t(RenderTargetSetup::kMaxColorSurfaces));
    for (int32_t i = 0; i < count; ++i)
    {
        RenderSurfaceBase* real = RealSurface(setup.color[i]);
        setup.color[i] = real != nullptr ? real : device.GetBackBufferColorSurface();
    }
    RenderSurfaceBase* depth = RealSurface(setup.depth);
    setup.depth = depth != nullptr ? depth : device.GetBackBufferDepthSurface();
    device.SetRenderTargets(setup);
}

template <class Record>
Record ReadRecord(InterThreadStream& stream)
{
    Record record = Read<Record>(stream);
    stream.ReadReleaseData();
    return record;
}

struct Vector3Record
{
    float x, y, z;
};
struct TexCoordRecord
{
    int32_t unit;
    float x, y, z;
};
struct ColorRecord
{
    float r, g, b, a;
};
} // namespace

void GfxDeviceWorker::PresentFrameCommand(InterThreadStream& stream)
{
    GfxDevice& device = *m_Backend;
    uint32_t header[2];
    std::memcpy(header, ReadBytes(stream, 8), sizeof(header));
    // A present to a surface carries the surface's proxy at the start of its parameter block.
    if ((header[0] & 0x100u) != 0)
    {
        uint64_t address = 0;
        std::memcpy(&address, ReadBytes(stream, 36), sizeof(address));
        device.PresentFrameTo(RealSurface(reinterpret_cast<RenderSurfaceBase*>(uintptr_t(address))));
    }
    else
        device.PresentFrame();
    if ((header[0] & 1u) != 0)
    {
        m_PresentSignals.fetch_add(1);
        m_PresentSemaphore.Signal();
    }
    m_PresentedCount.store(int32_t(header[1]));
    stream.ReadReleaseData();
}

bool GfxDeviceWorker::ExecuteStatesCommand(uint32_t id, InterThreadStream& stream)
{
    GfxDevice& device = *m_Backend;
    switch (id)
    {
    case kGfxCmd_CreateBlendState:
    {
        ClientBlendState* proxy = ReadAddress<ClientBlendState>(stream);
        proxy->real = device.CreateBlendState(proxy->sourceState);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_CreateDepthState:
    {
        ClientDepthState* proxy = ReadAddress<ClientDepthState>(stream);
        proxy->real = device.CreateDepthState(proxy->sourceState);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_CreateStencilState:
    {
        ClientStencilState* proxy = ReadAddress<ClientStencilState>(stream);
        proxy->real = device.CreateStencilState(proxy->sourceState);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_CreateRasterState:
    {
        ClientRasterState* proxy = ReadAddress<ClientRasterState>(stream);
        proxy->real = device.CreateRasterState(proxy->sourceState);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_SetBlendState:
    {
        const ClientBlendState* proxy = ReadAddress<const ClientBlendState>(stream);
        device.SetBlendState(proxy != nullptr ? proxy->real : nullptr);
        return true;
    }
    case kGfxCmd_SetDepthState:
    {
        const ClientDepthState* proxy = ReadAddress<const ClientDepthState>(stream);
        device.SetDepthState(proxy != nullptr ? proxy->real : nullptr);
        return true;
    }
    case kGfxCmd_SetStencilState:
    {
        const ClientStencilState* proxy = ReadAddress<const ClientStencilState>(stream);
        const int32_t stencilRef = Read<int32_t>(stream);
        device.SetStencilState(proxy != nullptr ? proxy->real : nullptr, stencilRef);
        return true;
    }
    case kGfxCmd_SetRasterState:
    {
        const ClientRasterState* proxy = ReadAddress<const ClientRasterState>(stream);
        device.SetRasterState(proxy != nullptr ? proxy->real : nullptr);
        return true;
    }
    case kGfxCmd_CreateColorSurface:
        CreateSurface(device, stream, true);
        return true;
    case kGfxCmd_CreateDepthSurface:
        CreateSurface(device, stream, false);
        return true;
    case kGfxCmd_DestroyRenderSurfacePlatform:
        if (RenderSurfaceBase* real = ReadSurface(stream))
            device.DestroyRenderSurfacePlatform(real);
        stream.ReadReleaseData();
        return true;
    case kGfxCmd_DiscardContents:
    {
        RenderSurfaceBase* real = ReadSurface(stream);
        device.DiscardContents(real);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_SetRenderTargets:
        SetRenderTargets(device, stream);
        return true;
    case kGfxCmd_ResolveColorSurface:
    {
        RenderSurfaceBase* source = ReadSurface(stream);
        RenderSurfaceBase* destination = ReadSurface(stream);
        device.ResolveColorSurface(source, destination);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_ResolveDepthIntoTexture:
    {
        const auto record = Read8<std::array<uint64_t, 2>>(stream);
        device.ResolveDepthIntoTexture(RealSurface(reinterpret_cast<RenderSurfaceBase*>(uintptr_t(record[0]))),
                                       RealSurface(reinterpret_cast<RenderSurfaceBase*>(uintptr_t(record[1]))));
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_SetSurfaceFlags:
    {
        struct
        {
            uint64_t surface;
            int32_t mode, face;
        } r = Read8<decltype(r)>(stream);
        device.HintRenderSurface(RealSurface(reinterpret_cast<RenderSurfaceBase*>(uintptr_t(r.surface))), r.mode,
                                 r.face);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_GrabIntoRenderTexture:
    {
        struct
        {
            uint64_t color, depth;
            int32_t x, y, width, height;
        } r = Read8<decltype(r)>(stream);
        device.GrabIntoRenderTexture(RealSurface(reinterpret_cast<RenderSurfaceBase*>(uintptr_t(r.color))),
                                     RealSurface(reinterpret_cast<RenderSurfaceBase*>(uintptr_t(r.depth))), r.x, r.y,
                                     r.width, r.height);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_AllocRenderSurface:
    {
        ClientRenderSurface* proxy = ReadAddress<ClientRenderSurface>(stream);
        const bool color = ReadBool(stream);
        proxy->real = device.AllocRenderSurface(color);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_CopyRenderSurfaceDesc:
    {
        RenderSurfaceBase* destination = ReadSurface(stream);
        RenderSurfaceBase* source = ReadSurface(stream);
        if (destination != nullptr && source != nullptr)
            device.CopyRenderSurfaceRecord(destination, source);
        stream.ReadReleaseData();
        return true;
    }
    case kGfxCmd_DeallocRenderSurface:
    {
        ClientRenderSurface* proxy = ReadAddress<ClientRenderSurface>(stream);
        stream.ReadReleaseData();
        if (proxy == nullptr)
            return true;
        if (proxy->real != nullptr)
            device.DeallocRenderSurface(proxy->real);
        MIREL_FREE(kMemGfxDevice, proxy);
        return true;
    }
    case kGfxCmd_SetBackBufferColorDepthSurface:
    {
        RenderSurfaceBase* color = ReadSurface(stream);
        RenderSurfaceBase* depth = ReadSurface(stream);
        device.SetBackBufferColorDepthSurface(color, depth);
        return true;
    }
    case kGfxCmd_SetRenderSurfaceName:
    {
        const auto record = Read8<std::array<uint64_t, 2>>(stream);
        const uint32_t size = uint32_t(record[1]);
        const char* name = size != 0 ? static_cast<const char*>(ReadBytes(stream, size)) : nullptr;
        device.SetRenderSurfaceName(RealSurface(reinterpret_cast<RenderSurfaceBase*>(uintptr_t(record[0]))), name);
        return true;
    }
    case kGfxCmd_ImmediateVertex:
    {
        const Vector3Record r = ReadRecord<Vector3Record>(stream);
        device.ImmediateVertex(r.x, r.y, r.z);
        return true;
    }
    case kGfxCmd_ImmediateNormal:
    {
        const Vector3Record r = ReadRecord<Vector3Record>(stream);
        device.ImmediateNormal(r.x, r.y, r.z);
        return true;
    }
    case kGfxCmd_ImmediateColor:
    {
        const ColorRecord r = ReadRecord<ColorRecord>(stream);
        device.ImmediateColor(r.r, r.g, r.b, r.a);
        return true;
    }
    case kGfxCmd_ImmediateTexCoordAll:
    {
        const Vector3Record r = ReadRecord<Vector3Record>(stream);
        device.ImmediateTexCoordAll(r.x, r.y, r.z);
        return true;
    }
    case kGfxCmd_ImmediateTexCoord:
    {
        const TexCoordRecord r = ReadRecord<TexCoordRecord>(stream);
        device.ImmediateTexCoord(r.unit, r.x, r.y, r.z);
        return true;
    }
    case kGfxCmd_ImmediateBegin:
    {
        uint32_t header[2];
        std::memcpy(header, ReadBytes(stream, 8), sizeof(header));
        const void* bindings = (header[1] & 0xFFu) != 0 ? ReadBytes(stream, sizeof(ShaderChannelBindings)) : nullptr;
        device.ImmediateBegin(int32_t(header[0]), static_cast<const ShaderChannelBindings*>(bindings));
        return true;
    }
    case kGfxCmd_ImmediateEnd:
        stream.ReadReleaseData();
        device.ImmediateEnd();
        return true;
    case kGfxCmd_SetAntiAliasedLines:
        device.SetStereoTarget(Read<int32_t>(stream));
        return true;
    case kGfxCmd_StereoEventA:
        device.NotifyHost1(Read<int32_t>(stream));
        return true;
    case kGfxCmd_StereoEventB:
        device.NotifyHost2(Read<int32_t>(stream));
        return true;
    case kGfxCmd_StereoEventC:
        device.NotifyHost3(Read<int32_t>(stream));
        return true;
    case kGfxCmd_SetRenderPassHint:
        device.SetActiveDisplay(Read<int32_t>(stream));
        return true;
    default:
        return false;
    }
}
