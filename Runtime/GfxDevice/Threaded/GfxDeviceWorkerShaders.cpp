#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/InterThreadStream.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceCommandStream.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/Threaded/ThreadedResourceRecords.h"

#include <cstring>

using namespace GfxCommandStream;
using namespace GfxResourceRecords;

bool GfxDeviceWorker::ExecuteShadersCommand(uint32_t id, InterThreadStream& stream)
{
    GfxDevice& device = *m_Backend;
    switch (id)
    {
    case kGfxCmd_SetTextures:
    {
        const int32_t shaderType = Read<int32_t>(stream);
        const uint32_t count = Read<uint32_t>(stream);
        const void* bindings = ReadBytes(stream, count * uint32_t(sizeof(GfxTextureBinding)));
        if (bindings != nullptr)
        {
            // Aligned copies: the block is only 4-aligned.
            m_ShaderValues.resize(count * sizeof(GfxTextureBinding));
            if (count != 0)
                std::memcpy(m_ShaderValues.data(), bindings, m_ShaderValues.size());
            device.SetTextures(shaderType, int32_t(count),
                               reinterpret_cast<const GfxTextureBinding*>(m_ShaderValues.data()));
        }
        return true;
    }
    case kGfxCmd_SetShaderPropertySheet:
    {
        const uint64_t size = Read8<uint64_t>(stream);
        if (size == 0)
            return true;
        const void* bytes = ReadBytes(stream, uint32_t(size));
        const ThreadedShaderHooks* hooks = GetThreadedShaderHooks();
        if (bytes != nullptr && hooks != nullptr && hooks->setFlatProperties != nullptr)
            hooks->setFlatProperties(device, bytes, size_t(size));
        return true;
    }
    case kGfxCmd_CreateGpuProgram:
    {
        const CreateGpuProgramRecord record = Read8<CreateGpuProgramRecord>(stream);
        GpuProgram* program = device.CreateGpuProgram(record.programType, FromAddress<const char>(record.source),
                                                      *FromAddress<GpuProgramOutput>(record.output));
        *FromAddress<GpuProgram*>(record.result) = program;
        stream.ReadReleaseData();
        Reply();
        return true;
    }
    case kGfxCmd_SetShadersThreadable:
    {
        const ShaderTable table = Read8<ShaderTable>(stream);
        GpuProgram* programs[kShaderTypeCount];
        const GpuProgramParameters* parameters[kShaderTypeCount];
        size_t offsets[kShaderTypeCount] = {};
        uint32_t sizes[kShaderTypeCount] = {};
        m_ShaderValues.clear();
        for (int32_t i = 0; i < kShaderTypeCount; ++i)
        {
            programs[i] = FromAddress<GpuProgram>(table.programs[i]);
            parameters[i] = FromAddress<const GpuProgramParameters>(table.parameters[i]);
            if (programs[i] == nullptr)
                continue;
            sizes[i] = Read<uint32_t>(stream);
            if (sizes[i] == 0)
                continue;
            // Copied out before the next block is read: a ring may reuse released bytes.
            const void* block = ReadBytes(stream, sizes[i]);
            offsets[i] = m_ShaderValues.size();
            m_ShaderValues.resize(offsets[i] + sizes[i]);
            if (block != nullptr)
                std::memcpy(m_ShaderValues.data() + offsets[i], block, sizes[i]);
        }
        if (!device.IsThreadable())
        {
            device.SetShadersMainThread(programs, parameters);
            return true;
        }
        const uint8_t* blocks[kShaderTypeCount] = {};
        for (int32_t i = 0; i < kShaderTypeCount; ++i)
            if (sizes[i] != 0)
                blocks[i] = m_ShaderValues.data() + offsets[i];
        static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(programs, parameters, blocks);
        return true;
    }
    case kGfxCmd_CallDisplayList:
    {
        ThreadedDisplayList* list = FromAddress<ThreadedDisplayList>(Read8<uint64_t>(stream));
        if (list == nullptr)
            return true;
        list->ReadPatchValues(stream);
        // A call inside a list is kept alive by the list that recorded it.
        EnterDisplayList(list, m_Depth == 0);
        return true;
    }
    case kGfxCmd_EndDisplayList:
        LeaveDisplayList();
        return true;
    default:
        return false;
    }
}

bool GfxDeviceWorker::EnterDisplayList(ThreadedDisplayList* list, bool dropReference)
{
    // The client refuses calls that nest deeper; a stream that still does is not replayed.
    if (m_Depth >= m_MaxDepth)
    {
        MIREL_LOG_ERROR("Display list not replayed: lists nest deeper than %d", int(m_MaxDepth));
        if (dropReference)
            list->Release();
        return false;
    }
    // Made on the first replay, one per level.
    if (m_ReplayReaders.empty())
    {
        for (int32_t i = 0; i < m_MaxDepth; ++i)
            m_ReplayReaders.push_back(MIREL_NEW(InterThreadStream, kMemGfxThread));
        m_DisplayLists.assign(size_t(m_MaxDepth), DisplayListLevel{nullptr, false});
    }
    InterThreadStream& reader = *m_ReplayReaders[size_t(m_Depth)];
    reader.Destroy();
    reader.CreateReadOnly(list->GetData(), list->GetSize());
    m_DisplayLists[size_t(m_Depth)] = {list, dropReference};
    m_CurrentStream = &reader;
    ++m_Depth;
    return true;
}

void GfxDeviceWorker::LeaveDisplayList()
{
    if (m_Depth <= 0)
    {
        // Only a list's own bytes end with this command.
        MIREL_LOG_ERROR("Display list end outside a display list");
        return;
    }
    --m_Depth;
    const DisplayListLevel level = m_DisplayLists[size_t(m_Depth)];
    m_DisplayLists[size_t(m_Depth)] = {nullptr, false};
    m_ReplayReaders[size_t(m_Depth)]->Destroy();
    m_CurrentStream = m_Depth > 0 ? m_ReplayReaders[size_t(m_Depth - 1)] : m_MainStream;
    if (level.list != nullptr && level.dropReference)
        level.list->Release();
}

void GfxDeviceWorker::RunDisplayListNow(ThreadedDisplayList& list)
{
    list.AddRef();
    const int32_t outer = m_Depth;
    if (!EnterDisplayList(&list, true))
        return;
    while (m_Depth > outer && ExecuteCommand())
    {
    }
    // A broken list leaves its levels behind; they are of no use any more.
    while (m_Depth > outer)
        LeaveDisplayList();
}

void GfxDeviceWorker::ReleaseDisplayListReaders()
{
    while (m_Depth > 0)
        LeaveDisplayList();
    for (InterThreadStream* reader : m_ReplayReaders)
        MIREL_DELETE(reader, kMemGfxThread);
    m_ReplayReaders.clear();
}
